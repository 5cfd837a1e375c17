// Small helpers the configuration loaders share: checked appends, case-free comparison and value lists.
#pragma once

#include <utility>

#include "engine/names.h"
#include "support/array.h"
#include "support/conf.h"
#include "support/fatal.h"
#include "support/string.h"

namespace bot::conf {

template <class A, class T>
void Append(A& array, T&& value) {
  if (!array.push(std::forward<T>(value))) tstd::fatal_error("Array: reserve failed");
}

// Equal but for ASCII letter case.
bool SameText(tstd::StringRef a, tstd::StringRef b);

// A value split at commas, or at spaces when it holds no comma; every item trimmed of carriage returns, line
// feeds, tabs and spaces, empty items kept. An empty value gives no item.
tstd::Array<String> ValueList(tstd::StringRef value);

// The text trimmed of carriage returns, line feeds, tabs and spaces.
tstd::StringRef TrimBlank(tstd::StringRef text);

// A conf text into a document; false (logged as "<file>.cfg: <error>") on a syntax error.
bool Parse(tstd::ConfDocument& document, tstd::StringRef contents, const char* file);

// The weapon names of gamedef.cfg and weapon.cfg, in weapon-table order, with their ids.
struct WeaponName {
  const char* name;
  int32_t id;
};
extern const WeaponName kWeaponNames[26];
// The position in kWeaponNames of a name in any letter case; -1 for none.
int32_t WeaponNameIndex(tstd::StringRef name);
// A team word ("Banned", "None", "Terrorist", "T", "CT", "Both") in any letter case; false for none.
bool TeamWord(tstd::StringRef word, int32_t& team);

}  // namespace bot::conf
