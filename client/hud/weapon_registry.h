// The HUD's weapon records by id, as the server's WeaponList messages announce them.
#pragma once

#include <cstdint>

constexpr int kHudWeaponIds = 32;  // ids 0..31; 0 is never a weapon

// One weapon record; the ammunition element fills it, the extension layer reads the class name.
struct HudWeaponInfo {
  char name[128];             // class name as sent ("weapon_ak47"), empty until announced
  int32_t primaryAmmoType;    // -1 none
  int32_t secondaryAmmoType;  // -1 none
  int32_t primaryAmmoMax;     // -1 unlimited
  int32_t secondaryAmmoMax;   // -1 unlimited
  int32_t slot;               // selection column
  int32_t position;           // row in the column
  int32_t flags;              // bit value 1: selectable without ammunition
  int32_t id;                 // 0 until announced
  int32_t clip;               // -1 without a magazine
};

struct HudWeaponRegistry {
  HudWeaponInfo weapons[kHudWeaponIds];  // by weapon id
};

extern HudWeaponRegistry g_weaponRegistry;

// The announced class name of a weapon id, null for an id outside 1..31 or one never announced.
const char* HudWeaponClassName(int id);
