// Game: the engine-binding singleton (game flags, cached engine answers, game library, small engine operations).
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "engine/game_flags.h"
#include "engine/names.h"
#include "engine/sfds_api.h"
#include "support/array.h"
#include "support/detour.h"
#include "support/lambda.h"
#include "support/string.h"
#include "support/timers.h"
#include "support/vector.h"

namespace bot {

inline constexpr const char* kProductName = "Trevin";
inline constexpr const char* kProductVersion = "4.8.1";

// A loaded module and whether the plug-in releases it when it goes.
struct GameLibrary {
  void* handle = nullptr;  // the system loader's handle; null when none
  bool owned = true;       // the handle is released only when set
};

// A timer of the frame driver.
struct FrameTimer {
  float interval = 0.0f;
  float next = -1.0f;  // -1: due at once
};

// The parameters of one HUD text.
struct HudTextParams {
  float x = -1.0f;                   // fraction of the screen width; -1 centres
  float y = -1.0f;                   // fraction of the screen height; -1 centres
  int32_t effect = 0;                // 2 is the one that uses the effect time
  uint8_t color1[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint8_t color2[4] = {0, 0, 0, 0};
  float fade_in = 0.0f;  // seconds
  float fade_out = 0.0f;
  float hold = 0.0f;
  float effect_time = 0.0f;
  uint8_t channel = 0;
};

// What Game::FindNearestClient looks for.
struct NearestClientQuery {
  Edict* entity = nullptr;  // the one searching
  float radius = 0.0f;
  bool same_team = false;
  bool alive_only = false;
  bool skip_undrawn = false;
  bool skip_weapon_bits = false;
};

// What the entity search callable answers.
enum class EntitySearchResult : int { Continue = 0, Stop = 1 };

class Game {
 public:
  static Game& instance();

  bool IsDedicatedServer();
  bool IsDeveloperMode();
  const String& GameFolderName();
  const char* MapName() const;
  tstd::Vec3D GetEntityOrigin(const Edict* entity) const;
  int GetPlayerTeam(const Edict* entity) const;
  void SearchEntities(const tstd::Vec3D& origin, float radius,
                      const tstd::Lambda<EntitySearchResult(Edict*)>& callable);
  // Entity number of an edict relative to the world edict; -1 without one.
  int EntityIndex(const Edict* entity) const;

  // Entity tests. "Valid": the entity table is known, the entity is not null, not the world and not free.
  bool IsValidEntity(const Edict* entity) const;
  bool IsAlive(const Edict* entity) const;
  bool IsValidPlayer(const Edict* entity) const;
  bool IsFakeClient(const Edict* entity) const;
  bool IsBombEntity(const Edict* entity) const;
  bool IsMonster(const Edict* entity) const;
  bool IsItem(const Edict* entity) const;
  bool IsPlayerVip(const Edict* entity) const;
  bool IsDoor(const Edict* entity) const;
  bool IsHostage(const Edict* entity) const;
  // The entity's class name; "" for none.
  const char* ClassName(const Edict* entity) const;
  const char* NetName(const Edict* entity) const;
  // Entities of a class in the engine's order, skipping clients.
  void SearchEntitiesByClass(const char* classname, const tstd::Lambda<EntitySearchResult(Edict*)>& callable);
  // Gives every spawn point its player model, for the editor's display of them.
  void SetPlayerStartDrawModels();
  // The engine's line and hull traces behind the trace memo; flags are TraceFlag bits.
  void TraceLine(const tstd::Vec3D& start, const tstd::Vec3D& end, int flags, Edict* ignore, TraceResult& out) const;
  void TraceHull(const tstd::Vec3D& start, const tstd::Vec3D& end, int flags, int hull, Edict* ignore,
                 TraceResult& out) const;
  // An unobstructed line from the entity's eyes to the point.
  bool CanSeePoint(const Edict* from, const tstd::Vec3D& point) const;
  // The nearest bot the query accepts, within its radius and never beyond 4096 units; null for none.
  Edict* FindNearestClient(const NearestClientQuery& query) const;
  // The game library's client-kill entry.
  void KillPlayer(Edict* client);
  // Runs command_text (command_length bytes) as the fake client's command line: each ";"-separated command goes
  // to the game's client-command entry while the argument queries answer from the fields below.
  void ExecuteBotCommand(Edict* client);
  // The line copied into command_text (cut to 2047 bytes, never formatted), then run as above.
  void ExecuteBotCommand(Edict* client, const char* line);
  // One command whose whole text is its single argument, never split at ";" nor trimmed (say and say_team).
  void ExecuteBotCommandWithText(Edict* client, const char* name, const char* text);

  // Game library (stand-alone forwarding and probing).
  void BuildLibraryCandidates(tstd::Array<String>& out) const;
  bool LoadGameLibrary();
  bool CallPlayerFactory(Edict* entity);
  // An export of the real library; null without one.
  void* GameExport(const char* name) const;

  bool ProbeReSfds();
  // Forgets the cached engine answers (the engine went away).
  void ForgetEngineAnswers() {
    resfds_ = ReSfdsProbe();
    dedicated_ = -1;
    developer_missing_ = 0;
    missing_variables_.clear();
  }
  bool DropClientBySlot(int slot, const char* reason);

  // The certificate bundle below a data folder: conf/extra/cacert.pem.
  static String GetCaBundlePath(const String& folder);

  // Text output. The server console takes pieces of at most 175 bytes, a
  // client 125, never cut inside a UTF-8 sequence.
  void ServerPrint(tstd::StringRef text) const;
  // To one human client: its console when the flag is set, else the centre of its screen.
  void ClientPrint(bool console, Edict* entity, tstd::StringRef text) const;
  // A translated, formatted line on the server console.
  void ServerPrintTranslated(const char* format, int32_t value) const;
  void ServerPrintLine(const char* text) const;
  void ShowHudText(Edict* entity, const HudTextParams& params, tstd::StringRef text) const;
  // One temporary-entity beam to that player only (sprite 0 the laser beam, 1 the arrow; life in tenths of a second).
  void DrawBeam(Edict* client, const tstd::Vec3D& start, const tstd::Vec3D& end, int32_t width, int32_t red,
                int32_t green, int32_t blue, int32_t brightness, int32_t speed, int32_t life, int32_t sprite) const;
  // A server command with one text argument, at most 2047 bytes with its line end.
  void ServerCommand(const char* format, const char* text) const;

  // Engine variables looked up by name; a name that was not found is not
  // asked again.
  EngineVariableRecord* FindEngineVariable(const char* name);

  GameFlags flags;         // see GameFlag
  uint32_t map_flags = 0;  // features of the current map

  int32_t sprite_indices[2] = {0, 0};  // laser beam, arrow
  int32_t spawn_counts[2] = {0, 0};    // deathmatch spawns; start + VIP spawns
  char command_text[2048] = {};        // a bot's command line to execute
  char arguments_buffer[2048] = {};    // the text after the command word
  tstd::StringRef command_arguments[80];
  tstd::StringRef arguments_text;
  int64_t command_length = 0;
  int64_t argument_count = 0;  // non-zero exactly while a bot command runs
  Edict* world = nullptr;      // "worldspawn"
  Edict* host = nullptr;       // listen-server host player
  GameLibrary library;         // the real game library
  GameLibrary engine_module;   // pin of the module of the engine's first function
  bool first_spawn = false;

  // Lets go of the game library and the engine module's pin (this
  // library's unload).
  void ReleaseLibraries();

 private:
  Game();
  ~Game();
  void LoadLibrary(const String& candidate, const String& path);
  void SendConsoleText(bool console, Edict* entity, tstd::StringRef segment) const;

  int dedicated_ = -1;         // cached answer; -1 not asked yet
  int developer_missing_ = 0;  // "developer" was looked up and not found
  bool folder_cached_ = false;
  String folder_;
  // names looked up without success
  tstd::Array<String> missing_variables_;
  struct ReSfdsProbe {
    bool probed = false;
    SfdsApi* api = nullptr;
    const SfdsFunctions* functions = nullptr;
    bool found = false;
  } resfds_;
};

inline Game& game() { return Game::instance(); }

// The pure parts of the binding's start-up, for tests.
namespace startup {
// The game folder text reduced to its last word.
String BareFolderName(tstd::StringRef folder);
}  // namespace startup

}  // namespace bot
