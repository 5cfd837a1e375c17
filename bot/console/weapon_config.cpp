// The weapon configuration of weapon.cfg: buy teams, preference lists, economy limits, grenade chances, fire delays.
#include "console/config.h"
#include "console/config_lists.h"
#include "support/logger.h"

namespace bot {

namespace {

// Most preferred first, like the two lists below. Each must hold all 26 names once, spelled as in
// conf::kWeaponNames, because FillPreferences stores the looked-up index without checking it.
const char* const kNormal[26] = {"M4A1",  "AK47",   "Famas",     "Galil",  "SG552", "AUG",   "MP5",     "AWP",  "Scout",
                                 "SG550", "G3SG1",  "M3",        "XM1014", "P90",   "UMP45", "Shield",  "M249", "TMP",
                                 "MAC10", "Deagle", "FiveSeven", "Elite",  "P228",  "USP",   "Glock18", "Knife"};
const char* const kRusher[26] = {"AK47",  "M4A1",  "Famas",  "Galil",   "AUG",   "SG552",  "MP5",
                                 "P90",   "AWP",   "XM1014", "M3",      "UMP45", "MAC10",  "TMP",
                                 "Scout", "SG550", "G3SG1",  "Shield",  "M249",  "Deagle", "FiveSeven",
                                 "USP",   "Elite", "P228",   "Glock18", "Knife"};
const char* const kCareful[26] = {"AWP",   "M249",  "SG550", "Shield",  "G3SG1", "Scout",  "AK47",
                                  "M4A1",  "SG552", "AUG",   "Galil",   "Famas", "MP5",    "P90",
                                  "UMP45", "TMP",   "MAC10", "XM1014",  "M3",    "Deagle", "FiveSeven",
                                  "Elite", "P228",  "USP",   "Glock18", "Knife"};

struct Key {
  const char* name;
  int32_t slot;
};
// Each slot is an index into economyLimits and kEconomyDefaults, so a new key needs a default at
// the same position. Shield, for instance, is slot 10 with the default 3000.
const Key kEconomyKeys[] = {{"Primary", 0},        {"SmgCT", 1},           {"SmgT", 2},     {"Shotgun", 3},
                            {"ShotgunMax", 4},     {"Heavy", 5},           {"HeavyMax", 6}, {"ProstockNormal", 7},
                            {"ProstockRusher", 8}, {"ProstockCareful", 9}, {"Shield", 10}};
const int32_t kEconomyDefaults[11] = {1900, 2100, 2100, 4000, 6000, 7000, 16000, 1200, 800, 1000, 3000};
// Flash and Flashbang share slot 1, so when a file gives both, the later entry wins.
const Key kGrenadeKeys[] = {{"HE", 0}, {"Flash", 1}, {"Flashbang", 1}, {"Smoke", 2}};
const int32_t kGrenadeDefaults[3] = {95, 85, 60};

// A list written most preferred first, stored least preferred first.
void FillPreferences(tstd::Array<int32_t>& target, const char* const (&names)[26]) {
  target.clear();
  // The loop below writes by index and needs all 26 places, so a failed allocation ends the
  // program here.
  if (!target.resize(26)) tstd::fatal_error("Array: reserve failed");
  // The order is reversed: name 0 goes to place 25 and name 25, the knife in all three lists, to
  // place 0. The stored numbers are positions in the name table, while LoadPreferenceList stores
  // positions in weapons, so the two agree only when both tables share one order.
  for (int32_t i = 0; i < 26; ++i) target[static_cast<size_t>(25 - i)] = conf::WeaponNameIndex(names[i]);
}

int32_t SlotOf(tstd::StringRef name, const Key* keys, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (conf::SameText(name, keys[i].name)) return keys[i].slot;
  // Valid slots start at 0, so -1 cannot be mistaken for one; callers must test for it before
  // indexing.
  return -1;
}

// The whole value as an integer; empty or trailing characters give 0.
int32_t WholeNumber(const tstd::ConfNode& node) { return node.to_int(0); }

float NotNegative(float value) { return value < 0.0f ? 0.0f : value; }

}  // namespace

// Gives every rule its default and brings the arrays to full length. LoadWeapons only overwrites
// single places in them, so this has to run before it.
void Config::ResetWeaponRules() {
  FillPreferences(weaponPrefsNormal, kNormal);
  FillPreferences(weaponPrefsRusher, kRusher);
  FillPreferences(weaponPrefsCareful, kCareful);
  // Emptied first because the defaults are appended; a second reset would otherwise double the
  // length.
  economyLimits.clear();
  for (int32_t v : kEconomyDefaults) conf::Append(economyLimits, v);
  grenadeChances.clear();
  for (int32_t v : kGrenadeDefaults) conf::Append(grenadeChances, v);
  // The values are assigned by position, so they must follow the member order of FireDelay, with
  // six numbers for each list.
  fireDelay = FireDelay{0.05f,
                        0.1f,
                        0.08f,
                        {0.02f, 0.04f, 0.06f, 0.08f, 0.12f, 0.16f},
                        {0.08f, 0.1f, 0.13f, 0.16f, 0.2f, 0.26f},
                        {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f},
                        {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.7f}};
}

int32_t Config::GetWeaponType(int32_t id) const {
  for (const WeaponInfo& w : weapons)
    if (w.id == id) return w.weapon_class;
  // An id without a row gives 0, the value of kWeaponNone.
  return 0;
}

// Lays the file's values over those already in place. Whatever the file leaves out keeps its
// value, and a bad entry is logged and skipped without stopping the rest.
void Config::LoadWeapons() {
  SetupMemoryFiles();
  String contents;
  if (OpenConfig("weapon", "Weapon configuration file not found. Loading defaults.", contents, false) !=
      ConfigOpenResult::Loaded)
    return;
  tstd::ConfDocument document;
  // A document that does not parse is dropped before any rule has been touched.
  if (!conf::Parse(document, contents.view(), "weapon")) return;
  const tstd::ConfNode& root = document.root();

  // Buy teams, ordinary maps and then assassination maps.
  for (const char* section : {"Standard", "AS"}) {
    const tstd::ConfNode* block = root.child(section);
    if (block == nullptr) continue;
    // The first letter is enough to tell the two section names apart; a third section starting
    // with S would break this.
    bool standard = section[0] == 'S';
    for (const tstd::ConfNode* entry : block->children) {
      int32_t index = conf::WeaponNameIndex(entry->name.view());
      if (index < 0) {
        tstd::logger().error("weapon.%s: unknown weapon '%s' in '%s'. Entry ignored.", "cfg", entry->name.c_str(),
                             section);
        continue;
      }
      // The row is looked up by weapon id, so the order of the name table and that of the weapon
      // table need not match here.
      WeaponInfo& info = FindWeaponInfo(conf::kWeaponNames[index].id);
      conf::TeamWord(entry->value.view(), standard ? info.team_standard : info.team_as);
    }
  }

  if (const tstd::ConfNode* block = root.child("Grenades")) {
    for (const tstd::ConfNode* entry : block->children) {
      int32_t slot = SlotOf(entry->name.view(), kGrenadeKeys, sizeof kGrenadeKeys / sizeof kGrenadeKeys[0]);
      if (slot < 0) {
        tstd::logger().error("weapon.%s: unknown grenade type '%s'. Entry ignored.", "cfg", entry->name.c_str());
        continue;
      }
      // A value that is not a whole number, such as 80x, stores 0 instead of keeping the default,
      // and no upper limit is applied.
      grenadeChances[static_cast<size_t>(slot)] = WholeNumber(*entry);
    }
  }

  if (const tstd::ConfNode* block = root.child("Economy")) {
    for (const tstd::ConfNode* entry : block->children) {
      int32_t slot = SlotOf(entry->name.view(), kEconomyKeys, sizeof kEconomyKeys / sizeof kEconomyKeys[0]);
      if (slot < 0) {
        tstd::logger().error("weapon.%s: unknown economy key '%s'. Entry ignored.", "cfg", entry->name.c_str());
        continue;
      }
      // ShotgunMax, for example, maps to slot 4 and replaces the default 6000. The slot is in
      // range only because the reset has already filled all 11 places.
      economyLimits[static_cast<size_t>(slot)] = WholeNumber(*entry);
    }
  }

  if (const tstd::ConfNode* block = root.child("FireDelay")) {
    FireDelay& d = fireDelay;
    // The current value serves as the fallback, so a missing key changes nothing, while a negative
    // one such as -0.1 becomes 0.
    d.pistolBase = NotNegative(block->get_float("PistolBase", d.pistolBase));
    d.otherBase = NotNegative(block->get_float("OtherBase", d.otherBase));
    d.deagleExtra = NotNegative(block->get_float("DeagleExtra", d.deagleExtra));
    // Pairs each key with a pointer to the matching array inside fireDelay, so writing through
    // values changes the configuration directly.
    struct List {
      const char* name;
      float* values;
    } lists[] = {
        {"PistolMin", d.pistolMin}, {"PistolMax", d.pistolMax}, {"OtherMin", d.otherMin}, {"OtherMax", d.otherMax}};
    for (const List& l : lists) {
      const tstd::ConfNode* entry = block->child(l.name);
      if (entry == nullptr) continue;
      tstd::Array<String> items = conf::ValueList(entry->value.view());
      // The count is checked before the first write, so a list of the wrong length leaves all six
      // old values in place.
      if (items.length() != 6) {
        tstd::logger().error("weapon.%s: '%s' in 'FireDelay' must contain six values. Entry ignored.", "cfg", l.name);
        continue;
      }
      for (size_t i = 0; i < 6; ++i) l.values[i] = NotNegative(items[i].view().to_float());
    }
  }

  if (const tstd::ConfNode* block = root.child("Preferences")) {
    LoadPreferenceList(*block, "Normal", weaponPrefsNormal);
    LoadPreferenceList(*block, "Rusher", weaponPrefsRusher);
    LoadPreferenceList(*block, "Careful", weaponPrefsCareful);
  }

  // Must name every section handled above; one read there but not listed here would be applied and
  // still reported as unknown.
  static const char* const kSections[] = {"Standard", "AS", "Grenades", "Economy", "FireDelay", "Preferences"};
  for (const tstd::ConfNode* entry : root.children) {
    bool known = false;
    for (const char* s : kSections) known = known || conf::SameText(entry->name.view(), s);
    if (!known) tstd::logger().error("weapon.%s: unknown entry '%s'. Entry ignored.", "cfg", entry->name.c_str());
  }
}

// Accepts a list only as a complete ordering of the 26 weapons. All checks run before the first
// write, so an unknown, repeated or missing name leaves the previous preferences whole. The target
// must already have 26 places.
void Config::LoadPreferenceList(const tstd::ConfNode& preferences, const char* list, tstd::Array<int32_t>& target) {
  const tstd::ConfNode* entry = preferences.child(list);
  if (entry == nullptr) return;
  tstd::Array<int32_t> listed;  // positions in the name table, most preferred first
  auto collect = [&](const tstd::ConfNode& node) {
    for (const String& item : conf::ValueList(node.value.view())) {
      int32_t index = conf::WeaponNameIndex(item.view());
      if (index < 0) {
        tstd::logger().error("weapon.%s: unknown weapon '%s' in '%s' preferences.", "cfg", item.c_str(), list);
        return false;
      }
      conf::Append(listed, index);
    }
    return true;
  };
  // A list may be one value or a block of several; the parts of a block are joined in file order,
  // so earlier parts are preferred.
  if (entry->block) {
    for (const tstd::ConfNode* part : entry->children)
      if (!collect(*part)) return;
  } else if (!collect(*entry)) {
    return;
  }
  bool seen[26] = {};
  // Negative indices were refused while collecting, so each one can be used as a position in seen,
  // which relies on the name table having 26 entries.
  for (int32_t index : listed) {
    if (seen[index]) {
      tstd::logger().error("weapon.%s: weapon '%s' listed twice in '%s' preferences.", "cfg",
                           conf::kWeaponNames[index].name, list);
      return;
    }
    seen[index] = true;
  }
  // Every missing name is gathered first, so a single message reports them all.
  String missing;
  for (int32_t i = 0; i < 26; ++i) {
    if (seen[i]) continue;
    if (!missing.empty()) missing.append(", ");
    missing.append(conf::kWeaponNames[i].name);
  }
  if (!missing.empty()) {
    tstd::logger().error("weapon.%s: missing weapons in '%s' preferences: %s.", "cfg", list, missing.c_str());
    return;
  }
  // With no repeats and none missing, listed holds exactly 26 indices, which keeps listed[i] in
  // range.
  for (size_t i = 0; i < 26; ++i) {
    int32_t id = conf::kWeaponNames[listed[i]].id;
    // If no row carries the id, the preference falls back to row 0 of weapons, which is the knife
    // in the built-in table.
    int32_t at = 0;
    for (size_t k = 0; k < weapons.length(); ++k) {
      if (weapons[k].id != id) continue;
      at = static_cast<int32_t>(k);
      break;
    }
    // The first name listed lands in target[25] and the last in target[0], the same reversed order
    // that FillPreferences uses.
    target[25 - i] = at;
  }
}

}  // namespace bot
