// The pickup history: what the local player just picked up, stacked above the ammunition numbers, fading out.
#pragma once

#include <cstdint>

// One row of the history.
struct PickupHistoryEntry {
  int32_t type;   // 0 empty, 1 ammunition, 2 weapon, 3 item
  float expire;   // HUD time at which the row goes
  int32_t count;  // ammunition amount; 0 for the others
  int32_t id;     // ammunition type, weapon id or HUD sprite index
};

constexpr int kPickupHistoryRows = 12;
constexpr int kHistoryAmmo = 1;
constexpr int kHistoryWeapon = 2;
constexpr int kHistoryItem = 3;

struct PickupHistory {
  PickupHistoryEntry entries[kPickupHistoryRows];
  int32_t nextRow;  // the row the next pickup takes, 0..12

  // Whole seconds of "hud_drawhistory_time" at the last pickup.
  static int historyTime;
  // Height of a row: at least the bucket height and every loaded weapon's chosen icon.
  static int historyRowHeight;

  void Clear();
  void AddPickup(int type, int id, int count);                // ammunition (1) or weapon (2)
  void AddItemPickup(int type, const char* name, int count);  // items (3) by HUD sprite name
  int Draw(float time);

 private:
  int TakeRow();  // the row for a new pickup, from row 0 again when full or too high
};

// The decimal text of a value drawn right-aligned to end at x.
int HudDrawNumberRight(int x, int y, int leftLimit, int value, int r, int g, int b, float scale);
