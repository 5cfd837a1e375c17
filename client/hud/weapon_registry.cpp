// The HUD's weapon records by id.
#include "hud/weapon_registry.h"

#include <cstring>

HudWeaponRegistry g_weaponRegistry{};

const char* HudWeaponClassName(int id) {
  if (id < 1 || id >= kHudWeaponIds) return nullptr;
  const HudWeaponInfo& w = g_weaponRegistry.weapons[id];
  // The name field may arrive full: never read past it.
  if (w.name[0] == '\0' || std::memchr(w.name, '\0', sizeof w.name) == nullptr) return nullptr;
  return w.name;
}
