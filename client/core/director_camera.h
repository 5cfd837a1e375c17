// The director's free camera and the spectator records the view reads: placed by the spectator HUD and the
// overview, taken over by the roaming spectator and the view.
#pragma once

#include <cstdint>

struct DirectorCameraRecord {
  float origin[3];
  float angles[3];  // pitch, yaw, roll in degrees
  int32_t changed;  // set whenever the camera is placed; cleared by whoever takes it over
};

extern DirectorCameraRecord DirectorCamera;

// Bits of the director's last camera event.
constexpr int32_t kDirectorSide = 16;
constexpr int32_t kDirectorDramatic = 32;
constexpr int32_t kDirectorFacePlayer = 128;
constexpr int32_t kDirectorFinalScene = 512;
extern int32_t DirectorEventFlags;

// Where a watch-only spectator looks from during the intermission.
struct MapCameraSpotRecord {
  float origin[3];
  float angles[3];
};
extern MapCameraSpotRecord MapCameraSpot;

// The overview layout's inset, in 640 x 480 units.
struct OverviewInsetRecord {
  int32_t x = 4, y = 4, width = 240, height = 180;
};
extern OverviewInsetRecord OverviewInset;

// The overview map's view: its zoom and the point it is centred on.
struct OverviewMapViewRecord {
  float zoom = 1.0f;
  float origin[3]{};
};
extern OverviewMapViewRecord OverviewMapView;

// Which pass the overview drawing is in: 0 the main view, 1 the inset.
extern int32_t OverviewViewPass;
