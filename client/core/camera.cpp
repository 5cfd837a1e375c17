// The third-person camera of a single-player game: its commands, buttons, cursor control and easing.
#include <cmath>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/input.h"
#include "core/spectator_state.h"
#include "core/view.h"

namespace {

// Keeps the third-person camera as pitch, yaw and distance offsets that follow ideal values held
// in cvars. Console commands set the flags and buttons in g_camState; CAM_Think turns these and
// the cursor movement into new ideals, writes them back to the cvars and updates the offsets,
// which CL_CameraOffset hands out. The cursor is read through a replaceable seam and measured from
// the window centre. CAM_RegisterCommands fills the cvar pointers and resets the state, so it
// belongs before the first frame.
struct CameraCvars {
  CvarRecord* command;
  CvarRecord* snapTo;
  CvarRecord* idealYaw;
  CvarRecord* idealPitch;
  CvarRecord* idealDist;
  CvarRecord* contain;
  CvarRecord* maxPitch;
  CvarRecord* minPitch;
  CvarRecord* maxYaw;
  CvarRecord* minYaw;
  CvarRecord* maxDistance;
  CvarRecord* minDistance;
};

// While thirdPerson is off, CAM_Think leaves the offsets alone and the mouse modes cannot be
// started.
struct CameraState {
  bool thirdPerson = false;
  bool mouseMove = false;
  bool distanceMode = false;
  float offset[3]{};  // pitch, yaw, distance
  int cursor[2]{};    // last read cursor position
  KeyButton pitchUp{}, pitchDown{}, yawLeft{}, yawRight{}, in{}, out{};
};

CameraCvars g_cam{};
CameraState g_camState;

// The fallbacks passed by the callers equal the registered defaults, so the camera behaves the
// same before its cvars exist.
float Value(const CvarRecord* cvar, float fallback) { return cvar ? cvar->value : fallback; }

void ReadCursor() { Cursor_Get(&g_camState.cursor[0], &g_camState.cursor[1]); }

// Linux has no way to move the pointer of the engine's window from here: the position at the last set
// counts as the centre, so a later read reports the movement since.
// Before the first set the cursor counts as centred where it is.
bool g_cursorKnown = false;
int g_cursorOrigin[2]{};
int g_cursorCentre[2]{};
// Reports the centre plus the movement since the origin was taken: with centre 400 and origin 500,
// a pointer now at 530 reads as 430.
void PlatformGet(int* x, int* y) {
  int mx = 0, my = 0;
  Engine().mousePosition(&mx, &my);
  if (!g_cursorKnown) {
    g_cursorKnown = true;
    g_cursorOrigin[0] = mx;
    g_cursorOrigin[1] = my;
    g_cursorCentre[0] = Engine().windowCenterX();
    g_cursorCentre[1] = Engine().windowCenterY();
  }
  if (x) *x = mx - g_cursorOrigin[0] + g_cursorCentre[0];
  if (y) *y = my - g_cursorOrigin[1] + g_cursorCentre[1];
}
void PlatformSet(int x, int y) {
  // Keeps the next PlatformGet from replacing this centre with the window's.
  g_cursorKnown = true;
  Engine().mousePosition(&g_cursorOrigin[0], &g_cursorOrigin[1]);
  g_cursorCentre[0] = x;
  g_cursorCentre[1] = y;
}
const CursorSeam kPlatformCursor{PlatformGet, PlatformSet};
const CursorSeam* g_cursor = &kPlatformCursor;

void EnterThirdPerson() {
  EngineFuncTable& e = Engine();
  // The camera is refused as soon as the game allows more than one client.
  if (e.maxClients() > 1) return;
  float view[3]{};
  e.getViewAngles(view);
  // The offsets start from the current view on entry alone; repeating the command leaves a camera
  // already in use where it is.
  if (!g_camState.thirdPerson) {
    g_camState.offset[0] = view[0];
    g_camState.offset[1] = view[1];
    g_camState.offset[2] = 30.0f;
    g_camState.thirdPerson = true;
  }
  // Clears the request, or CAM_Think would act on the same cam_command again in the next frame.
  e.setCvarFloat("cam_command", 0.0f);
}

void MouseMoveDown() {
  if (!g_camState.thirdPerson) {
    g_camState.mouseMove = false;
    return;
  }
  if (!g_camState.mouseMove) {
    g_camState.mouseMove = true;
    ReadCursor();
  }
}
void MouseMoveUp() { g_camState.mouseMove = false; }
void DistanceDown() {
  if (!g_camState.thirdPerson) {
    g_camState.distanceMode = false;
    g_camState.mouseMove = false;
    return;
  }
  if (!g_camState.distanceMode) {
    g_camState.distanceMode = true;
    // Distance mode needs mouseMove as well, because CAM_Think reads the cursor only while that is
    // set.
    g_camState.mouseMove = true;
    ReadCursor();
  }
}
void DistanceUp() {
  g_camState.distanceMode = false;
  g_camState.mouseMove = false;
}
void ToggleSnap() { Engine().setCvarFloat("cam_snapto", Value(g_cam.snapTo, 0.0f) == 0.0f ? 1.0f : 0.0f); }

// Makes a pair of functions without parameters, the form addCommand is given here, for one button
// of g_camState.
#define DM_CAM_BUTTON(name, button)                          \
  void name##Down() { KeyButton_Press(&g_camState.button); } \
  void name##Up() { KeyButton_Release(&g_camState.button); }
// Yields PitchUpDown for the press and PitchUpUp for the release.
DM_CAM_BUTTON(PitchUp, pitchUp)
DM_CAM_BUTTON(PitchDown, pitchDown)
DM_CAM_BUTTON(YawLeft, yawLeft)
DM_CAM_BUTTON(YawRight, yawRight)
DM_CAM_BUTTON(In, in)
DM_CAM_BUTTON(Out, out)
#undef DM_CAM_BUTTON

}  // namespace

// Null brings back the platform cursor. The pointer itself is kept, so the seam must outlive its
// use.
void Cursor_SetSeam(const CursorSeam* seam) { g_cursor = seam ? seam : &kPlatformCursor; }
void Cursor_Get(int* x, int* y) { g_cursor->get(x, y); }
void Cursor_Set(int x, int y) { g_cursor->set(x, y); }

void CAM_RegisterCommands() {
  EngineFuncTable& e = Engine();
  e.addCommand("+campitchup", PitchUpDown);
  e.addCommand("-campitchup", PitchUpUp);
  e.addCommand("+campitchdown", PitchDownDown);
  e.addCommand("-campitchdown", PitchDownUp);
  e.addCommand("+camyawleft", YawLeftDown);
  e.addCommand("-camyawleft", YawLeftUp);
  e.addCommand("+camyawright", YawRightDown);
  e.addCommand("-camyawright", YawRightUp);
  e.addCommand("+camin", InDown);
  e.addCommand("-camin", InUp);
  e.addCommand("+camout", OutDown);
  e.addCommand("-camout", OutUp);
  e.addCommand("thirdperson", EnterThirdPerson);
  e.addCommand("firstperson", CAM_LeaveThirdPerson);
  e.addCommand("+cammousemove", MouseMoveDown);
  e.addCommand("-cammousemove", MouseMoveUp);
  e.addCommand("+camdistance", DistanceDown);
  e.addCommand("-camdistance", DistanceUp);
  e.addCommand("snapto", ToggleSnap);
  g_cam.command = e.registerCvar("cam_command", "0", 0);
  g_cam.snapTo = e.registerCvar("cam_snapto", "0", 0);
  g_cam.idealYaw = e.registerCvar("cam_idealyaw", "90", 0);
  g_cam.idealPitch = e.registerCvar("cam_idealpitch", "0", 0);
  g_cam.idealDist = e.registerCvar("cam_idealdist", "64", 0);
  g_cam.contain = e.registerCvar("cam_contain", "0", 0);
  g_cam.maxPitch = e.registerCvar("c_maxpitch", "90.0", 0);
  g_cam.minPitch = e.registerCvar("c_minpitch", "0.0", 0);
  g_cam.maxYaw = e.registerCvar("c_maxyaw", "135.0", 0);
  g_cam.minYaw = e.registerCvar("c_minyaw", "-135.0", 0);
  g_cam.maxDistance = e.registerCvar("c_maxdistance", "200.0", 0);
  g_cam.minDistance = e.registerCvar("c_mindistance", "30.0", 0);
  // Registering again starts over in first person, and the next platform cursor read counts as
  // centred.
  g_camState = CameraState{};
  g_cursorKnown = false;
}

// The offsets keep their last values; the next entry sets them anew.
void CAM_LeaveThirdPerson() {
  g_camState.thirdPerson = false;
  Engine().setCvarFloat("cam_command", 0.0f);
}

bool CAM_ThirdPersonOn() { return g_camState.thirdPerson; }

// Moves a quarter of the remaining way along the shorter direction and lands on the goal once
// within one degree. From 350 to 10 the gap is 340, so current becomes -10, gains 5 and wraps from
// -5 to 355.
float CAM_EaseAngle(float current, float goal) {
  if (current != goal) {
    if (std::fabs(current - goal) > 180.0f) current += goal > current ? 360.0f : -360.0f;
    if (goal > current) {
      if (goal - 1.0f > current) current += (goal - current) * 0.25f;
      else current = goal;
    } else if (goal < current) {
      if (goal + 1.0f < current) current -= (current - goal) * 0.25f;
      else current = goal;
    }
  }
  if (current < 0.0f) current += 360.0f;
  else if (current >= 360.0f) current -= 360.0f;
  return current;
}

DM_EXPORT void CAM_Think() {
  EngineFuncTable& e = Engine();
  switch (static_cast<int>(Value(g_cam.command, 0.0f))) {
    case 1: EnterThirdPerson(); break;
    case 2: CAM_LeaveThirdPerson(); break;
    default: break;
  }
  CameraState& s = g_camState;
  if (!s.thirdPerson) return;

  // The ideals are changed in these locals and written back to the cvars further down.
  float pitch = Value(g_cam.idealPitch, 0.0f);
  float yaw = Value(g_cam.idealYaw, 90.0f);
  float dist = Value(g_cam.idealDist, 64.0f);
  const int cx = e.windowCenterX(), cy = e.windowCenterY();

  if (s.mouseMove) {
    ReadCursor();
    if (!s.distanceMode) {
      const float maxYaw = Value(g_cam.maxYaw, 135.0f), minYaw = Value(g_cam.minYaw, -135.0f);
      const float maxPitch = Value(g_cam.maxPitch, 90.0f), minPitch = Value(g_cam.minPitch, 0.0f);
      if (s.cursor[0] > cx) {
        // The integer division comes first, so one pixel gives no turn and five pixels give 2 *
        // 0.5 = 1 degree.
        if (yaw < maxYaw) yaw += static_cast<float>((s.cursor[0] - cx) / 2) * 0.5f;
        if (yaw > maxYaw) yaw = maxYaw;
      } else if (s.cursor[0] < cx) {
        if (yaw > minYaw) yaw -= static_cast<float>((cx - s.cursor[0]) / 2) * 0.5f;
        if (yaw < minYaw) yaw = minYaw;
      }
      if (s.cursor[1] > cy) {
        if (pitch < maxPitch) pitch += static_cast<float>((s.cursor[1] - cy) / 2) * 0.5f;
        if (pitch > maxPitch) pitch = maxPitch;
      } else if (s.cursor[1] < cy) {
        if (pitch > minPitch) pitch -= static_cast<float>((cy - s.cursor[1]) / 2) * 0.5f;
        if (pitch < minPitch) pitch = minPitch;
      }
      // Without recentring, the same displacement would be added again in every frame.
      Cursor_Set(cx, cy);
    }
  }

  // Button steps are per call, not per second, and the first of two opposite buttons wins when
  // both are held.
  if (KeyButton_Weight(&s.pitchUp) != 0.0f) pitch += 2.5f;
  else if (KeyButton_Weight(&s.pitchDown) != 0.0f) pitch -= 2.5f;
  if (KeyButton_Weight(&s.yawLeft) != 0.0f) yaw -= 2.5f;
  else if (KeyButton_Weight(&s.yawRight) != 0.0f) yaw += 2.5f;
  if (KeyButton_Weight(&s.in) != 0.0f) {
    dist -= 1.0f;
    // Zooming in past 30 holds the distance there and resets both ideal angles: 30.5 - 1 = 29.5
    // becomes 30.
    if (dist < 30.0f) {
      dist = 30.0f;
      pitch = 0.0f;
      yaw = 0.0f;
    }
  } else if (KeyButton_Weight(&s.out) != 0.0f) {
    dist += 1.0f;
  }

  // Uses the cursor read above, which was left uncentred for this block. Ten pixels below the
  // centre add 5 units, kept within the distance limits.
  if (s.distanceMode) {
    const float maxDist = Value(g_cam.maxDistance, 200.0f), minDist = Value(g_cam.minDistance, 30.0f);
    if (s.cursor[1] > cy) {
      if (dist < maxDist) dist += static_cast<float>(s.cursor[1] - cy) * 0.5f;
      if (dist > maxDist) dist = maxDist;
    } else if (s.cursor[1] < cy) {
      if (dist > minDist) dist -= static_cast<float>(cy - s.cursor[1]) * 0.5f;
      if (dist < minDist) dist = minDist;
    }
    Cursor_Set(cx, cy);
  }

  // Must come before the easing below, which reads the ideal angles from the cvars again.
  e.setCvarFloat("cam_idealpitch", pitch);
  e.setCvarFloat("cam_idealyaw", yaw);
  e.setCvarFloat("cam_idealdist", dist);

  float view[3]{};
  e.getViewAngles(view);
  if (Value(g_cam.snapTo, 0.0f) == 0.0f) {
    const float idealYaw = Value(g_cam.idealYaw, 90.0f), idealPitch = Value(g_cam.idealPitch, 0.0f);
    // The offsets are absolute angles, view plus ideal: a view yaw of 30 with an ideal of 90 aims
    // at 120.
    if (s.offset[1] - view[1] != idealYaw) s.offset[1] = CAM_EaseAngle(s.offset[1], view[1] + idealYaw);
    if (s.offset[0] - view[0] != idealPitch) s.offset[0] = CAM_EaseAngle(s.offset[0], view[0] + idealPitch);
  } else {
    // With cam_snapto set, the angles jump to their goal without easing.
    s.offset[1] = view[1] + Value(g_cam.idealYaw, 90.0f);
    s.offset[0] = view[0] + Value(g_cam.idealPitch, 0.0f);
  }
  // Distance is taken over at once in both modes.
  s.offset[2] = dist;
}

DM_EXPORT int CL_IsThirdPerson() {
  if (g_camState.thirdPerson) return 1;
  // A spectator whose target is the local player's own entity also counts as third person.
  if (SpectatorState.mode != 0) {
    EntityRecord* local = Engine().localPlayer();
    if (local && SpectatorState.target == local->index) return 1;
  }
  return 0;
}

// The array must hold three floats. The last offsets are copied even while the camera is off.
DM_EXPORT void CL_CameraOffset(float* offset) {
  if (!offset) return;
  offset[0] = g_camState.offset[0];
  offset[1] = g_camState.offset[1];
  offset[2] = g_camState.offset[2];
}
