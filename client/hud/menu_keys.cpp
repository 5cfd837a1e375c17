// The numbered menu's keys as the weapon-slot commands hand them over.
#include <cstdio>

#include "core/bridge.h"
#include "hud/hud.h"

void CHudMenu::ChooseItem(int key) {
  if (key <= 0 || !(static_cast<unsigned>(m_keyMask) & (1u << ((key - 1) % 32)))) return;
  char text[32];
  std::snprintf(text, sizeof text, "menuselect %d\n", key);
  Engine().clientCommand(text);
  Close();
}
