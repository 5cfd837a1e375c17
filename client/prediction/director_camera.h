// The director's free camera: placed by the spectator HUD, taken over by the roaming spectator.
#pragma once

#include <cstdint>

struct DirectorCameraRecord {
  float origin[3];
  float angles[3];  // pitch, yaw, roll in degrees
  int32_t changed;  // set whenever the camera is placed; cleared by whoever takes it over
};

extern DirectorCameraRecord DirectorCamera;
