// The HUD's weapon records by id, as the server's WeaponList messages announce them, with the slot table.
#pragma once

#include <cstdint>

#include "core/engine/engine.h"
#include "hud/pickup_history.h"

constexpr int kHudWeaponIds = 32;      // ids 0..31; 0 is never a weapon
constexpr int kHudWeaponSlots = 6;     // selection columns
constexpr int kHudSlotPositions = 23;  // rows per column, 0..22
constexpr int kHudAmmoTypes = 32;

// One loaded sprite of a weapon record.
struct HudWeaponSprite {
  SpriteHandle handle;
  HudSpriteRect rect;
};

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
  // Sprites, in this order.
  HudWeaponSprite weaponSelected;  // "weapon_s"
  HudWeaponSprite weapon;          // "weapon"
  HudWeaponSprite ammo;            // "ammo"
  HudWeaponSprite ammo2;           // "ammo2"
  HudWeaponSprite crosshair;       // "crosshair"
  HudWeaponSprite autoaim;         // "autoaim"
  HudWeaponSprite zoom;            // "zoom", else the crosshair
  HudWeaponSprite zoomAutoaim;     // "zoom_autoaim", else the zoom
};

// Selection value of an open menu with no weapon highlighted.
HudWeaponInfo* const MenuOpenNothingChosen = reinterpret_cast<HudWeaponInfo*>(static_cast<uintptr_t>(1));

struct HudWeaponRegistry {
  HudWeaponInfo weapons[kHudWeaponIds];                      // by weapon id
  HudWeaponInfo* slots[kHudWeaponSlots][kHudSlotPositions];  // cells, null when empty
  int32_t ammo[kHudAmmoTypes];                               // count per ammunition type
  HudWeaponInfo* selectedWeapon;                             // null, a record or MenuOpenNothingChosen
  int32_t pendingSelectId;                                   // id of the weapon just chosen
  int32_t lastWeaponBits;                                    // weapon bits of the last slot rebuild
  int32_t bucketWidth, bucketHeight;
  int32_t ammoBarWidth, ammoBarHeight;
  PickupHistory history;
  int32_t shotCounter;  // shots of the local player; the weapon events count them
  float customSpread;
  int32_t customLastShots;
  float customLastTime;

  bool IsUsable(const HudWeaponInfo* w) const;
  HudWeaponInfo* NextUsableInSlot(int slot, int position) const;
  HudWeaponInfo* FirstInSlot(int slot) const;  // first filled cell of positions 0..22
  void LoadSpriteSet(HudWeaponInfo* w);
  SpriteHandle AmmoIconForType(int type, HudSpriteRect* rect) const;
  void ChooseSlot(int slot);
  void ClearSlotsAndAmmo();
  void Choose(HudWeaponInfo* w);  // sends the name and notes the id for the next movement command
};

extern HudWeaponRegistry g_weaponRegistry;

// True for the menu marker or a record.
inline bool IsRecord(const HudWeaponInfo* w) { return w != nullptr && w != MenuOpenNothingChosen; }

// The announced class name of a weapon id, null for an id outside 1..31 or one never announced.
const char* HudWeaponClassName(int id);

// A weapon name the server may announce: 1 to 127 letters, digits and underscores.
bool IsValidWeaponName(const char* name);
