// The configuration object and the loaders still in their least form: names, chat, weapons, game definitions.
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
  ResetCustomVariables();
  ParseBlockedCommands();
}

void Config::LoadNames() {}
void Config::LoadChat() {}
void Config::LoadChatter() {}
void Config::LoadLogos() {}
void Config::LoadAvatars() {}
void Config::LoadDifficulty() {}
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

int32_t Config::GetWeaponType(int32_t id) const {
  for (size_t i = 0; i < weapons.length(); ++i)
    if (weapons[i].id == id) return weapons[i].weapon_class;
  return 0;
}

}  // namespace bot
