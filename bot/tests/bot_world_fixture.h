// BotWorldTest: the unit fixture with the fake game library behind the game tables, for the roster and its bots.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "behaviour/roster.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_link.h"
#include "engine/os.h"
#include "engine/proxy_linker.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/logger.h"
#include "support/timers.h"
#include "tests/fakegame/fake_game_control.h"
#include "tests/unit_fixture.h"

namespace bot::test {

class BotWorldTest : public BindingUnitTest {
 protected:
  void SetUp() override {
    EngineProfile profile;
    profile.max_clients = max_clients_;
    profile.resfds = resfds_;
    profile.dedicated = dedicated_;
    ServerTestEngine& e = MakeEngine(profile);
    engine_ptr_ = &e;
    tstd::set_engine_time_source(&e.globals()->time);
    e.globals()->time = 100.0f;
    tstd::logger().set_print([](const char* text) {
      std::string line(text);
      line += "\n";
      game().ServerPrint(line.c_str());
    });
    for (const char* const* v = kGameVariables; *v != nullptr; v += 2) e.cvars.Define(v[0], v[1]);
    RewindVariables();
    ConVarRegistry& registry = ConVarRegistry::instance();
    registry.RegisterWithEngine(0);
    registry.RegisterWithEngine(1);
    LoadGame();
    Game& g = game();
    g.world = e.edicts.At(0);
    g.world->free = 0;
    g.world->v.classname = e.strings.Alloc("worldspawn");
    g.flags.assign(0);
    g.map_flags = 0;
    g.ForgetEngineAnswers();
    if (resfds_) {
      g.engine_module.handle = os::pin_module(e.table()->slots[0]);
      ASSERT_TRUE(g.ProbeReSfds());
    }
    ResetSingletons();
    FillBuiltinWeapons(config().weapons);
    for (int i = 0; i < 3; ++i) graph().nodes.push(Node{});
  }

  void TearDown() override {
    roster().ResetForLevel();
    ResetSingletons();
    graph().Reset();
    game().world = nullptr;
    game().library.handle = nullptr;
    game().library.owned = true;
    ProxyLinker::instance().RememberExport("player", nullptr);  // the cached factory belongs to this test
    game().ForgetEngineAnswers();
    if (resfds_ && game().engine_module.handle != nullptr) os::release_library(game().engine_module.handle);
    if (resfds_) game().engine_module.handle = nullptr;
    game_link().tables = nullptr;
    engine_ptr_->SetGameTables(nullptr, nullptr);
    tstd::set_engine_time_source(nullptr);
    RewindVariables();
    BindingUnitTest::TearDown();
    // The library stays loaded for the process: the binding caches its exports.
    library_ = nullptr;
  }

  void ResetSingletons() {
    BotRoster& r = roster();
    r.creationQueue.clear();
    r.savedProfiles.clear();
    r.hurtEntity = nullptr;
    r.chatEventCallback = nullptr;
    r.lastWinnerTeam = -1;
    for (TeamState& t : r.teams) t = TeamState{};  // the team knowledge, which a new round empties
    GameState& s = GameState::instance();
    s.bomb_planted = s.round_ended = s.bot_spawned = false;
    s.bomb_entity = nullptr;
    s.bomb_position = tstd::Vec3D();
    s.plant_time = 0.0f;
    s.grenades.clear();
    s.interesting.clear();
    s.smoke_bursts.clear();
    s.interesting_updated = s.grenades_updated = -1.0f;
    Breakables::instance().Clear();
    // A level start forgets the traces: every test lays a world of its own, at an address an earlier one may have had.
    TraceCache::instance().Clear();
    config().bot_names.clear();
    config().avatars.clear();
    ClientTable::instance().Clear();
    // The light styles as at load: none captured yet, every value the load value.
    LightStyles& styles = LightStyles::instance();
    styles.capturing = false;
    for (LightStyles::Style& style : styles.styles) style = LightStyles::Style{};
    styles.ResetValues();
    // A level's graph load starts from an empty header and author block; a graph saved in a test must not take
    // the options an earlier test's graph had.
    graph().header = StorageHeader{};
    graph().authorBlock = AuthorBlock{};
  }

  // The fake game library loaded as the engine would, its tables handed to the plug-in's own record; the
  // engine reaches the game through a relay that tells the roster of each disconnection first.
  void LoadGame() {
    std::string path = std::string(TREVIN_FAKEGAME_DIR) + "/modern/fakegame_modern.so";
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    auto give = reinterpret_cast<GiveFnptrsToDllFn>(dlsym(library_, "GiveFnptrsToDll"));
    auto entity_api = reinterpret_cast<GetEntityApiFn>(dlsym(library_, "GetEntityAPI"));
    auto new_dll = reinterpret_cast<GetNewDllFunctionsFn>(dlsym(library_, "GetNewDLLFunctions"));
    auto control = reinterpret_cast<FakeGameControlFn>(dlsym(library_, kFakeGameControlExport));
    ASSERT_TRUE(give != nullptr && entity_api != nullptr && new_dll != nullptr && control != nullptr);
    fake_ = control();
    fake_->reject_reason[0] = '\0';
    fake_->connect_calls = fake_->put_in_server_calls = fake_->client_command_calls = 0;
    fake_->client_kill_calls = fake_->touch_calls = fake_->factory_calls = 0;
    fake_->last_damage_type[0] = fake_->last_factory[0] = '\0';
    fake_->last_factory_vars = nullptr;
    give(engine_ptr_->table(), engine_ptr_->globals());
    GameLink& link = game_link();
    ASSERT_EQ(entity_api(&link.entity_api, 140), 1);
    int version = 1;
    new_dll(&link.new_dll, &version);
    link.tables = &link.own;
    game().library.handle = library_;  // the player factory is looked up here
    game().library.owned = false;
    relay_ = link.entity_api;
    relay_.set<EntitySlot::ClientDisconnect>(&RelayDisconnect);
    engine_ptr_->SetGameTables(&relay_, &link.new_dll);
  }

  static void RelayDisconnect(Edict* client) {
    roster().OnClientDisconnect(client);
    if (auto game_disconnect = game_link().entity_api.get<EntitySlot::ClientDisconnect>()) game_disconnect(client);
  }

  // Puts a client on a team as the game's team message would.
  void SetTeam(Edict* client, int team) {
    ClientTable& t = ClientTable::instance();
    t.Refresh();
    if (ClientEntry* entry = t.find(client)) {
      entry->team = team;
      entry->compare_team = team;
    }
  }

  // The scene builder: an entity of a class with a model, alive and solid enough to count as present.
  Edict* Make(const char* classname, const char* model = nullptr) {
    Edict* e = engine_ptr_->edicts.Allocate();
    e->v.classname = engine_ptr_->strings.Alloc(classname);
    if (model != nullptr) e->v.model = engine_ptr_->strings.Alloc(model);
    return e;
  }
  // A breakable the bots may shoot: solid, 100 health, takes damage, pushed.
  Edict* MakeBreakable(const char* classname = "func_breakable") {
    Edict* e = Make(classname);
    e->v.solid = 4;
    e->v.health = 100.0f;
    e->v.takedamage = 1.0f;
    e->v.movetype = kMovePush;
    return e;
  }

  // A bot made through the roster, on its team, alive.
  Bot* AddBot(const char* name, int team = 0, int difficulty = 3, int personality = 0) {
    if (roster().CreateBot(name, difficulty, personality, -1, 0, true) != kCreated) return nullptr;
    Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
    SetTeam(b->entity, team);
    b->entity->v.health = 100.0f;
    b->entity->v.takedamage = 2.0f;
    b->alive = true;
    return b;
  }
  // The value of a custom setting, as the custom file would give it.
  static void SetCustom(const char* name, const char* value) {
    if (String* v = config().customVariables.find(tstd::StringRef(name))) v->assign(value);
  }
  // The last field of each logged call of an entry.
  std::vector<std::string> LastFields(const char* entry) {
    std::vector<std::string> out;
    for (const std::string& a : engine_ptr_->log.Args(entry)) out.push_back(a.substr(a.rfind(", ") + 2));
    return out;
  }

  void Advance(float seconds) { engine_ptr_->globals()->time += seconds; }
  ServerTestEngine& E() { return *engine_ptr_; }

  static constexpr const char* kGameVariables[] = {"mp_freezetime", "3", "mp_roundtime",       "2", "mp_c4timer", "35",
                                                   "mp_limitteams", "2", "mp_autoteambalance", "1", nullptr};

  int max_clients_ = 32;
  bool resfds_ = false;    // the engine offers the dedicated-server interface
  bool dedicated_ = true;  // false: a listen server
  ServerTestEngine* engine_ptr_ = nullptr;
  void* library_ = nullptr;
  FakeGameControl* fake_ = nullptr;
  EntityApiFunctions relay_{};
};

}  // namespace bot::test
