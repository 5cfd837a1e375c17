// The third-person camera and the view calculation: what the input, the HUD and the prediction call.
#pragma once

#include "core/engine/engine.h"

// Camera.
void CAM_RegisterCommands();  // called by Input_Init
void CAM_LeaveThirdPerson();
bool CAM_ThirdPersonOn();  // the camera's own flag, without self-spectating
float CAM_EaseAngle(float current, float goal);

// The platform's cursor: read and set in screen pixels. Tests may put their own in place; null restores it.
struct CursorSeam {
  void (*get)(int* x, int* y);
  void (*set)(int x, int y);
};
void Cursor_SetSeam(const CursorSeam* seam);
void Cursor_Get(int* x, int* y);
void Cursor_Set(int x, int y);

// View calculation.
void View_Init();  // called last by Input_Init
void View_SetIdleScale(float scale);
void ChaseCam_GetOrigin(EntityRecord* target, const float* clientAngles, float* origin, float* angles);
void ChaseCam_Reset();
void InEyeCam_GetOrigin(EntityRecord* target, float* origin, float* angles);
// Back to the state of a fresh library (tests only; a level change keeps it).
void View_ResetState();

// The last calculated view; the view calculation keeps it (zero angles until then).
struct LastViewRecord {
  float origin[3];
  float angles[3];
  float clientAngles[3];
  float predictedOrigin[3];
};
extern LastViewRecord LastView;
