// The HUD's weapon records by id, the slot table and the slot walks.
#include "hud/weapon_registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "core/input.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"

// Holds the table of weapon records and turns slot keys into a selection. LoadSpriteSet fills a
// record's icons from its sprite list, the slot walks search the column cells for a weapon to
// highlight, and ChooseSlot combines them with the HUD's menu, hidden-parts and weapon-bit state.
// A selection is either highlighted in selectedWeapon or, through Choose, sent at once as a server
// command. The walks read slots and ammo, so both must be filled before a key can find a weapon.
HudWeaponRegistry g_weaponRegistry{};

namespace {
constexpr int kHideWeapons = 1;
constexpr int kHideAll = 4;
constexpr unsigned kSuitBit = 1u << 31;

// The first entry matching both resolution and name wins. Without a match, out stays untouched, so
// callers clear it beforehand or use found to pick a fallback.
void LoadEntry(const HudSpriteRecord* list, int count, const char* name, HudWeaponSprite* out, bool* found) {
  *found = false;
  for (int i = 0; i < count; ++i) {
    const HudSpriteRecord& r = list[i];
    if (r.resolution != g_hud.m_resolution || std::strncmp(r.name, name, sizeof r.name) != 0) continue;
    char path[96];
    // One byte longer than the field, so a sprite name that fills it still ends in a terminator.
    char file[sizeof r.sprite + 1];
    std::memcpy(file, r.sprite, sizeof r.sprite);
    file[sizeof r.sprite] = '\0';
    std::snprintf(path, sizeof path, "sprites/%s.spr", file);
    out->handle = Engine().loadSprite(path);
    out->rect = r.rect;
    *found = true;
    return;
  }
}

void RaiseHistoryRow(const HudWeaponInfo& w);
}  // namespace

const char* HudWeaponClassName(int id) {
  if (id < 1 || id >= kHudWeaponIds) return nullptr;
  const HudWeaponInfo& w = g_weaponRegistry.weapons[id];
  // The name field may arrive full: never read past it.
  if (w.name[0] == '\0' || std::memchr(w.name, '\0', sizeof w.name) == nullptr) return nullptr;
  return w.name;
}

bool IsValidWeaponName(const char* name) {
  size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    // A 128th character is refused, so an accepted name and its terminator fit
    // HudWeaponInfo::name.
    if (n >= 127) return false;
    // isalnum is undefined for negative values, which a plain char can hold.
    const unsigned char c = static_cast<unsigned char>(name[n]);
    if (!std::isalnum(c) && c != '_') return false;
  }
  return n >= 1;
}

bool HudWeaponRegistry::IsUsable(const HudWeaponInfo* w) const {
  if (!IsRecord(w)) return false;
  if (w->primaryAmmoMax == -1 || w->primaryAmmoType == -1 || w->clip > 0) return true;
  // The type indexes ammo, so its range is checked first.
  if (w->primaryAmmoType >= 0 && w->primaryAmmoType < kHudAmmoTypes && ammo[w->primaryAmmoType] != 0) return true;
  if (w->secondaryAmmoType >= 0 && w->secondaryAmmoType < kHudAmmoTypes && ammo[w->secondaryAmmoType] != 0) return true;
  return (w->flags & 1) != 0;
}

HudWeaponInfo* HudWeaponRegistry::NextUsableInSlot(int slot, int position) const {
  if (slot < 0) return nullptr;
  // The search starts one row below position: 3 looks at rows 4 to 22, and 22 finds nothing.
  for (int p = position < 0 ? 0 : position; p < kHudSlotPositions - 1 && slot < kHudWeaponSlots - 1; ++p) {
    HudWeaponInfo* w = slots[slot][p + 1];
    if (w && IsUsable(w)) return w;
  }
  return nullptr;
}

// Ammunition is not considered here, so the result may be a weapon IsUsable rejects. The slot must
// already be in range.
HudWeaponInfo* HudWeaponRegistry::FirstInSlot(int slot) const {
  for (int p = 0; p < kHudSlotPositions; ++p)
    if (slots[slot][p]) return slots[slot][p];
  return nullptr;
}

void HudWeaponRegistry::LoadSpriteSet(HudWeaponInfo* w) {
  w->weaponSelected = w->weapon = w->ammo = w->ammo2 = HudWeaponSprite{};
  w->crosshair = w->autoaim = w->zoom = w->zoomAutoaim = HudWeaponSprite{};
  char path[160];
  std::snprintf(path, sizeof path, "sprites/%s.txt", w->name);
  int count = 0;
  HudSpriteRecord* list = Engine().loadSpriteList(path, &count);
  if (!list) return;
  bool found = false;
  LoadEntry(list, count, "crosshair", &w->crosshair, &found);
  LoadEntry(list, count, "autoaim", &w->autoaim, &found);
  LoadEntry(list, count, "zoom", &w->zoom, &found);
  // Order matters: zoom must be settled before zoom_autoaim can fall back to it.
  if (!found) w->zoom = w->crosshair;
  LoadEntry(list, count, "zoom_autoaim", &w->zoomAutoaim, &found);
  if (!found) w->zoomAutoaim = w->zoom;
  LoadEntry(list, count, "weapon", &w->weapon, &found);
  if (found) RaiseHistoryRow(*w);
  LoadEntry(list, count, "weapon_s", &w->weaponSelected, &found);
  LoadEntry(list, count, "ammo", &w->ammo, &found);
  if (found) RaiseHistoryRow(*w);
  LoadEntry(list, count, "ammo2", &w->ammo2, &found);
  if (found) RaiseHistoryRow(*w);
}

// A primary match in any record beats a secondary one, even at a lower id. With no match, rect is
// left unwritten.
SpriteHandle HudWeaponRegistry::AmmoIconForType(int type, HudSpriteRect* rect) const {
  for (const HudWeaponInfo& w : weapons) {
    if (w.primaryAmmoType == type) {
      *rect = w.ammo.rect;
      return w.ammo.handle;
    }
  }
  for (const HudWeaponInfo& w : weapons) {
    if (w.secondaryAmmoType == type) {
      *rect = w.ammo2.rect;
      return w.ammo2.handle;
    }
  }
  return 0;
}

void HudWeaponRegistry::ClearSlotsAndAmmo() {
  std::memset(slots, 0, sizeof slots);
  std::memset(ammo, 0, sizeof ammo);
}

// Needs a real record, since null or the menu marker would be dereferenced.
void HudWeaponRegistry::Choose(HudWeaponInfo* w) {
  Engine().serverCommand(w->name);
  pendingSelectId = w->id;
  Input_SetWeaponSelection(w->id);
}

void HudWeaponRegistry::ChooseSlot(int slot) {
  // An open menu takes the key before the slot range check: slot 0 picks item 1.
  if (g_hud.m_menu.m_menuShown) {
    g_hud.m_menu.ChooseItem(slot + 1);
    return;
  }
  if (slot < 0 || slot > 5) return;
  if (g_client.hiddenParts & (kHideWeapons | kHideAll)) return;
  const unsigned bits = static_cast<unsigned>(g_hud.m_weaponBits);
  // Needs the suit bit and at least one other: 0x80000000 alone returns.
  if (!(bits & kSuitBit) || !(bits & ~kSuitBit)) return;
  const bool fast = g_hud.m_ammo.m_pCvarFastSwitch && g_hud.m_ammo.m_pCvarFastSwitch->value != 0.0f;
  HudWeaponInfo* sel = selectedWeapon;
  if (IsRecord(sel) && sel->slot == slot) {
    g_hudExt.filterUiSound("common/wpn_moveselect.wav", 1.0f);
    HudWeaponInfo* next = NextUsableInSlot(sel->slot, sel->position);
    // Past the last usable weapon, the highlight wraps to the column's first filled cell.
    if (!next) next = FirstInSlot(slot);
    selectedWeapon = next ? next : (fast ? nullptr : MenuOpenNothingChosen);
    return;
  }
  g_hudExt.filterUiSound("common/wpn_hudon.wav", 1.0f);
  HudWeaponInfo* first = FirstInSlot(slot);
  if (!first) {
    selectedWeapon = fast ? nullptr : MenuOpenNothingChosen;
    return;
  }
  // With fast switching, a column offering no further usable weapon needs no menu, so its first
  // weapon is chosen immediately.
  if (fast && !NextUsableInSlot(first->slot, first->position)) {
    Choose(first);
    return;
  }
  selectedWeapon = first;
}

namespace {
// Only ever grows the shared height: from 20, a 45-high icon makes it 45, and a later 30 changes
// nothing.
void RaiseHistoryRow(const HudWeaponInfo& w) {
  const int h = w.weaponSelected.rect.bottom - w.weaponSelected.rect.top;
  if (h > PickupHistory::historyRowHeight) PickupHistory::historyRowHeight = h;
}
}  // namespace
