// Config: the bot's configuration tables and the loaders of its files.
#pragma once

#include <cstdint>

#include "console/weapon_type.h"
#include "engine/names.h"
#include "support/array.h"
#include "support/conf.h"
#include "support/file.h"
#include "support/hash_map.h"
#include "support/string.h"

namespace bot {

struct EngineVariableRecord;

// One weapon of the configured weapon table.
struct WeaponInfo {
  int32_t id = 0;  // engine weapon id
  // Views of terminated texts: the built-in constants, or values of the kept game definitions.
  tstd::StringRef name;  // class name, e.g. "weapon_ak47"
  tstd::StringRef model;
  tstd::StringRef alias;  // buy alias
  tstd::StringRef display_name;
  int32_t price = 0;
  int32_t min_primary_ammo = 0;
  int32_t team_standard = -1;  // buy team: -1 nobody, 0 terrorists, 1 counter-terrorists, 2 both
  int32_t team_as = -1;        // the same on assassination maps
  int32_t buy_group = 0;
  int32_t menu_item = 0;        // buy-menu number
  int32_t menu_item_team1 = 0;  // the terrorists' menu number
  int32_t menu_item_team2 = 0;  // the counter-terrorists' one
  int32_t penetration = 0;
  int32_t clip = 0;
  int32_t weapon_class = 0;  // a WeaponType
  bool automatic = false;    // the trigger may be held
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
struct DifficultyTweaks {
  float reactionMin = 0.0f;  // seconds
  float reactionMax = 0.0f;
  int32_t headshotChance = 0;  // percent
  int32_t seenThruWallChance = 0;
  int32_t heardThruWallChance = 0;
  int32_t maxRecoil = 0;
  float aimError[3] = {0.0f, 0.0f, 0.0f};  // x, y, z
};

// The chat line groups, by the value that indexes them.
enum class ChatGroup : int32_t { Killed, DeadChat, BombPlant, TeamAttack, TeamKill, Welcome, Unknown, Assist };
inline constexpr int32_t kChatGroups = 8;

// Keywords of human chat and the lines that answer them.
struct ChatReplyGroup {
  ChatReplyGroup() = default;
  ChatReplyGroup(const tstd::Array<String>& keys, const tstd::Array<String>& lines);
  tstd::Array<String> keywords;  // lower case
  tstd::Array<String> replies;
  tstd::HashMap<uint32_t, bool> usedReplies;  // hashes of replies said; the chat behaviour keeps it
};

// One playable chatter sound.
struct ChatterSound {
  String name;  // as written, without folder and extension
  float repeatDelay = 0.0f;
  float duration = 0.0f;  // seconds, above 0
};
inline constexpr int32_t kChatterEvents = 90;

// A chatter event name of chatter.cfg, its event id and how long a bot waits before it says it again.
struct ChatterEvent {
  const char* name;
  int32_t id;
  float repeatDelay;  // seconds
};
extern const ChatterEvent kChatterEventTable[76];

// One line of the game's sound/materials.txt.
struct TextureMaterial {
  char type = 0;  // upper-case ASCII letter
  String name;
};

// Appends the entries of a materials text, in file order.
void ParseTextureMaterials(tstd::StringRef text, tstd::Array<TextureMaterial>& out);

// A file the configuration read and parsed, so an unchanged copy is skipped next time.
struct LoadedConfigFile {
  String name;        // "custom", "lang", ...
  uint32_t hash = 0;  // FNV-1a of every byte
  uint64_t size = 0;  // bytes
};

enum class ConfigOpenResult : int32_t { Failed = 0, Unchanged = 1, Loaded = 2 };

// Opening and closing texts of a clan tag in a player's name.
struct ClanTagPair {
  String open;
  String close;
};

// The key of a translatable text: FNV-1a over its ASCII letters and digits only, 0 without any.
using TranslationKey = uint32_t;
TranslationKey MakeTranslationKey(tstd::StringRef text);

// One translation of the language file.
struct TranslationEntry {
  String text;         // the translated text
  int8_t checked = 0;  // 0 not yet compared with a program text, 1 usable, -1 refused (its conversions differ)
  const char* checkedWith = nullptr;  // the program text of that verdict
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

  // ---- file access ----
  bool CheckVersionHeader(tstd::StringRef name, tstd::StringRef contents);
  bool OpenConfigFile(tstd::StringRef name, tstd::StringRef failure, tstd::MemFile& file, bool language_dependent);
  ConfigOpenResult OpenConfig(tstd::StringRef name, tstd::StringRef failure, String& contents, bool language_dependent);
  void RememberFile(tstd::StringRef name, tstd::StringRef contents);
  void ForgetFile(tstd::StringRef name);
  // A language code that may become part of a file name: [A-Za-z0-9_-]{1,16}.
  static bool IsUsableLanguage(tstd::StringRef language);

  // ---- main configuration ----
  // Makes a value the configured one of a variable the plug-in owns; others are left alone.
  void ApplyVariable(EngineVariableRecord* variable, tstd::StringRef value);

  // ---- custom variables ----
  // The value of a custom variable (a copy); "" and an error line for an unknown name.
  String FetchCustomVariable(tstd::StringRef name);
  void ResetCustomVariables();
  void ParseBlockedCommands();
  void ParseClanTags();

  // ---- translation ----
  // The translation of a message for the configured language, else the text itself.
  const char* Translate(const char* text);
  static String RelayoutTranslation(tstd::StringRef source, tstd::StringRef translated);
  static String TranslationBlockName(tstd::StringRef text, TranslationKey key);
  // Appends the collected texts to the language file: the count written, 0 for none, -1 on failure.
  int32_t WriteMissingTranslations();
  // The same with the file's paths given: relative for the file callbacks, and the one written.
  int32_t WriteMissingTranslationsAt(const String& relative, const String& path);
  // Replaces the translation table by a language file's texts; false (logged, table kept) on a syntax error.
  bool ParseLanguage(tstd::StringRef contents);
  // The lines of a main configuration: commands at GameInit, assignments at a level start.
  void RunMainConfigLines(tstd::StringRef text, bool game_init);

  // ---- game definitions and weapons ----
  // The first record with the id, else the first record (fatal on an empty table).
  WeaponInfo& FindWeaponInfo(int32_t id);
  void LoadWeaponDefinitions(const tstd::ConfNode* node);
  void LoadHearableSounds(const tstd::ConfNode* node);
  int32_t ParseNoiseFlags(tstd::StringRef text);
  void LoadPreferenceList(const tstd::ConfNode& preferences, const char* list, tstd::Array<int32_t>& target);
  // The Type of the first record with the id; 0 when none has it.
  int32_t GetWeaponType(int32_t id) const;
  // The built-in weapon rules of the weapon configuration.
  void ResetWeaponRules();

  // ---- difficulty ----
  // Every level back to its built-in tuning.
  void ResetDifficulty();
  // The tuning of a level, kept within 0 to 4; the address stays valid for the life of Config.
  DifficultyTweaks* Tweaks(int32_t level);

  // ---- chat ----
  // The next line of a group: every line once, in random order, before any repeats; empty for an empty group.
  tstd::StringRef PickRandomLine(int32_t group);
  // A name of the game being played; empty for a game of none of the known kinds.
  tstd::StringRef GameTitle();
  void BuildKeywordIndex();
  // A reply to a lower-cased line: by keyword hash, then by substring; false for none.
  bool FindKeywordReply(tstd::StringRef text, String& out);

  tstd::Array<LoadedConfigFile> loadedFiles;  // parsed files, in the order of first load
  tstd::Array<WeaponInfo> weapons;            // room for 64
  WeaponProperties weapon_properties[32];     // by weapon id, from the game's weapon list
  tstd::Array<BotName> bot_names;
  tstd::Array<ClanTagPair> clanTags;
  tstd::Array<String> avatars;
  tstd::Array<int32_t> logos;  // decal indexes of the current map, each above 0
  tstd::HashMap<TranslationKey, TranslationEntry> translations;
  tstd::HashMap<TranslationKey, String> missingTranslations;  // English texts met without a translation
  // By level 0 to 4: a fixed table, so the addresses bots keep never move.
  DifficultyTweaks difficulty[5];
  tstd::HashMap<String, String> customVariables;  // the 21 built-ins, then conf/custom.cfg
  // Command words a bot may not send as its own client command (compared without ASCII case).
  tstd::Array<String> blockedClientCommands;
  tstd::Array<TextureMaterial> materials;  // sound/materials.txt, read once per process
  // Money amounts of the weapon configuration's economy keys; the first is the poor bot's limit.
  tstd::Array<int32_t> economyLimits;   // the weapon configuration's economy keys; the first is the poor bot's limit
  tstd::Array<int32_t> grenadeChances;  // percent: HE, flashbang, smoke
  // Weapon indexes, least preferred first: position 25 holds the favourite.
  tstd::Array<int32_t> weaponPrefsNormal;
  tstd::Array<int32_t> weaponPrefsRusher;
  tstd::Array<int32_t> weaponPrefsCareful;
  struct FireDelay {
    float pistolBase = 0.0f;
    float otherBase = 0.0f;
    float deagleExtra = 0.0f;
    float pistolMin[6] = {};
    float pistolMax[6] = {};
    float otherMin[6] = {};
    float otherMax[6] = {};
  } fireDelay;
  tstd::ConfNode gamedefRoot;  // the texts of weapon records point into it

  // Chat: lines by ChatGroup, their deal-out orders and positions.
  tstd::Array<String> chatLines[kChatGroups];
  tstd::Array<uint64_t> chatOrder[kChatGroups];
  uint64_t chatPosition[kChatGroups] = {};
  tstd::Array<String> halvornNames;  // "HV"
  tstd::Array<String> dunmarkNames;  // "DK"
  tstd::Array<ChatReplyGroup> replyGroups;
  tstd::HashMap<uint32_t, tstd::Array<uint64_t>> chatKeywordIndex;  // FNV-1a of a keyword to reply groups

  // Chatter sounds by event id.
  tstd::Array<ChatterSound> chatter[kChatterEvents];
  bool materialsLoaded = false;

 private:
  Config();
  void QueueMainConfigSave();
  void BindMenuKey();
  bool log_setting_read_ = false;  // DisableLogFile is read once per process
  bool log_disabled_ = false;      // its answer
  bool network_started_ = false;   // the first main load started the HTTP client
  bool bad_key_reported_ = false;  // an unusable menu key is logged once
  bool bad_language_reported_ = false;
};

inline Config& config() { return Config::instance(); }

}  // namespace bot
