// The console colour and key state the message-of-the-day page and element share.
#include "extensions/motd_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"

namespace {

// Turns the console colour's text into three numbers and keeps them with the text they came from,
// so parsing runs again only when the text changes.
struct ConsoleColorState {
  CvarRecord* cvar = nullptr;
  char lastText[64]{};
  bool read = false;
  MotdColor color{255, 180, 0};
};
ConsoleColorState g_consoleColor;

}  // namespace

MotdColor MotdPanel_ConsoleColor() {
  ConsoleColorState& s = g_consoleColor;
  // Looked up at each use: a new engine brings new records.
  s.cvar = Engine().findCvar ? Engine().findCvar("con_color") : nullptr;
  if (!s.cvar || !s.cvar->text) {
    s.color = {255, 180, 0};
    return s.color;
  }
  char text[64];
  // Cut to 63 characters before comparing, so a longer text still matches its stored copy.
  std::snprintf(text, sizeof text, "%s", s.cvar->text);
  if (!s.read || std::strcmp(text, s.lastText) != 0) {
    std::memcpy(s.lastText, text, sizeof text);
    s.read = true;
    int r = 0, g = 0, b = 0;
    // All three numbers are needed, or the default is used. Each is clamped by itself: "300 -5 20"
    // gives 255, 0 and 20.
    if (std::sscanf(text, "%d %d %d", &r, &g, &b) == 3) {
      s.color = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
    } else {
      s.color = {255, 180, 0};
    }
  }
  return s.color;
}

int MotdInput_KeyHeldByName(const char* name) {
  const ExtKeyFns& keys = ExtKeys();
  if (!name || !name[0] || !keys.keyIsHeld || !keys.keynumForName) return -1;
  const int key = keys.keynumForName(name);
  if (key < 0) return -1;
  return keys.keyIsHeld(key) ? 1 : 0;
}
