// The kept engine copies.
#include "core/bridge.h"

CEngineBridge g_bridge;

void ShowErrorBox(const char* text) {
  if (g_bridge.renderHeld && g_bridge.render.errorBox) g_bridge.render.errorBox(text);
}
