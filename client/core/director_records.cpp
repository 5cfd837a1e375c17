// The director's camera and the spectator records shared by the spectator HUD, the overview, the roaming
// spectator's movement and the view, with their defaults.
#include "core/director_camera.h"

DirectorCameraRecord DirectorCamera{};
int32_t DirectorEventFlags = 0;
MapCameraSpotRecord MapCameraSpot{};
OverviewInsetRecord OverviewInset{};
OverviewMapViewRecord OverviewMapView{};
int32_t OverviewViewPass = 0;
