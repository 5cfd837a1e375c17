// The spectator records shared by the spectator HUD, the overview and the view, with their defaults.
#include "prediction/director_camera.h"

int32_t DirectorEventFlags = 0;
MapCameraSpotRecord MapCameraSpot{};
OverviewInsetRecord OverviewInset{};
OverviewMapViewRecord OverviewMapView{};
int32_t OverviewViewPass = 0;
