// The built-in weapon rows of start-up.
#pragma once

#include <cstdint>

#include "console/config.h"

namespace bot {

struct BuiltinWeapon {
  int32_t id;
  const char* name;
  const char* model;
  const char* alias;
  const char* display_name;
  int32_t price;
  // minimum primary ammunition, team standard, team AS, group, item, item T, item CT, penetration, clip, type,
  // trigger held
  int32_t values[11];
};

extern const BuiltinWeapon kBuiltinWeapons[26];

// Empties the table and appends the 26 rows in order.
void FillBuiltinWeapons(tstd::Array<WeaponInfo>& table);

// The built-in row of a weapon id; null for none.
const BuiltinWeapon* FindBuiltinWeapon(int32_t id);

}  // namespace bot
