// The test world's own pieces that later tests stand on, and the Game operations on the test engine.
#include <gtest/gtest.h>

#include <cmath>

#include "console/config.h"
#include "console/endpoints.h"
#include "console/weapon_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/os.h"
#include "graph/graph.h"
#include "server/hooks.h"
#include "support/logger.h"
#include "tests/testengine/game_folder.h"
#include "tests/testengine/level_driver.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

// The boxes stand one behind the other along x, so each hit below must come from the nearer one,
// whose near face is at x 100.
TEST(BoxWorld, LineAndHullTracesStopAtTheFirstBox) {
  BoxWorld world;
  world.Add({{100, -50, -50}, {120, 50, 50}});
  world.Add({{200, -50, -50}, {220, 50, 50}});
  Edict world_edict{};
  const float start[3] = {0, 0, 0}, end[3] = {300, 0, 0};
  TraceResult line;
  // The box was added without an owner, so the hit falls back to the world entity passed in. The
  // normal is -1 because the face struck looks back toward the start.
  world.Trace(start, end, 0, &world_edict, line);
  EXPECT_NEAR(line.fraction, 100.0f / 300.0f, 1e-5f);
  EXPECT_NEAR(line.endpos[0], 100.0f, 1e-3f);
  EXPECT_EQ(line.hit, &world_edict);
  EXPECT_EQ(line.plane_normal[0], -1.0f);

  // A standing hull is 16 units wide on each side, so it stops 16 units earlier.
  TraceResult hull;
  // Hull 1 moves the near face from x 100 to 100 - 16 = 84.
  world.Trace(start, end, 1, &world_edict, hull);
  EXPECT_NEAR(hull.endpos[0], 84.0f, 1e-3f);

  // Passing above the boxes: a line misses, a standing hull (36 up) does not.
  const float high_start[3] = {0, 0, 70}, high_end[3] = {300, 0, 70};
  // Height 70 is over the boxes' top at 50, and a miss must leave the hit null although a world
  // entity was given.
  world.Trace(high_start, high_end, 0, &world_edict, line);
  EXPECT_EQ(line.fraction, 1.0f);
  EXPECT_EQ(line.hit, nullptr);
  // This hull reaches 36 below its centre, so the top counts as 50 + 36 = 86, above the 70 it
  // travels at.
  world.Trace(high_start, high_end, 1, &world_edict, hull);
  EXPECT_LT(hull.fraction, 1.0f);

  // x 110 lies between the first box's faces at 100 and 120, so the trace must report a solid
  // start and not move at all.
  const float inside[3] = {110, 0, 0};
  world.Trace(inside, end, 0, &world_edict, line);
  EXPECT_EQ(line.startsolid, 1);
  EXPECT_EQ(line.fraction, 0.0f);
  EXPECT_EQ(world.PointContents(inside), kContentsSolid);
  EXPECT_EQ(world.PointContents(start), kContentsEmpty);
}

using TestEngine = BindingUnitTest;

// The name holds a space, so it is quoted in the command; read only up to the space it would match
// no client.
TEST_F(TestEngine, KickDropsTheNamedClientAtTheNextFrame) {
  ServerTestEngine& e = MakeEngine();
  Edict* a = e.CreateFakeClient("Alpha");
  Edict* b = e.CreateFakeClient("Bravo Two");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  e.table()->get<EngineSlot::EngineServerCommand>()("kick \"Bravo Two\"\n");
  // The command is only queued so far: the client keeps its slot until the frame below runs it.
  EXPECT_EQ(b->free, 0);
  LevelDriver(e).Frames(1);
  EXPECT_EQ(a->free, 0);
  EXPECT_NE(b->free, 0);
  EXPECT_EQ(e.log.Count("DropClient"), 1);
}

// Registering a name a second time must give back the first number, or messages sent under the two
// numbers could not be collected together.
TEST_F(TestEngine, MessagesAreRecordedWholeAndStrayWritesAreFaults) {
  ServerTestEngine& e = MakeEngine();
  const EngineFunctions& t = *e.table();
  int text_msg = t.get<EngineSlot::RegUserMsg>()("TextMsg", -1);
  EXPECT_EQ(t.get<EngineSlot::RegUserMsg>()("TextMsg", -1), text_msg);
  t.get<EngineSlot::MessageBegin>()(kMsgOne, text_msg, nullptr, e.edicts.At(1));
  t.get<EngineSlot::WriteByte>()(4);
  t.get<EngineSlot::WriteString>()("hello");
  t.get<EngineSlot::WriteCoord>()(1.5f);
  t.get<EngineSlot::MessageEnd>()();
  // No message is open any more, so this byte must add one fault and leave the finished message as
  // it was.
  t.get<EngineSlot::WriteByte>()(1);
  std::vector<Message> sent = e.messages.OfType(text_msg);
  ASSERT_EQ(sent.size(), 1u);
  // Arguments are read back by their place in the order of writing, each with the accessor for its
  // type.
  const Message& m = sent[0];
  EXPECT_EQ(m.target, e.edicts.At(1));
  EXPECT_EQ(m.Int(0), 4);
  EXPECT_EQ(m.Text(1), "hello");
  EXPECT_EQ(m.Real(2), 1.5f);
  EXPECT_EQ(e.messages.faults(), 1);
}

TEST_F(TestEngine, AnUnservedSlotTrapsWithItsNumber) {
  ServerTestEngine& e = MakeEngine();
  std::vector<int> seen;
  e.OnTrap([&](int slot) { seen.push_back(slot); });
  // The slot is called through a bare function type, as the trap needs no arguments to report
  // which slot it stands in.
  reinterpret_cast<void (*)()>(e.table()->slots[150])();
  EXPECT_EQ(seen, std::vector<int>{150});
  EXPECT_EQ(e.trap_count(), 1);
}

using GameOperations = BindingUnitTest;

// A brush entity has its place in its bounds and not in its origin, so the centre is absmin plus
// half the size: 10 + 2, 20 + 2 and 30 + 2.
TEST_F(GameOperations, EntityOriginIsTheBoxCentreForBrushEntities) {
  ServerTestEngine& e = MakeEngine();
  Game& g = game();
  g.world = e.edicts.At(0);
  g.world->free = 0;
  Edict* brush = e.edicts.Allocate();
  for (int i = 0; i < 3; ++i) {
    brush->v.absmin[i] = 10.0f * (i + 1);
    brush->v.size[i] = 4.0f;
  }
  // An origin this close to zero, though not exactly zero, must still count as unset, so that the
  // box centre is used.
  brush->v.origin[0] = 0.005f;
  tstd::Vec3D centre = g.GetEntityOrigin(brush);
  EXPECT_FLOAT_EQ(centre.x, 12.0f);
  EXPECT_FLOAT_EQ(centre.y, 22.0f);
  EXPECT_FLOAT_EQ(centre.z, 32.0f);
  // With a real origin the entity is taken at its word and its bounds play no part.
  Edict* point = e.edicts.Allocate();
  point->v.origin[2] = 64.0f;
  EXPECT_FLOAT_EQ(g.GetEntityOrigin(point).z, 64.0f);
  // Once freed, the entity must answer with zero and not with the 64 it held a moment ago.
  e.edicts.Free(point);
  EXPECT_FLOAT_EQ(g.GetEntityOrigin(point).z, 0.0f);
  EXPECT_FLOAT_EQ(g.GetEntityOrigin(g.world).z, 0.0f);

  // Not a player: the world, a freed entity, none.
  EXPECT_EQ(g.GetPlayerTeam(g.world), 3);
  EXPECT_EQ(g.GetPlayerTeam(point), 3);
  EXPECT_EQ(g.GetPlayerTeam(nullptr), 3);
}

// The variable is not defined here. The first call looks it up and fails, and the second must
// answer from that remembered failure, so the engine sees one lookup.
TEST_F(GameOperations, DeveloperModeStopsAskingOnceTheVariableIsMissing) {
  ServerTestEngine& e = MakeEngine();
  EXPECT_FALSE(game().IsDeveloperMode());
  EXPECT_FALSE(game().IsDeveloperMode());
  EXPECT_EQ(e.log.Count("EngineFindVariable"), 1);
}

// The entities are visited in the order they were allocated, which is what the expected list
// relies on.
TEST_F(GameOperations, SearchSkipsUnusableEntitiesAndStopsWhenAsked) {
  ServerTestEngine& e = MakeEngine();
  Game& g = game();
  g.world = e.edicts.At(0);
  g.world->free = 0;
  Edict* a = e.edicts.Allocate();
  Edict* skipped = e.edicts.Allocate();
  skipped->v.flags = kFlagNoUse;
  Edict* b = e.edicts.Allocate();
  Edict* c = e.edicts.Allocate();
  std::vector<Edict*> seen;
  g.SearchEntities(tstd::Vec3D(), 100.0f, [&](Edict* found) {
    seen.push_back(found);
    // Stop takes effect after the entity has been handed over, so b is in the list while c,
    // allocated after it, is not.
    return found == b ? EntitySearchResult::Stop : EntitySearchResult::Continue;
  });
  EXPECT_EQ(seen, (std::vector<Edict*>{a, b}));
  (void)c;
}

// The first answer is kept, so the second call must not reach the engine.
TEST_F(GameOperations, TheDedicatedAnswerIsAskedOnce) {
  ServerTestEngine& e = MakeEngine();
  EXPECT_TRUE(game().IsDedicatedServer());
  EXPECT_TRUE(game().IsDedicatedServer());
  EXPECT_EQ(e.log.Count("IsDedicatedServer"), 1);
}

TEST_F(GameOperations, APlayerFactoryTheGameLacksIsOneErrorLine) {
  ServerTestEngine& e = MakeEngine();
  // The logger is sent to the server console, because the engine's log is where the test reads the
  // line back.
  tstd::logger().set_print([](const char* text) { game().ServerPrint(text); });
  Edict* client = e.CreateFakeClient("Bot");
  EXPECT_FALSE(game().CallPlayerFactory(client));
  EXPECT_EQ(e.log.ConsoleText(), "Cannot resolve player() function in GameDLL.");
}

TEST_F(GameOperations, ClientsDropThroughTheDedicatedServerInterface) {
  EngineProfile profile;
  profile.resfds = true;
  ServerTestEngine& e = MakeEngine(profile);
  Game& g = game();
  // The engine module is identified by the address of one of its own functions, and is set before
  // the probe is run.
  g.engine_module.handle = os::pin_module(e.table()->slots[0]);
  ASSERT_TRUE(g.ProbeReSfds());
  // Both refused slots must be turned away before the interface is called: the log below holds the
  // call for slot 3 alone.
  EXPECT_FALSE(g.DropClientBySlot(0, "Kicked"));
  EXPECT_FALSE(g.DropClientBySlot(32, "Kicked"));
  EXPECT_TRUE(g.DropClientBySlot(3, "Kicked"));
  EXPECT_EQ(e.log.Args("SfdsDropClient"), std::vector<std::string>{"3, \"Kicked\""});
}

TEST_F(GameOperations, GameInitFixesTheLegacyPriceAndPrintsTheBanner) {
  ServerTestEngine& e = MakeEngine();
  // GameInit reads the main configuration and starts the connectivity check: it stays on the machine.
  GameFolder folder(TREVIN_TEST_WORK_DIR);
  folder.Write("dunmark/addons/trevin/conf/custom.cfg", "CheckConnectivityHost = \"\"\n");
  folder.Enter();
  // The loop below looks for id 10 in this table; without such an entry the price would stay 0 and
  // the check would fail.
  FillBuiltinWeapons(config().weapons);
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  // GameInit is called through the filled hook table, the way the engine reaches it.
  EntityApiFunctions table{};
  WriteEntityHooks(table);
  table.get<EntitySlot::GameInit>()();
  // Counting the other entries at 1000 shows that the price fix touched the one weapon and no
  // more.
  int elite_price = 0, others_at_1000 = 0;
  for (size_t i = 0; i < config().weapons.length(); ++i) {
    if (config().weapons[i].id == 10) elite_price = config().weapons[i].price;
    else if (config().weapons[i].price == 1000) ++others_at_1000;
  }
  EXPECT_EQ(elite_price, 1000);
  EXPECT_EQ(others_at_1000, 0);
  EXPECT_NE(e.log.ConsoleText().find("Dunmark Legacy.\n\tFlags: "), std::string::npos);
  // The checks above are all EXPECT, which do not end the test, so the folder is left even when
  // one of them fails.
  folder.Leave();
}

using Configuration = BindingUnitTest;

TEST_F(Configuration, CustomSettingsDefaultsAndUnknownNames) {
  ServerTestEngine& e = MakeEngine();
  tstd::logger().set_print([](const char* text) { game().ServerPrint(text); });
  EXPECT_STREQ(config().FetchCustomVariable("CheckConnectivityHost").c_str(), endpoints::kConnectivityHost);
  EXPECT_STREQ(config().FetchCustomVariable("C4ModelName").c_str(), "c4.mdl");
  EXPECT_STREQ(config().FetchCustomVariable("NoSuchSetting").c_str(), "");
  // The whole console text is compared, so this also proves that the two known names above printed
  // nothing.
  EXPECT_EQ(e.log.ConsoleText(), "Trying to fetch unknown custom variable: NoSuchSetting");
  // No language file loaded: every text is its own translation.
  EXPECT_STREQ(config().Translate("Bots are removed from server."), "Bots are removed from server.");
}

TEST_F(Configuration, VariablesBindToTheEnginesRecords) {
  ServerTestEngine& e = MakeEngine();
  // The game's variable has to exist before the registration pass, which looks it up by name to
  // bind it.
  e.cvars.Define("mp_c4timer", "35");
  ConVarRegistry& registry = ConVarRegistry::instance();
  // Pass 0 creates the bot's own variables and binds the game variables that it finds. A missing
  // one stays unbound, as mp_buytime shows below.
  registry.RegisterWithEngine(0);
  EXPECT_STREQ(cv("quota").text(), "9");
  EXPECT_EQ(cv("quota").int_value(), 9);
  EXPECT_FLOAT_EQ(cv("mp_c4timer").value(), 35.0f);
  EXPECT_FLOAT_EQ(cv("sv_gravity").value(), 800.0f);
  EXPECT_FALSE(cv("mp_buytime").bound());
  EXPECT_FALSE(cv("think_fps_disable").bound());
  // The console's set reaches the next read; nothing is cached.
  e.table()->get<EngineSlot::EngineSetVariableText>()(e.cvars.Find("tn_quota"), "4");
  // The bot's code says quota while the engine knows the variable as tn_quota; both names must
  // lead to the same record.
  EXPECT_EQ(cv("quota").int_value(), 4);
  // The level's pass registers the game variables that have a fallback.
  registry.RegisterWithEngine(1);
  ASSERT_TRUE(cv("mp_buytime").bound());
  EXPECT_STREQ(cv("mp_buytime").text(), "1");
  EXPECT_EQ(cv("mp_buytime").engine_record()->flags, 12);
}

}  // namespace
}  // namespace bot::test
