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
  int32_t values[11];  // u1, u2, u3, group, item, item 1, item 2, penetration, clip, class, automatic
};

extern const BuiltinWeapon kBuiltinWeapons[26];

// Empties the table and appends the 26 rows in order.
void FillBuiltinWeapons(tstd::Array<WeaponInfo>& table);

}  // namespace bot
