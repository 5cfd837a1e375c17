// The bots' outward identity: names of names.cfg, avatars of avatars.cfg and spray logos of logos.cfg.
#include "console/config.h"
#include "console/config_lists.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "support/logger.h"

namespace bot {

namespace {

// The size is written out, so a shorter list would be padded with null pointers, and LoadNames
// builds a String from each element. Change the number together with the names.
const char* const kBuiltinNames[64] = {
    "Ash",      "Blitz",   "Cobalt",  "Drifter", "Ember",      "Flint",    "Gale",      "Hex",
    "Ironside", "Jinx",    "Kestrel", "Lynx",    "Mako",       "Nomad",    "Onyx",      "Pike",
    "Quill",    "Rook",    "Sable",   "Talon",   "Umber",      "Vex",      "Warden",    "Xeno",
    "Yarrow",   "Zephyr",  "Anvil",   "Bramble", "Cinder",     "Dusk",     "Echo",      "Fable",
    "Granite",  "Harrier", "Ibis",    "Jackal",  "Kilo",       "Lantern",  "Marrow",    "Nettle",
    "Oracle",   "Pebble",  "Quarry",  "Rune",    "Sleet",      "Thistle",  "Undertow",  "Vortex",
    "Wisp",     "Yonder",  "Zinc",    "Alder",   "Badger",     "Comet",    "Dynamo",    "Falconer",
    "Gargoyle", "Hollow",  "Inkwell", "Juniper", "Kingfisher", "Lodestar", "Moonshade", "Nightjar",
};

// LoadLogos splits this at ';'. The two literals join into one string, so the first must keep its
// closing ';' or two decal names would run together.
const char* const kBuiltinLogos =
    "{biohaz;{graf003;{graf004;{graf005;{lambda06;{target;{hand1;{spit2;{bloodhand6;"
    "{foot_l;{foot_r";

// Names are at most 31 bytes, cut at the end of the last whole character.
String CutName(tstd::StringRef name) {
  // The limit counts bytes, not characters: 30 plain letters followed by a two-byte character make
  // 32 bytes, and the cut falls after 30.
  if (name.length <= 31) return String(name);
  return String(name.data, tstd::Strings::utf8_cut(name.data, name.length, 31));
}

// Returns 0 when the engine offers no such function. Callers accept indices from 1 up, so that
// case reads like an unknown decal.
int32_t DecalIndex(const char* name) {
  if (!engine().has<EngineSlot::EngineDecalIndex>()) return 0;
  return engine().call<EngineSlot::EngineDecalIndex>(name);
}

}  // namespace

// A loaded file replaces the list, an unchanged one keeps it, and the built-in names step in when
// a read or failed attempt leaves it empty. Marks and order are renewed in all three cases.
void Config::LoadNames() {
  SetupMemoryFiles();
  String contents;
  ConfigOpenResult result =
      OpenConfig("names", "Name configuration file not found. Falling back to built-in names.", contents, false);
  if (result == ConfigOpenResult::Loaded) {
    tstd::ConfDocument document;
    if (conf::Parse(document, contents.view(), "names")) {
      if (const tstd::ConfNode* block = document.root().child("Names")) {
        // The old list goes only once the file has parsed and has a "Names" block. A broken file
        // therefore keeps the names of an earlier load.
        bot_names.clear();
        for (const tstd::ConfNode* entry : block->children)
          if (!entry->block && entry->name.empty()) conf::Append(bot_names, BotName{CutName(entry->value.view()), -1});
      }
    }
  }
  if (result != ConfigOpenResult::Unchanged && bot_names.empty())
    for (const char* name : kBuiltinNames) conf::Append(bot_names, BotName{String(name), -1});
  // The marks are reset for an unchanged list as well, so no name stays taken from before this
  // call.
  for (BotName& n : bot_names) n.used_by = -1;
  bot_names.shuffle();
  // A broken file is remembered too, so it is parsed again only once it changes.
  if (result != ConfigOpenResult::Unchanged) RememberFile("names", contents.view());
}

void Config::LoadAvatars() {
  SetupMemoryFiles();
  // On these games the function leaves before it opens the file or touches the list.
  if (game().flags.has(GameFlag::Legacy) || game().flags.has(GameFlag::Fornax3D)) return;
  String contents;
  ConfigOpenResult result =
      OpenConfig("avatars", "Avatars config file not found. Avatars will not be displayed.", contents, false);
  if (result == ConfigOpenResult::Unchanged) return;
  // Cleared before the failure test: a missing file means no avatars, whereas LoadNames keeps or
  // replaces its names in that case.
  avatars.clear();
  if (result == ConfigOpenResult::Failed) return;
  tstd::ConfDocument document;
  if (!conf::Parse(document, contents.view(), "avatars")) return;
  if (const tstd::ConfNode* block = document.root().child("Avatars"))
    for (const tstd::ConfNode* entry : block->children)
      if (!entry->block && !entry->value.empty()) conf::Append(avatars, String(entry->value));
  RememberFile("avatars", contents.view());
}

void Config::LoadLogos() {
  SetupMemoryFiles();
  // The list is rebuilt on each call, and the file is not passed to RememberFile, so every name
  // goes through the engine's decal lookup again.
  logos.clear();
  String contents;
  if (OpenConfig("logos", "Logos config file not found. Loading defaults.", contents, false) !=
      ConfigOpenResult::Failed) {
    tstd::ConfDocument document;
    if (conf::Parse(document, contents.view(), "logos")) {
      if (const tstd::ConfNode* block = document.root().child("Logos")) {
        for (const tstd::ConfNode* entry : block->children) {
          if (entry->block || entry->value.empty()) continue;
          int32_t index = DecalIndex(entry->value.c_str());
          // Names the engine has no decal for are left out, so the list holds usable indices
          // alone.
          if (index >= 1) conf::Append(logos, index);
        }
      }
    }
  }
  // The defaults apply when the file is missing or broken, and also when none of its decals were
  // found.
  if (!logos.empty()) return;
  // The defaults pass the same lookup, so the list can still be empty at the end if the engine
  // knows none of them.
  for (const String& name : tstd::StringRef(kBuiltinLogos).split(";")) {
    int32_t index = DecalIndex(name.c_str());
    if (index >= 1) conf::Append(logos, index);
  }
}

}  // namespace bot
