// ServerTestEngine: the engine module of the server test world. It serves the engine table to the
// plug-in and the game library, records every call, answers scripted values and traps every slot
// it does not serve.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "engine/engine_api.h"
#include "engine/gamedll_api.h"
#include "engine/sfds_api.h"
#include "tests/testengine/box_world.h"
#include "tests/testengine/brush_movers.h"
#include "tests/testengine/call_log.h"
#include "tests/testengine/message_recorder.h"
#include "tests/testengine/mover.h"

#define BOT_TEST_EXPORT __attribute__((visibility("default")))

namespace bot::test {

// Which engine the test engine plays.
enum class EngineKind { Plain, Fornax3D, NG, Both };

struct EngineProfile {
  EngineKind kind = EngineKind::Plain;
  bool dedicated = true;             // false: listen server with a loopback host
  std::string game_dir = "dunmark";  // the text GetGameDir answers
  int max_clients = 32;
  bool resfds = false;  // CreateInterface offers the dedicated-server interface
  int resfds_minor = 15;
  bool unusable_add_command = false;  // the add-command slot points at memory no one may read
};

// The engine's edicts: world, clients 1 to max_clients, then other entities.
class BOT_TEST_EXPORT EdictPool {
 public:
  static constexpr int kCapacity = 512;
  void Reset(int max_clients);
  Edict* At(int index);
  int IndexOf(const Edict* e) const;
  Edict* Allocate();  // first free slot above the clients
  void Free(Edict* e);
  Edict* base() { return edicts_.data(); }
  int count() const { return count_; }  // slots in use so far (high-water mark)

 private:
  std::vector<Edict> edicts_ = std::vector<Edict>(kCapacity);
  int max_clients_ = 32;
  int count_ = 1;
};

// The string pool that EngineString offsets count into.
class BOT_TEST_EXPORT StringPool {
 public:
  StringPool();
  EngineString Alloc(const char* text);
  const char* At(EngineString offset) const { return base_ + offset; }
  const char* base() const { return base_; }

 private:
  static constexpr size_t kSize = 1 << 20;
  std::unique_ptr<char[]> storage_;
  char* base_;
  size_t used_ = 1;  // offset 0 is the empty text
};

// Engine console variables.
class BOT_TEST_EXPORT CvarStore {
 public:
  // A variable of the engine itself (name, text).
  void Define(const std::string& name, const std::string& text);
  EngineVariableRecord* Find(const char* name);
  void Register(EngineVariableRecord* record);
  void SetText(EngineVariableRecord* record, const char* text);
  std::vector<std::string> RegisteredNames() const;
  // One registration as the engine received it.
  struct Registration {
    std::string name;
    std::string text;
    int32_t flags = 0;
    void* link = nullptr;
    std::string description;
    EngineVariableRecord* address = nullptr;  // the record the engine keeps
  };
  const std::vector<Registration>& Registrations() const { return registrations_; }

 private:
  struct Owned {
    std::string name;
    std::string text;
    EngineVariableRecord record{};
  };
  std::map<std::string, EngineVariableRecord*> by_name_;
  std::vector<std::unique_ptr<Owned>> owned_;
  std::map<EngineVariableRecord*, std::unique_ptr<std::string>> texts_;
  std::vector<Registration> registrations_;  // by a library, in order
};

// Registered server commands and the queue of console lines.
class BOT_TEST_EXPORT ServerCommands {
 public:
  void Add(const char* name, void (*handler)());
  bool Has(const std::string& name) const { return handlers_.count(name) != 0; }
  void Queue(const char* line) { queue_.push_back(line != nullptr ? line : ""); }
  // Runs every queued line; each frame and at ServerExecute.
  void RunQueue();
  // Runs one console line now.
  void Execute(const std::string& line);
  const std::vector<std::string>& Arguments() const { return arguments_; }
  // The words the engine answers for the current command, as Execute splits them.
  void SetArguments(const std::string& line);
  void ClearArguments() {
    arguments_.clear();
    arguments_text_.clear();
  }
  static std::vector<std::string> Words(const std::string& line);
  const std::string& ArgumentsText() const { return arguments_text_; }
  std::vector<std::string> executed;       // every line run, in order
  std::vector<std::string> binds;          // the "bind" lines, whole
  std::vector<std::string> missing_execs;  // "exec" paths with no file below the game folder

 private:
  int exec_depth_ = 0;
  std::map<std::string, void (*)()> handlers_;
  std::vector<std::string> queue_;
  std::vector<std::string> arguments_;
  std::string arguments_text_;
};

class BOT_TEST_EXPORT ServerTestEngine {
 public:
  explicit ServerTestEngine(EngineProfile profile = {});
  ~ServerTestEngine();
  ServerTestEngine(const ServerTestEngine&) = delete;
  ServerTestEngine& operator=(const ServerTestEngine&) = delete;

  static ServerTestEngine* current();

  EngineFunctions* table() { return &table_; }
  EngineGlobals* globals() { return &globals_; }
  const EngineProfile& profile() const { return profile_; }

  // The game library's entity functions the engine drives (the host's
  // relay in host mode).
  void SetGameTables(EntityApiFunctions* entity_api, NewDllFunctions* new_dll);
  EntityApiFunctions* game_entity_api() { return game_entity_api_; }

  // Fake clients and info buffers.
  Edict* CreateFakeClient(const char* name);
  Edict* ConnectHuman(const char* name, const char* address);
  void DropClient(Edict* client);
  // A command line sent by a client: the engine's arguments are its words while the game's entry runs.
  void ClientCommand(Edict* client, const std::string& line);
  // A client's user information changes: the key is set in its buffer and the game is told.
  void SetUserInfo(Edict* client, const std::string& key, const std::string& value);
  // A client's console command: the argument queries answer its words while the game's (or the given table's)
  // client-command entry runs.
  void RunClientCommand(Edict* client, const std::string& line, const EntityApiFunctions* table = nullptr);
  std::string& InfoBuffer(int client) { return info_buffers[client]; }

  // Calls of slots the engine does not serve: counted, recorded and reported.
  int trap_count() const { return trap_count_; }
  std::vector<int> trapped_slots() const { return trapped_; }
  void OnTrap(std::function<void(int)> handler) { on_trap_ = std::move(handler); }
  void Trap(int slot);

  CallLog log;
  EdictPool edicts;
  StringPool strings;
  CvarStore cvars;
  ServerCommands commands;
  MessageRecorder messages;
  BoxWorld world;
  Mover mover;               // moves clients on run-player-command while enabled
  BrushMovers brushes;       // the map's doors, buttons, plats and trains, stepped by the test's frames
  std::map<int, int> pings;  // GetPlayerStats answers by entity index; 0 for others
  // Leaf sets: the fat visible and audible sets (null while empty) and what the visibility check answers.
  std::vector<uint8_t> visible_set, audible_set;
  int visibility_answer = 0;
  float last_set_origin[3] = {0, 0, 0};  // the point the last set was asked for
  // GetModelPtr answers by entity index (headers from StudioHeaderBuilder); none for others.
  std::map<int, std::vector<uint8_t>> models;
  // GetBonePosition answers by entity index and bone; zero for others.
  std::map<std::pair<int, int>, std::array<float, 3>> bones;
  std::map<std::string, int> decals;  // EngineDecalIndex answers by decal name; 0 for others (the map's decal list)
  std::map<int, std::string> info_buffers;                   // per client slot: "\\key\\value" pairs
  std::map<std::string, std::vector<uint8_t>> loaded_files;  // EngineLoadFile answers kept until EngineFreeFile
  // EngineLoadFile reads "<game_dir>/<path>" below the working folder, as the engine's file system does;
  // every answer given and taken back is counted.
  int files_loaded = 0;
  int files_freed = 0;

  // The dedicated-server interface of CreateInterface.
  SfdsApi sfds{};
  SfdsServer sfds_server{};
  SfdsFunctions sfds_functions{};
  std::vector<std::string> dropped_by_sfds;

 private:
  void BuildTable();
  EngineProfile profile_;
  EngineFunctions table_{};
  EngineGlobals globals_{};
  EntityApiFunctions* game_entity_api_ = nullptr;
  NewDllFunctions* game_new_dll_ = nullptr;
  int trap_count_ = 0;
  std::vector<int> trapped_;
  std::function<void(int)> on_trap_;
  void* unusable_page_ = nullptr;
};

}  // namespace bot::test

// The engine module's interface factory.
extern "C" BOT_TEST_EXPORT void* CreateInterface(const char* name, int* return_code);
