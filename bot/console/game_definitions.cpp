// The game definitions of gamedef.cfg: weapon records, hearable-sound templates and the bots' sentences.
#include "console/config.h"
#include "console/config_lists.h"
#include "console/utility.h"
#include "console/weapon_table.h"
#include "engine/noise_table.h"
#include "support/fatal.h"
#include "support/logger.h"

namespace bot {

namespace conf {

// Turns gamedef.cfg into changes to weapon records, a table of sound templates and the sentences
// given to Utility. LoadGameDefinitions parses the file, keeps its tree in gamedefRoot and passes
// one section to each loader. The weapon texts are views into that tree, so the tree must live as
// long as the records use them, and they are pointed back at built-in texts before it is replaced.
// Words for weapons, teams, types and sound flags are matched through small tables.
const WeaponName kWeaponNames[26] = {
    {"Knife", 29}, {"USP", 16},   {"Glock18", 17}, {"Deagle", 26}, {"P228", 1},   {"Elite", 10}, {"FiveSeven", 11},
    {"M3", 21},    {"XM1014", 5}, {"MP5", 19},     {"TMP", 23},    {"P90", 30},   {"MAC10", 7},  {"UMP45", 12},
    {"AK47", 28},  {"SG552", 27}, {"M4A1", 22},    {"Galil", 14},  {"Famas", 15}, {"AUG", 8},    {"Scout", 3},
    {"AWP", 18},   {"G3SG1", 24}, {"SG550", 13},   {"M249", 20},   {"Shield", 2},
};

// Gives the position in kWeaponNames, not the weapon id: "AK47" is at index 14 and has id 28. An
// unknown name gives -1.
int32_t WeaponNameIndex(tstd::StringRef name) {
  for (int32_t i = 0; i < 26; ++i)
    if (SameText(name, kWeaponNames[i].name)) return i;
  return -1;
}

// An unknown word returns false and leaves team as it was, so a caller may pass a live field and
// ignore the result.
bool TeamWord(tstd::StringRef word, int32_t& team) {
  static const struct {
    const char* word;
    int32_t team;
  } kTeams[] = {{"Banned", -1}, {"None", -1}, {"Terrorist", 0}, {"T", 0}, {"CT", 1}, {"Both", 2}};
  for (const auto& t : kTeams) {
    if (!SameText(word, t.word)) continue;
    team = t.team;
    return true;
  }
  return false;
}

}  // namespace conf

namespace {

// "None" is a known word that sets 0, while an unknown word leaves type alone.
bool TypeWord(tstd::StringRef word, int32_t& type) {
  static const struct {
    const char* word;
    int32_t type;
  } kTypes[] = {{"Melee", 1}, {"Pistol", 2}, {"Shotgun", 3}, {"ZoomRifle", 4}, {"Rifle", 5},
                {"SMG", 6},   {"Sniper", 7}, {"Heavy", 8},   {"None", 0}};
  for (const auto& t : kTypes) {
    if (!conf::SameText(word, t.word)) continue;
    type = t.type;
    return true;
  }
  return false;
}

// Records whose texts came from a kept document take their built-in texts back, so that the document may go.
void RestoreBuiltinTexts(tstd::Array<WeaponInfo>& weapons) {
  for (WeaponInfo& w : weapons) {
    // An id without a built-in entry gets empty texts, which view nothing in the old document.
    const BuiltinWeapon* b = FindBuiltinWeapon(w.id);
    w.name = b != nullptr ? b->name : "";
    w.model = b != nullptr ? b->model : "";
    w.alias = b != nullptr ? b->alias : "";
    w.display_name = b != nullptr ? b->display_name : "";
  }
}

}  // namespace

WeaponInfo& Config::FindWeaponInfo(int32_t id) {
  for (WeaponInfo& w : weapons)
    if (w.id == id) return w;
  // An id that no record has gives the first record, so only an empty list is fatal.
  if (weapons.empty()) tstd::fatal_error("Array::at() index out of range");
  return weapons[0];
}

void Config::LoadGameDefinitions() {
  SetupMemoryFiles();
  String contents;
  // Both an unchanged and a missing file end here, with the current definitions kept.
  if (OpenConfig("gamedef", "Game definition config file not found. Loading built-in defaults.", contents, false) !=
      ConfigOpenResult::Loaded)
    return;
  tstd::ConfDocument document;
  // The new text is parsed before the old tree is touched, so a broken file leaves records and
  // tree as they were.
  if (!conf::Parse(document, contents.view(), "gamedef")) return;
  // The records may still view the earlier document: point them back before it goes.
  if (!gamedefRoot.children.empty()) RestoreBuiltinTexts(weapons);
  // The tree moves into a member because LoadWeaponDefinitions stores views of its values; left in
  // the local document they would dangle after the return.
  gamedefRoot = document.take_root();
  LoadWeaponDefinitions(gamedefRoot.child("Weapons"));
  LoadHearableSounds(gamedefRoot.child("HearableSounds"));
  const tstd::ConfNode* sentences = gamedefRoot.child("Sentences");
  Utility::LoadSentences(sentences != nullptr ? &sentences->children : nullptr);
}

void Config::LoadWeaponDefinitions(const tstd::ConfNode* node) {
  if (node == nullptr) return;
  for (const tstd::ConfNode* w : node->children) {
    if (!w->block) continue;
    int32_t index = conf::WeaponNameIndex(w->name.view());
    if (index < 0) {
      tstd::logger().error("gamedef.%s: unknown weapon '%s'. Entry ignored.", "cfg", w->name.c_str());
      continue;
    }
    WeaponInfo& info = FindWeaponInfo(conf::kWeaponNames[index].id);
    struct TextKey {
      const char* key;
      tstd::StringRef* field;
    } texts[] = {
        {"Name", &info.name}, {"Model", &info.model}, {"Alias", &info.alias}, {"FullName", &info.display_name}};
    // An empty value is passed over like a missing key, so a text cannot be blanked from the file.
    for (const TextKey& t : texts) {
      const tstd::ConfNode* value = w->child(t.key);
      if (value != nullptr && !value->value.empty()) *t.field = value->value.view();
    }
    struct NumberKey {
      const char* key;
      int32_t* field;
    } numbers[] = {{"Price", &info.price},
                   {"MinPrimaryAmmo", &info.min_primary_ammo},
                   {"BuyGroup", &info.buy_group},
                   {"BuySelect", &info.menu_item},
                   {"BuySelectT", &info.menu_item_team1},
                   {"BuySelectCT", &info.menu_item_team2},
                   {"PenetratePower", &info.penetration},
                   {"MaxClip", &info.clip}};
    // The record's present number is the default, so a key left out changes nothing.
    for (const NumberKey& n : numbers) *n.field = w->get_int(n.key, *n.field);
    if (const tstd::ConfNode* hold = w->child("PrimaryFireHold")) info.automatic = hold->get_bool(info.automatic);
    if (const tstd::ConfNode* team = w->child("TeamStandard")) conf::TeamWord(team->value.view(), info.team_standard);
    if (const tstd::ConfNode* team = w->child("TeamAS")) conf::TeamWord(team->value.view(), info.team_as);
    if (const tstd::ConfNode* type = w->child("Type")) TypeWord(type->value.view(), info.weapon_class);
  }
}

void Config::LoadHearableSounds(const tstd::ConfNode* node) {
  if (node == nullptr) return;
  // Templates are gathered apart from the live table, which is replaced only if at least one is
  // valid. A section whose entries are all refused leaves the existing sounds in place.
  tstd::Array<SoundRecord> templates;
  for (const tstd::ConfNode* s : node->children) {
    if (!s->block) continue;
    const tstd::ConfNode* flags_node = s->child("Flags");
    // A missing Flags key is parsed as an empty text, gives 0 and is refused just like a list of
    // unknown words.
    int32_t flags = ParseNoiseFlags(flags_node != nullptr ? flags_node->value.view() : tstd::StringRef());
    if (flags == 0) {
      tstd::logger().error("gamedef.%s: sound template '%s' has no valid flags. Entry ignored.", "cfg",
                           s->name.c_str());
      continue;
    }
    SoundRecord record;
    record.prefix = s->name;
    record.kinds = static_cast<uint32_t>(flags);
    record.radius = s->get_float("Radius", 2048.0f);
    record.duration = s->get_float("Duration", 2.0f);
    conf::Append(templates, std::move(record));
  }
  if (!templates.empty()) NoiseTable::instance().records = std::move(templates);
}

int32_t Config::ParseNoiseFlags(tstd::StringRef text) {
  int32_t flags = 0;
  for (const String& part : conf::ValueList(text)) {
    if (part.empty()) continue;
    bool known = false;
    for (const NoiseKindName& kind : kNoiseKindNames) {
      if (!conf::SameText(part.view(), kind.name)) continue;
      // Each known word adds its bit. An unknown one is logged but does not cancel the others, so
      // a template with one good flag is still accepted.
      flags |= static_cast<int32_t>(kind.bit);
      known = true;
      break;
    }
    if (!known) tstd::logger().error("gamedef.%s: unknown noise flag '%s'.", "cfg", part.c_str());
  }
  return flags;
}

}  // namespace bot
