// Config: the bot's configuration tables and the loaders of its files.
#pragma once

#include <cstdint>

#include "engine/names.h"
#include "support/array.h"
#include "support/string.h"

namespace bot {

// One weapon of the configured weapon table.
struct WeaponInfo {
  int32_t id = 0;  // engine weapon id
  String name;     // class name, e.g. "weapon_ak47"
  String model;
  String alias;  // buy alias
  String display_name;
  int32_t price = 0;
  int32_t u1 = 0, u2 = 0, u3 = 0;  // read by buying and the weapon configuration
  int32_t buy_group = 0;
  int32_t menu_item = 0;
  int32_t menu_item_team1 = 0;
  int32_t menu_item_team2 = 0;
  int32_t penetration = 0;
  int32_t clip = 0;
  int32_t weapon_class = 0;
  int32_t automatic = 0;
  int32_t team_standard = 2;  // buy team: -1 nobody, 0 terrorists, 1 counter-terrorists, 2 both
  int32_t team_as = 2;
};

// What the game's weapon list tells of one weapon id.
struct WeaponProperties {
  int32_t id = 0;
  String name;
  int32_t ammo_index = 0;  // primary ammunition
  int32_t ammo_max = 0;
  int32_t slot = 0;
  int32_t position = 0;  // in the slot
  int32_t flags = 0;
};

// One entry of the bot name list.
struct BotName {
  String name;
  int32_t used_by = -1;  // index of the bot using it; -1 free
};

// The tuning of one difficulty level.
struct DifficultyRecord {
  float reaction_time = 0.0f;  // seconds
  int32_t aim_error = 0;
};

// One line of the game's sound/materials.txt.
struct TextureMaterial {
  char type = 0;  // upper-case ASCII letter
  String name;
};

// Appends the entries of a materials text, in file order.
void ParseTextureMaterials(tstd::StringRef text, tstd::Array<TextureMaterial>& out);

// One custom setting of the custom configuration.
struct CustomSetting {
  String name;
  String value;
};

class Config {
 public:
  static Config& instance();

  void SetupMemoryFiles();
  void LoadMainConfig(bool game_init);
  void LoadCustom();
  void LoadNames();
  void LoadChat();
  void LoadChatter();
  void LoadLanguage();
  void LoadLogos();
  void LoadAvatars();
  void LoadDifficulty();
  void LoadTextureMaterials();
  void ExecMapConfig();
  void LoadGameDefinitions();
  void LoadWeapons();

  // The value of a custom setting; "" and an error line for an unknown name.
  String FetchCustomVariable(const char* name);
  // The translation of a message for the configured language, else the text itself.
  const char* Translate(const char* text) const { return text; }
  int32_t GetWeaponType(int32_t id) const;

  tstd::Array<WeaponInfo> weapons;         // room for 64
  tstd::Array<CustomSetting> custom;       // defaults, then conf/custom.cfg
  WeaponProperties weapon_properties[32];  // by weapon id, from the game's weapon list
  tstd::Array<BotName> bot_names;
  tstd::Array<String> avatars;
  tstd::Array<String> logos{String("logo")};  // never empty: the random pick needs one
  DifficultyRecord difficulty[5] = {{1.0f, 40}, {0.7f, 30}, {0.5f, 20}, {0.3f, 10}, {0.1f, 0}};
  // Command words a bot may not send as its own client command (compared without ASCII case).
  tstd::Array<String> blockedClientCommands;
  tstd::Array<TextureMaterial> materials;  // sound/materials.txt, read once per process
  // Money amounts of the weapon configuration's economy keys; the first is the poor bot's limit.
  tstd::Array<int32_t> economyLimits{1900, 2100, 2100, 4000, 6000, 7000, 16000, 1200, 800, 1000, 3000};
  bool materialsLoaded = false;

 private:
  Config();
  void SetCustom(const char* name, const char* value);
  bool custom_loaded_ = false;     // conf/custom.cfg was read
  bool log_setting_read_ = false;  // DisableLogFile is read once per process
  bool network_started_ = false;   // the first main load started the HTTP client
};

inline Config& config() { return Config::instance(); }

}  // namespace bot
