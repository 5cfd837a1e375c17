// The hooks' own edge cases and the frame driver's rules, on the test engine with the binding linked in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/config.h"
#include "engine/game_link.h"
#include "engine/light_sampler.h"
#include "fresh_process.h"
#include "graph/path_planner.h"
#include "server/server.h"
#include "tests/dispatch_fixture.h"
#include "tests/pool_gate.h"

namespace bot::test {
namespace {

// Checks the start-up rules with tables of values, then calls the hooks the way the engine would
// and reads the test engine's log to see which calls were passed on and which were answered or
// dropped. The later tests drive the server object directly through mode detection, worker pool
// start and stop, and level start and end. Game state, light styles, breakables and console
// variables are shared by the whole process, so tests set the values they depend on first and
// often put them back at the end.
TEST(FrameRules, SlowIntervalFollowsTheFrameTime) {
  struct Case {
    // The interval stays between 0.5 and 1: frame times 0 and 0.004 both give the lower bound,
    // 0.02 and 0.5 both give the upper one, and 0.01 falls between them at 0.75.
    float frame_time, interval;
  } cases[] = {{0.004f, 0.5f}, {0.02f, 1.0f}, {0.01f, 0.75f}, {0.0f, 0.5f}, {0.5f, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(startup::SlowInterval(c.frame_time), c.interval) << c.frame_time;
}

// A request is kept only while it is below the processor count, so 7 on 8 gives 7. One that
// reaches or passes the count falls back to a single thread instead of being cut to fit, as 8 on 8
// and 6 on 4 show. With one processor the answer is 0, meaning no pool threads, whatever was
// requested.
TEST(FrameRules, WorkerPoolSizing) {
  struct Case {
    int requested, processors, threads;
  } cases[] = {{16, 8, 1},
               {4, 8, 4},
               {8, 8, 1},
               {7, 8, 7},
               {1, 8, 1},
               {2, 8, 2},
               {4, 1, 0},
               {3, 2, 1},
               {2, 3, 2},
               {6, 4, 1},
               // -1, the default, is half the processor cores, at least one and below the processor count.
               {-1, 8, 4},
               {-1, 16, 8},
               {-1, 3, 1},
               {-1, 2, 1},
               {-1, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(startup::PoolThreads(c.requested, c.processors), c.threads) << c.requested << " on " << c.processors;
}

TEST(FrameRules, OnlyTheTwoReleasePhrasesUnlockTheFeatures) {
  EXPECT_TRUE(startup::IsReleasePhrase("harbour lights at dawn"));
  EXPECT_TRUE(startup::IsReleasePhrase("seven quiet anchors"));
  // The match is exact: a trailing space or a capital letter is enough to fail, and so is an empty
  // text.
  for (const char* other : {"", "no", "yes", "harbour lights at dawn ", "Seven quiet anchors"})
    EXPECT_FALSE(startup::IsReleasePhrase(other)) << other;
}

using Hooks = DispatchTest;

TEST_F(Hooks, CommandsAndPrintsToBotsAreDropped) {
  Bot& b = Join("Alpha");
  Edict* human = engine_->ConnectHuman("Human", "10.0.0.2");
  Edict* released = engine_->CreateFakeClient("Gone");
  // This assignment overwrites the other flags, so the dormant flag is what must mark the entity
  // as one whose commands are dropped.
  released->v.flags = kFlagDormant;  // what a released bot's entity carries
  size_t mark = engine_->log.Mark();
  auto command = hooks_.get<EngineSlot::EngineClientCommand>();
  command(b.entity, "say %s\n", "hello");
  command(released, "say %s\n", "hello");
  // The percent signs sit in the argument, not in the format. The hook has to format once and hand
  // on the finished text as data; a second formatting would try to read a value for %d that was
  // never passed.
  command(human, "echo %s\n", "100% sure %d");
  hooks_.get<EngineSlot::ClientPrintf>()(b.entity, 2, "to a bot\n");
  hooks_.get<EngineSlot::ClientPrintf>()(human, 2, "to a human\n");
  int hi = engine_->edicts.IndexOf(human);
  // A single logged entry, the human's, also proves that the commands to the joined bot and to the
  // released one never reached the engine.
  EXPECT_EQ(engine_->log.Args("EngineClientCommand", mark),
            std::vector<std::string>{std::to_string(hi) + ", \"echo 100% sure %d\n\""});
  EXPECT_EQ(engine_->log.Count("ClientPrintf", mark), 1);
}

TEST_F(Hooks, BotCommandArgumentsAnswerWhileABotCommandRuns) {
  Game& g = game();
  g.command_arguments[0] = tstd::StringRef("menuselect");
  g.command_arguments[1] = tstd::StringRef("2");
  g.arguments_text = tstd::StringRef("2");
  // A count above zero is what switches the argument hooks from the engine's answers to the stored
  // ones.
  g.argument_count = 2;
  EXPECT_EQ(hooks_.get<EngineSlot::Cmd_Argc>()(), 2);
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Argv>()(0), "menuselect");
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Argv>()(1), "2");
  // An index at or past the count, or a negative one however large, gives an empty string and not
  // null, so callers can compare the result without a check.
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Argv>()(2), "");
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Argv>()(-1), "");
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Argv>()(-2147483647), "");
  EXPECT_STREQ(hooks_.get<EngineSlot::Cmd_Args>()(), "2");
  g.argument_count = 0;
  // Otherwise the engine's own answers, its very texts.
  EngineFunctions* own = engine_->table();
  // On C strings this compares pointers, not contents, so the hook has to return the engine's own
  // buffer and not a copy of it.
  EXPECT_EQ(hooks_.get<EngineSlot::Cmd_Args>()(), own->get<EngineSlot::Cmd_Args>()());
  EXPECT_EQ(hooks_.get<EngineSlot::Cmd_Argv>()(0), own->get<EngineSlot::Cmd_Argv>()(0));
}

TEST_F(Hooks, LightStylesAreCapturedOnlyWhileEnabled) {
  LightStyles& s = LightStyles::instance();
  s.capturing = false;
  auto style = hooks_.get<EngineSlot::LightStyle>();
  style(0, "m");
  EXPECT_EQ(s.styles[0].length, 0);  // the first level after loading
  s.capturing = true;
  std::string long_pattern(70, 'a');
  // Marks index 61, the last character that is kept: 70 characters are cut to 62, and the
  // comparison below would notice a cut made one place too early.
  long_pattern[61] = 'z';
  style(1, long_pattern.c_str());
  EXPECT_EQ(s.styles[1].length, 62);
  EXPECT_EQ(std::string(s.styles[1].pattern), long_pattern.substr(0, 62));
  style(2, "abc");
  // A null pattern clears the slot, so nothing of the earlier "abc" remains.
  style(2, nullptr);
  EXPECT_EQ(s.styles[2].length, 0);
  EXPECT_STREQ(s.styles[2].pattern, "");
  // Styles -1 and 64 lie just outside the table. They must not be stored, yet they are still
  // forwarded and count among the six calls expected below.
  style(-1, "xyz");
  style(64, "xyz");
  EXPECT_EQ(engine_->log.Count("LightStyle"), 6);  // the engine gets every call
  s.capturing = false;
}

TEST_F(Hooks, LegacyGamesGetTheirOwnHooks) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  // The tables start zeroed, so a slot that is still null afterwards is one the writer left alone
  // for this kind of game.
  EngineFunctions e{};
  WriteEngineHooks(e);
  EXPECT_NE(e.get<EngineSlot::ChangeLevel>(), nullptr);
  EXPECT_NE(e.get<EngineSlot::FindEntityByString>(), nullptr);
  EXPECT_EQ(e.get<EngineSlot::LightStyle>(), nullptr);
  EXPECT_EQ(e.get<EngineSlot::GetPlayerAuthId>(), nullptr);
  EntityApiFunctions entity{};
  WriteEntityHooks(entity);
  EXPECT_EQ(entity.get<EntitySlot::CmdStart>(), nullptr);
  NewDllFunctions new_dll{};
  WriteNewDllHooks(new_dll);
  EXPECT_EQ(new_dll.get<NewDllSlot::OnFreeEntPrivateData>(), nullptr);
  // The round start is noticed through the game's parameter search.
  engine_->globals()->time = 20.0f;
  e.get<EngineSlot::FindEntityByString>()(nullptr, "classname", "info_map_parameters");
  EXPECT_FLOAT_EQ(GameState::instance().round_start, 23.0f);
  engine_->globals()->time = 30.0f;
  e.get<EngineSlot::FindEntityByString>()(nullptr, "classname", "info_player_start");
  EXPECT_FLOAT_EQ(GameState::instance().round_start, 23.0f);
  // Both searches reach the engine (beside the new round's own search for mode walls).
  int passed = 0;
  for (const std::string& a : engine_->log.Args("FindEntityByString")) passed += a.find("info_") != std::string::npos;
  EXPECT_EQ(passed, 2);
}

TEST_F(Hooks, BotsGetAFakeIdAndTheirSpeedLimit) {
  Bot& b = Join("Alpha");
  Edict* human = engine_->ConnectHuman("Human", "10.0.0.2");
  const char* id = hooks_.get<EngineSlot::GetPlayerAuthId>()(b.entity);
  ASSERT_NE(id, nullptr);
  // The bot's id is answered by the hook itself, without asking the engine. The human's request
  // below is the first to get through.
  EXPECT_EQ(engine_->log.Count("GetPlayerAuthId"), 0);
  hooks_.get<EngineSlot::GetPlayerAuthId>()(human);
  EXPECT_EQ(engine_->log.Count("GetPlayerAuthId"), 1);
  hooks_.get<EngineSlot::SetClientMaxspeed>()(b.entity, 250.0f);
  EXPECT_FLOAT_EQ(b.entity->v.maxspeed, 250.0f);
}

TEST_F(Hooks, BulletSpreadReplacesOnlyBotSeeds) {
  Bot& b = Join("Alpha");
  Edict* human = engine_->ConnectHuman("Human", "10.0.0.2");
  // Static because the function put into the table is a plain pointer made from a lambda without
  // captures, which could not reach an ordinary local.
  static unsigned seen = 0;
  game_link().entity_api.set<EntitySlot::CmdStart>(+[](const Edict*, const void*, unsigned seed) { seen = seed; });
  EntityApiFunctions entity{};
  WriteEntityHooks(entity);
  auto start = entity.get<EntitySlot::CmdStart>();
  ASSERT_NE(start, nullptr);
  // With the variable at 0 even a bot's seed passes unchanged.
  cv("enable_bullet_spread").set(0.0f);
  start(b.entity, nullptr, 7u);
  EXPECT_EQ(seen, 7u);
  cv("enable_bullet_spread").set(1.0f);
  start(human, nullptr, 7u);
  EXPECT_EQ(seen, 7u);
  bool changed = false;
  // A replacement seed could happen to be 7 again, so up to four calls are made before the test
  // decides that nothing was replaced.
  for (int i = 0; i < 4 && !changed; ++i) {
    start(b.entity, nullptr, 7u);
    changed = seen != 7u;
  }
  EXPECT_TRUE(changed);
  // The replacement has to fit the positive range of a signed 32-bit integer.
  EXPECT_LE(seen, 2147483647u);
  // The game link outlasts this test, so the slot is emptied to keep later tests from calling the
  // function above.
  game_link().entity_api.set<EntitySlot::CmdStart>(nullptr);
}

using FrameDriver = DispatchTest;

TEST_F(FrameDriver, DkdmMode3ClearsBothModesWhateverTheServerSays) {
  engine_->cvars.Define("mp_freeforall", "1");
  game().flags.assign(GameFlag::Modern | GameFlag::Metamod);
  // Mode 0 follows the server's own variable, which is 1 here, so free-for-all and deathmatch are
  // both set. That gives mode 3 something to clear.
  cv("dkdm_mode").set(0.0f);
  server().DetectGameModes();
  EXPECT_TRUE(game().flags.has(GameFlag::FreeForAll));
  EXPECT_TRUE(game().flags.has(GameFlag::Deathmatch));
  cv("dkdm_mode").set(3.0f);
  server().DetectGameModes();
  EXPECT_FALSE(game().flags.has(GameFlag::FreeForAll));
  EXPECT_FALSE(game().flags.has(GameFlag::Deathmatch));
  // Leaving mode 3 brings free-for-all back, so the clearing is not permanent.
  cv("dkdm_mode").set(2.0f);
  server().DetectGameModes();
  EXPECT_TRUE(game().flags.has(GameFlag::FreeForAll));
  cv("dkdm_mode").set(0.0f);
}

// The release phrase is read once per process, at the first dedicated frame that asks for it.
class FrameDriverFreshProcess : public FreshProcess<FrameDriver> {};

TEST_F(FrameDriverFreshProcess, PeacefulFeaturesAreRevertedOnADedicatedServer) {
  InFreshProcess([&] {
    cv("show_latency").set(2.0f);
    cv("show_avatars").set(1.0f);
    // Already at 0, so it adds no line to the console text expected below.
    cv("enable_query_hook").set(0.0f);
    size_t mark = engine_->log.Mark();
    server().EnforcePeacefulFeatures();
    EXPECT_EQ(cv("show_latency").int_value(), 0);
    EXPECT_EQ(cv("show_avatars").int_value(), 0);
    EXPECT_EQ(engine_->log.ConsoleText(mark),
              "Cvar \"tn_show_latency\" reverted to peaceful value.\n"
              "Cvar \"tn_show_avatars\" reverted to peaceful value.\n");
    // Latency 1 is peaceful already.
    cv("show_latency").set(1.0f);
    // A new mark leaves out the two earlier messages, so the empty text shows that an acceptable
    // value is neither changed nor reported.
    mark = engine_->log.Mark();
    server().EnforcePeacefulFeatures();
    EXPECT_EQ(cv("show_latency").int_value(), 1);
    EXPECT_EQ(engine_->log.ConsoleText(mark), "");
  });
}

TEST_F(FrameDriverFreshProcess, AReleasePhraseKeepsTheFeatures) {
  InFreshProcess([&] {
    // Has to be set before the first call to EnforcePeacefulFeatures, since a phrase read earlier
    // in the same process would stay in force.
    config().customVariables.find(tstd::StringRef("EnableFakeBotFeatures"))->assign("seven quiet anchors");
    cv("show_latency").set(2.0f);
    server().EnforcePeacefulFeatures();
    EXPECT_EQ(cv("show_latency").int_value(), 2);
  });
}

TEST_F(FrameDriver, WorkerPoolRulesAndALevelEndWithoutPool) {
  Server& g = server();
  // Fixes the processor count so that the pool sizes do not depend on the machine running the
  // test. Zero, set at the end, removes the override.
  g.processor_count_override = 8;
  // While this environment variable is set, no pool is created even for a valid request of 4.
  setenv("TN_SINGLE_THREADED", "1", 1);
  g.StartWorkerPool(4);
  EXPECT_EQ(g.worker_pool(), nullptr);
  unsetenv("TN_SINGLE_THREADED");
  engine_->cvars.Define("developer", "1");
  size_t mark = engine_->log.Mark();
  // Ending a level without a pool must be harmless and must not print the shutdown message.
  g.LevelEnd();
  EXPECT_EQ(engine_->log.ConsoleText(mark).find("Shutting down"), std::string::npos);
  g.StartWorkerPool(0);
  EXPECT_EQ(g.worker_pool(), nullptr);
  g.StartWorkerPool(4);
  ASSERT_NE(g.worker_pool(), nullptr);
  EXPECT_EQ(g.worker_pool()->worker_count(), 4u);
  // Starting again while a pool exists must not add workers: the count stays at 4 and does not
  // become 8.
  g.StartWorkerPool(4);
  EXPECT_EQ(g.worker_pool()->worker_count(), 4u);
  mark = engine_->log.Mark();
  g.LevelEnd();
  EXPECT_EQ(g.worker_pool(), nullptr);
  EXPECT_NE(engine_->log.ConsoleText(mark).find("Shutting down bot thread worker.\n"), std::string::npos);
  g.processor_count_override = 0;
}

TEST_F(FrameDriver, ALevelEndLeavesABusyPoolToFinishByItself) {
  Server& g = server();
  g.processor_count_override = 8;
  // Shortens the time the level end waits for the pool, so the test soon reaches the case where a
  // worker is still busy when the wait runs out.
  g.pool_stop_wait_ms = 50;
  // Taken before the pool starts, as the baseline the thread count must return to once the pool
  // has ended by itself.
  const int threads = PoolGate::ThreadCount();
  g.StartWorkerPool(2);
  ASSERT_NE(g.worker_pool(), nullptr);
  PoolGate gate;
  // Occupies a worker until Open is called, so the pool cannot finish within the 50 milliseconds.
  ASSERT_TRUE(gate.Hold(*g.worker_pool()));
  g.LevelEnd();
  EXPECT_TRUE(gate.StillHeld()) << "the level end waited for the worker";
  EXPECT_EQ(g.worker_pool(), nullptr);
  // The planner keeps its own pointer to the pool. It has to be cleared together with the
  // server's, or the planner could hand work to a pool that is shutting down.
  EXPECT_EQ(planner().pool, nullptr);
  gate.Open();
  ASSERT_TRUE(gate.WaitFinished());
  // Once its task ends the pool joins its workers by itself, and the thread that joined them ends too.
  EXPECT_TRUE(PoolGate::Until([&] { return PoolGate::ThreadCount() <= threads; }))
      << PoolGate::ThreadCount() << " of " << threads;
  g.pool_stop_wait_ms = 2000;
  g.processor_count_override = 0;
}

// Each case builds a small entity list, runs a level start and end on it and compares the flags.
// The entity classes are the same every time, so the differences come from the map name: "fy_"
// adds the fight yard flag and "ka_" the knife flag. With the ignore variable at 1 the prefix adds
// nothing, while the flags taken from the entities remain.
TEST_F(FrameDriver, LevelStartReadsTheMap) {
  struct Case {
    const char* map;
    float ignore_prefix;
    uint32_t flags;
  } cases[] = {
      {"fy_pool", 0.0f, MapBomb | MapFightYard | MapHostage | MapDoors | MapButtons | MapVip},
      {"fy_pool", 1.0f, MapBomb | MapHostage | MapDoors | MapButtons | MapVip},
      {"ka_yard", 0.0f, MapBomb | MapKnife | MapHostage | MapDoors | MapButtons | MapVip},
  };
  for (const Case& c : cases) {
    engine_->globals()->map_name = engine_->strings.Alloc(c.map);
    cv("ignore_map_prefix_game_mode").set(c.ignore_prefix);
    EdictPool& pool = engine_->edicts;
    // Clears the entities of the previous case. Entity 0 then has to be set up by hand as the
    // world, because LevelStart is expected to find it there.
    pool.Reset(32);
    Edict* world = pool.At(0);
    world->free = 0;
    world->v.classname = engine_->strings.Alloc("worldspawn");
    const char* classes[] = {"info_bomb_target",    "hostage_entity",    "func_door_rotating", "func_button_x",
                             "info_vip_safetyzone", "info_player_start", "func_breakable"};
    Edict* spawn = nullptr;
    Edict* glass = nullptr;
    for (const char* name : classes) {
      Edict* e = pool.Allocate();
      e->v.classname = engine_->strings.Alloc(name);
      if (std::strcmp(name, "info_player_start") == 0) spawn = e;
      if (std::strcmp(name, "func_breakable") == 0) glass = e;
    }
    // The glass gets its damage, health, solidity and movement values before the level starts,
    // because LevelStart is where it is taken into the breakables.
    glass->v.takedamage = 1.0f;
    glass->v.health = 100.0f;
    glass->v.solid = 4;
    glass->v.movetype = kMovePush;
    // Cleared so that the world and the flags checked below can only come from this LevelStart
    // call.
    game().world = nullptr;
    game().map_flags = 0;
    server().LevelStart(pool.base(), pool.count(), 32);
    EXPECT_EQ(game().map_flags, c.flags) << c.map << " " << c.ignore_prefix;
    EXPECT_EQ(game().world, world);
    // Spawn points are hidden at level start, through both the no-draw effect and the render mode.
    EXPECT_EQ(spawn->v.effects & kEffectNoDraw, kEffectNoDraw);
    EXPECT_EQ(spawn->v.rendermode, 4);
    EXPECT_TRUE(Breakables::instance().present);
    EXPECT_TRUE(Breakables::instance().Contains(glass));
    // A time of -1 lies before any level time, so the slow frame is due straight away.
    EXPECT_FLOAT_EQ(server().slow_frame.next, -1.0f);
    server().LevelEnd();
    EXPECT_FALSE(Breakables::instance().present);
    EXPECT_EQ(game().world, nullptr);
    // Capturing is switched on as a level ends, which makes the next level's light styles the ones
    // recorded.
    EXPECT_TRUE(LightStyles::instance().capturing);
  }
  cv("ignore_map_prefix_game_mode").set(0.0f);
}

TEST_F(FrameDriver, AnEscapeZoneOutranksHostages) {
  EdictPool& pool = engine_->edicts;
  for (const char* name : {"hostage_entity", "func_escapezone"})
    pool.Allocate()->v.classname = engine_->strings.Alloc(name);
  game().map_flags = 0;
  server().LevelStart(pool.base(), pool.count(), 32);
  // The comparison is with the whole flag value, so the hostage entity must leave no flag of its
  // own beside the escape flag.
  EXPECT_EQ(game().map_flags, static_cast<uint32_t>(MapEscape));
  server().LevelEnd();
}

}  // namespace
}  // namespace bot::test

namespace bot::test {
namespace {

using EntityHooks = DispatchTest;

TEST_F(EntityHooks, SpawnCountsSpawnPointsAndFixesRenderMode2) {
  EntityApiFunctions table{};
  WriteEntityHooks(table);
  // With this false, the first call of the spawn hook does the level's precaching. Six entities
  // are spawned below, yet only two models and three sounds may be logged.
  game().first_spawn = false;
  game().world = nullptr;
  game().spawn_counts[0] = game().spawn_counts[1] = 0;
  size_t mark = engine_->log.Mark();
  auto spawn = [&](const char* name, int rendermode = 0) {
    Edict* e = engine_->edicts.Allocate();
    // A null name leaves the class name at 0, to show that an entity without a class is accepted
    // and counted nowhere.
    e->v.classname = name != nullptr ? engine_->strings.Alloc(name) : 0;
    e->v.rendermode = rendermode;
    // Every entity starts with this flag, so the checks can tell that render mode 2 takes it away
    // and render mode 1 leaves it.
    e->v.flags = 0x02000000;
    table.get<EntitySlot::Spawn>()(e);
    return e;
  };
  spawn("info_player_deathmatch");
  spawn("info_player_start");
  spawn("info_vip_start");
  spawn(nullptr);
  Edict* glass = spawn("func_wall", 2);
  Edict* plain = spawn("func_wall", 1);
  // The deathmatch point goes into the first count; the player start and the VIP start share the
  // second, giving 1 and 2.
  EXPECT_EQ(game().spawn_counts[0], 1);
  EXPECT_EQ(game().spawn_counts[1], 2);
  // No "worldspawn" spawned: the world stays unknown.
  EXPECT_EQ(game().world, nullptr);
  EXPECT_EQ(glass->v.flags & 0x02000000, 0);
  EXPECT_EQ(plain->v.flags & 0x02000000, 0x02000000);
  // The first spawn's precaches happen once per level.
  EXPECT_EQ(engine_->log.Count("PrecacheModel", mark), 2);
  EXPECT_EQ(engine_->log.Count("PrecacheSound", mark), 3);
}

TEST_F(EntityHooks, OnlyALoopbackClientBecomesTheHost) {
  EntityApiFunctions table{};
  WriteEntityHooks(table);
  game().host = nullptr;
  char reject[128] = {};
  Edict* remote = engine_->edicts.At(2);
  table.get<EntitySlot::ClientConnect>()(remote, "Remote", "127.0.0.1:27005", reject);
  EXPECT_EQ(game().host, nullptr);
  Edict* local = engine_->edicts.At(1);
  table.get<EntitySlot::ClientConnect>()(local, "Host", "loopback", reject);
  EXPECT_EQ(game().host, local);
  game().host = nullptr;
}

TEST_F(EntityHooks, UnbreakableGlassIsExcludedAndTheWorldModelIsTaken) {
  EntityApiFunctions table{};
  WriteEntityHooks(table);
  Edict* glass = engine_->edicts.Allocate();
  glass->v.classname = engine_->strings.Alloc("func_breakable");
  // Material 6 must change nothing. Material 7 marks the glass as excluded, stored by entity index
  // and not by pointer.
  KeyValueData other{"func_breakable", "material", "6", 0};
  table.get<EntitySlot::KeyValue>()(glass, &other);
  int glass_index = game().EntityIndex(glass);
  EXPECT_FALSE(Breakables::instance().excluded.contains(glass_index));
  KeyValueData unbreakable{"func_breakable", "material", "7", 0};
  table.get<EntitySlot::KeyValue>()(glass, &unbreakable);
  EXPECT_TRUE(Breakables::instance().excluded.contains(glass_index));
  Breakables::instance().Clear();

  // The movement hook takes the model of the first physics entity only while this pointer is null,
  // so it is cleared before the first call. The second call offers another model and must not
  // replace the first.
  light_sampler().world_model = nullptr;
  auto move = std::make_unique<PlayerMove>();
  int model = 0;
  move->num_physents = 1;
  move->physents[0].model = &model;
  table.get<EntitySlot::PlayerMove>()(move.get(), 1);
  EXPECT_EQ(light_sampler().world_model.load(), &model);
  int other_model = 0;
  move->physents[0].model = &other_model;
  table.get<EntitySlot::PlayerMove>()(move.get(), 1);
  EXPECT_EQ(light_sampler().world_model.load(), &model);
  // The pointer refers to a local variable of this test and would dangle once the test returns.
  light_sampler().world_model = nullptr;
}

}  // namespace
}  // namespace bot::test
