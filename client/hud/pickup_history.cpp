// The pickup history's rows: added by the weapon messages, drawn by the ammunition element, cut and faded by time.
#include "hud/pickup_history.h"

#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/weapon_registry.h"

// Both values are shared by all rows. The time is read from its cvar when a pickup takes a row,
// while Draw uses it to limit the rows already shown.
int PickupHistory::historyTime = 5;
int PickupHistory::historyRowHeight = 0;

namespace {
int ScreenHeight() { return g_hud.m_screenInfo.height; }
// Rows stack upwards from above the ammunition numbers with a gap of 5 pixels. With a screen
// height of 480, rows of 45 and numbers of 25, row 0 is at 480 - 90 - 75 = 315 and row 1 at 265.
int RowY(int row) {
  const int h = PickupHistory::historyRowHeight;
  return ScreenHeight() - 2 * h - row * (h + 5) - 3 * g_hud.m_numberHeight;
}
int Width(const HudSpriteRect& r) { return r.right - r.left; }
}  // namespace

int HudDrawNumberRight(int x, int y, int leftLimit, int value, int r, int g, int b, float scale) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return HudDrawTextRight(x, y, leftLimit, text, r, g, b, scale);
}

void PickupHistory::Clear() {
  std::memset(entries, 0, sizeof entries);
  nextRow = 0;
}

int PickupHistory::TakeRow() {
  int r = nextRow;
  const int h = historyRowHeight;
  // The height test is the same as RowY(r) < 100. With the numbers above, row 4 lies at 115 and is
  // accepted, while row 5 would lie at 65, so the history starts over at row 0 and replaces
  // whatever is there.
  if (r >= kPickupHistoryRows || 3 * g_hud.m_numberHeight + r * (h + 5) + 2 * h > ScreenHeight() - 100) r = 0;
  nextRow = r + 1;
  const CvarRecord* time = g_hud.m_ammo.m_pCvarHistoryTime;
  historyTime = time ? ExtFiniteToInt(time->value, 5) : 5;
  return r;
}

void PickupHistory::AddPickup(int type, int id, int count) {
  // Rejected before TakeRow, so an empty ammunition pickup does not use up a row.
  if (type == kHistoryAmmo && count == 0) return;
  const int r = TakeRow();
  entries[r] = PickupHistoryEntry{type, static_cast<float>(historyTime) + g_hud.m_time, count, id};
}

void PickupHistory::AddItemPickup(int type, const char* name, int count) {
  if (type != kHistoryItem) return;
  const int r = TakeRow();
  const int sprite = GetSpriteIndex(name);
  if (sprite < 0) return;  // the row is used up all the same
  entries[r] = PickupHistoryEntry{kHistoryItem, static_cast<float>(historyTime) + g_hud.m_time, count, sprite};
}

int PickupHistory::Draw(float time) {
  EngineFuncTable& e = Engine();
  const HudWeaponRegistry& reg = g_weaponRegistry;
  const int W = g_hud.m_screenInfo.width;
  const int hr = (g_hud.m_hudColor >> 16) & 0xFF, hg = (g_hud.m_hudColor >> 8) & 0xFF, hb = g_hud.m_hudColor & 0xFF;
  for (int i = 0; i < kPickupHistoryRows; ++i) {
    PickupHistoryEntry& entry = entries[i];
    if (entry.type == 0) continue;
    const float latest = static_cast<float>(historyTime) + g_hud.m_time;
    if (entry.expire > latest) entry.expire = latest;  // a shorter history time cuts the rows shown
    if (time >= entry.expire) {
      entry = PickupHistoryEntry{};
      bool empty = true;
      for (const PickupHistoryEntry& other : entries) empty = empty && other.type == 0;
      // Rows restart at the bottom only once all of them are empty. Until then new pickups go
      // above the earlier ones, and no visible row changes place.
      if (empty) nextRow = 0;
      continue;
    }
    // Brightness falls by 80 a second and is capped at 255, so a row is at full colour until about
    // 3.2 seconds remain. With one second left the factor is 80 / 255.
    const float left = (entry.expire - time) * 80.0f;
    const int fade = static_cast<int>(left < 255.0f ? left : 255.0f);
    const int y = RowY(i);
    if (entry.type == kHistoryAmmo) {
      const int r = hr * fade / 255, g = hg * fade / 255, b = hb * fade / 255;
      HudSpriteRect rect{};
      const SpriteHandle icon = reg.AmmoIconForType(entry.id, &rect);
      if (icon) {
        e.setSprite(icon, r, g, b);
        e.drawSpriteAdditive(0, W - 24, y, &rect);
      }
      HudDrawNumberRight(W - 34, y, W - 124, entry.count, r, g, b, 0.0f);
    } else if (entry.type == kHistoryWeapon) {
      // The id indexes the registry's array directly, so one outside the range draws nothing and
      // its row simply runs out.
      if (entry.id < 0 || entry.id >= kHudWeaponIds) continue;
      const HudWeaponInfo& w = reg.weapons[entry.id];
      int r = hr, g = hg, b = hb;
      // A weapon that cannot be used is shown in red instead of the HUD colour, with the same
      // fade.
      if (!reg.IsUsable(&w)) r = 255, g = 16, b = 16;
      e.setSprite(w.weapon.handle, r * fade / 255, g * fade / 255, b * fade / 255);
      e.drawSpriteAdditive(0, W - Width(w.weapon.rect), y, &w.weapon.rect);
    } else if (entry.type == kHistoryItem) {
      if (entry.id == 0) continue;
      const HudSpriteRect rect = GetSpriteBounds(entry.id);
      e.setSprite(GetSpriteHandle(entry.id), hr * fade / 255, hg * fade / 255, hb * fade / 255);
      e.drawSpriteAdditive(0, W - Width(rect) - 10, y, &rect);
    }
  }
  return 1;
}
