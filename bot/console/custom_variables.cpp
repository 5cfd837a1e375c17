// Custom variables of custom.cfg with their 21 built-ins, the blocked client commands and the clan-tag pairs.
#include "console/config.h"
#include "console/endpoints.h"
#include "support/conf.h"
#include "support/fatal.h"
#include "support/logger.h"

namespace bot {

namespace {

// Keeps a map of named texts that starts from a built-in table and is overlaid with the entries of
// custom.cfg. LoadCustom drives it: it resets the map, stores the file's entries, then derives the
// blocked commands and the clan-tag pairs from two of the values. Those two lists are copies, so
// they have to be parsed again after the map changes. Other settings are read by name through
// FetchCustomVariable.
constexpr const char* kBlank = " \t\r\n";

struct BuiltIn {
  const char* name;
  const char* value;
};

const BuiltIn kBuiltIns[] = {
    {"C4ModelName", "c4.mdl"},
    {"AMXParachuteCvar", "sv_parachute"},
    {"CustomDKDMSpawnPoint", "view_spawn"},
    {"DKDMDetectCvar", "dkdm_active"},
    {"ZMDetectCvar", "zp_delay,zp_on"},
    {"ZMDelayCvar", "zp_delay"},
    {"ZMInfectedTeam", "T"},
    {"ModeWallClassname", "test_effect"},
    {"EnableFakeBotFeatures", "no"},
    {"DisableLogFile", "no"},
    {"DisableSpawnControl", "no"},
    {"UnlockThinkFPS", "no"},
    {"BlockedClientCommands", "lastinv"},
    {"ClanTags", ""},
    {"CheckConnectivityHost", endpoints::kConnectivityHost},
    {"GraphGithubDownload", endpoints::kGraphGithubDownload},
    {"GraphRussiaDownload", endpoints::kGraphRussiaDownload},
    {"GraphWorkersUpload", endpoints::kGraphWorkersUpload},
    {"GraphRussiaWorker", endpoints::kGraphRussiaWorker},
    {"GraphLegacyBase", endpoints::kGraphLegacyBase},
    {"GraphLegacyUpload", endpoints::kGraphLegacyUpload},
};

void StoreCustom(tstd::HashMap<String, String>& map, const tstd::ConfNode& entry) {
  // Names are not checked against the built-ins, so the file can add variables of its own.
  if (entry.block || entry.name.empty()) return;
  map.insert(String(entry.name))->assign(entry.value.view());
}

// The words of a text split at a separator, trimmed, the empty ones left out.
void AppendWords(tstd::StringRef text, tstd::StringRef separator, tstd::Array<String>& out) {
  tstd::Array<String> parts = text.split(separator);
  for (const String& part : parts) {
    tstd::StringRef word = part.view().trim(kBlank);
    if (!word.empty() && !out.push(String(word))) tstd::fatal_error("Array: reserve failed");
  }
}

}  // namespace

void Config::ResetCustomVariables() {
  // Clearing first drops the names an earlier custom.cfg had added.
  customVariables.clear();
  for (const BuiltIn& b : kBuiltIns) customVariables.insert(String(b.name))->assign(b.value);
}

String Config::FetchCustomVariable(tstd::StringRef name) {
  if (const String* value = customVariables.find(name)) return *value;
  // The caller gets an empty text, the same as for a variable set to nothing; only the log tells
  // the two apart.
  tstd::logger().error("Trying to fetch unknown custom variable: %s", String(name).c_str());
  return String();
}

void Config::ParseBlockedCommands() {
  blockedClientCommands.clear();
  const String* value = customVariables.find(tstd::StringRef("BlockedClientCommands"));
  if (value == nullptr) return;
  // Commas split first and blanks second, so "lastinv, drop say" gives three commands.
  tstd::Array<String> parts = value->view().split(",");
  for (const String& part : parts) AppendWords(part.view(), " ", blockedClientCommands);
}

void Config::ParseClanTags() {
  clanTags.clear();
  const String* value = customVariables.find(tstd::StringRef("ClanTags"));
  if (value == nullptr) return;
  tstd::Array<String> words;
  AppendWords(value->view(), " ", words);
  // Words are taken two by two and an odd last word is dropped: "a b c" gives the one pair a, b.
  // Writing i + 1 on the left also keeps an empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < words.length(); i += 2)
    if (!clanTags.push(ClanTagPair{words[i], words[i + 1]})) tstd::fatal_error("Array: reserve failed");
}

void Config::LoadCustom() {
  String contents;
  ConfigOpenResult result = OpenConfig("custom", "Custom config file not found. Loading defaults.", contents, false);
  if (result == ConfigOpenResult::Unchanged) return;
  // Runs before the failure check, so a file that cannot be opened leaves the built-ins in force.
  ResetCustomVariables();
  // Fills the list from the built-ins now, since a file that fails to parse returns before the
  // second call.
  ParseBlockedCommands();
  if (result == ConfigOpenResult::Failed) {
    ParseClanTags();
    return;
  }
  tstd::ConfDocument document;
  if (!document.load(contents.view(), "")) {
    tstd::logger().error("custom.%s: %s", "cfg", document.error().c_str());
    return;
  }
  for (const tstd::ConfNode* entry : document.root().children) {
    if (entry->block) {
      // Blocks only group entries: their content goes into the same flat map, and a block inside a
      // block is left out by StoreCustom.
      for (const tstd::ConfNode* inner : entry->children) StoreCustom(customVariables, *inner);
    } else {
      StoreCustom(customVariables, *entry);
    }
  }
  ParseBlockedCommands();
  ParseClanTags();
  // Reached only once the whole document has parsed and been stored.
  RememberFile("custom", contents.view());
}

}  // namespace bot
