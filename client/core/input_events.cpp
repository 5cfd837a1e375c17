// Mouse buttons, look and move events from touch or a controller, and raw key events.
#include "core/bridge.h"
#include "core/core_hooks.h"
#include "core/entry_points.h"
#include "core/input_state.h"

namespace {
constexpr int kMouseButtons = 5;
constexpr int kFirstMouseKey = 241;  // the engine's key number of mouse button 0
}  // namespace

DM_EXPORT void IN_MouseEvent(int buttons) {
  if (!g_bridge.engineHeld) return;
  for (int i = 0; i < kMouseButtons; ++i) {
    int bit = 1 << i;
    if ((buttons ^ g_input.mouseButtons) & bit) Engine().keyEvent(kFirstMouseKey + i, (buttons & bit) ? 1 : 0);
  }
  g_input.mouseButtons = buttons;
}

DM_EXPORT void IN_ClientLookEvent(float yawDelta, float pitchDelta) {
  if (!g_bridge.engineHeld || g_coreExt.motdBlocksLook()) return;
  g_input.yawDelta += yawDelta;
  g_input.pitchDelta += pitchDelta;
}

DM_EXPORT void IN_ClientMoveEvent(float forward, float side) {
  g_input.forwardTotal += forward;
  g_input.sideTotal += side;
  ++g_input.moveEvents;
}

DM_EXPORT int HUD_Key_Event(int down, int key, const char* binding) {
  if (!g_bridge.engineHeld) return 1;
  if (g_bridge.gameMenu) g_bridge.gameMenu->KeyEvent(key, down);
  return g_coreExt.motdKeyEvent(down, key) ? 0 : 1;
}
