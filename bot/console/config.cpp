// The configuration stand-in: built-in custom settings, conf/custom.cfg and the weapon table.
#include "console/config.h"

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/utility.h"
#include "graph/data_store.h"
#include "support/conf.h"
#include "support/file.h"
#include "support/http_client.h"
#include "support/logger.h"

namespace bot {

Config& Config::instance() {
  static Config config;
  return config;
}

Config::Config() {
  weapons.reserve(64);
  // Built-in custom settings; the connectivity check stays off unless a
  // file names an endpoint.
  SetCustom("DisableLogFile", "no");
  SetCustom("CheckConnectivityHost", "");
  SetCustom("DKDMDetectCvar", "dkdm_version");
  SetCustom("ZMDetectCvar", "zp_delay");
  SetCustom("ZMDelayCvar", "zp_delay");
  SetCustom("EnableFakeBotFeatures", "no");
  SetCustom("UnlockThinkFPS", "no");
  SetCustom("DisableSpawnControl", "no");
  SetCustom("CustomDKDMSpawnPoint", "");
  SetCustom("C4ModelName", "c4.mdl");
  SetCustom("ModeWallClassname", "test_effect");
}

void Config::SetCustom(const char* name, const char* value) {
  for (size_t i = 0; i < custom.length(); ++i) {
    if (custom[i].name.equals(name)) {
      custom[i].value.assign(value);
      return;
    }
  }
  custom.push(CustomSetting{String(name), String(value)});
}

void Config::LoadCustom() {
  String path(DataStore::instance().GetDataFolder());
  path.append("/conf/custom.cfg");
  custom_loaded_ = true;
  tstd::File file(path, "rb");
  if (!file.is_open()) return;
  String line;
  while (file.read_line(line)) {
    StringRef text = line.view().trim(" \t\r\n");
    if (text.empty() || text[0] == '#' || text.starts_with("//")) continue;
    size_t eq = text.find('=');
    if (eq == static_cast<size_t>(-1)) continue;
    String name(StringRef(text.data, eq).trim(" \t"));
    String value(StringRef(text.data + eq + 1, text.length - eq - 1).trim(" \t\""));
    if (!name.empty()) SetCustom(name.c_str(), value.c_str());
  }
}

void Config::LoadMainConfig(bool game_init) {
  if (!custom_loaded_) LoadCustom();
  if (!log_setting_read_) {
    log_setting_read_ = true;
    String value = FetchCustomVariable("DisableLogFile");
    if (value.view().starts_with("yes")) {
      tstd::logger().set_enabled(false);
      game().ServerPrint("Bot logging is disabled.\n");
    } else {
      tstd::logger().set_enabled(true);
    }
  }
  if (game_init && !network_started_) {
    network_started_ = true;
    tstd::http_client().startup(FetchCustomVariable("CheckConnectivityHost"),
                                "Bot is unable to check network availability. Networking features are disabled.");
  }
}

void Config::LoadNames() {}
void Config::LoadChat() {}
void Config::LoadChatter() {}
void Config::LoadLanguage() {}
void Config::LoadLogos() {}
void Config::LoadAvatars() {}
void Config::LoadDifficulty() {}
void Config::ExecMapConfig() {}
void Config::LoadGameDefinitions() {
  // At its least: only the "Sentences" section of conf/gamedef.cfg is taken.
  String path(DataStore::instance().GetDataFolder());
  path.append("/conf/gamedef.cfg");
  tstd::File file(path, "rb");
  if (!file.is_open()) return;
  String text;
  String line;
  while (file.read_line(line)) text.append(line);
  tstd::ConfDocument document;
  if (!document.load(text, "gamedef.cfg")) {
    tstd::logger().error("gamedef.%s: %s", "cfg", document.error().c_str());
    return;
  }
  const tstd::ConfNode* sentences = document.root().child("Sentences");
  Utility::LoadSentences(sentences != nullptr ? &sentences->children : nullptr);
}
void Config::LoadWeapons() {}

String Config::FetchCustomVariable(const char* name) {
  for (size_t i = 0; i < custom.length(); ++i)
    if (custom[i].name.equals(name)) return custom[i].value;
  tstd::logger().error("Trying to fetch unknown custom variable: %s", name);
  return String();
}

int32_t Config::GetWeaponType(int32_t id) const {
  for (size_t i = 0; i < weapons.length(); ++i)
    if (weapons[i].id == id) return weapons[i].weapon_class;
  return 0;
}

}  // namespace bot
