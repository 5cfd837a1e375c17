// Host mode: the plug-in host loads the plug-in beside the game library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/meta_api.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

// Checks a plug-in that runs under the fake host: the start-up order and description, which slots
// it hooks, how it probes the game, and when it refuses a query, attach or detach. The tests
// create a world, start it through StartHosted and then compare the records kept by host, engine
// and fake game. MakeWorld comes before Options, which takes the game library's path from the
// current world. Tests that loop over several cases drop the world after each one, because the
// host's records are never cleared between starts.
class Hosted : public WorldTest {
 protected:
  FakePluginHost::Options Options(std::string version = kMetaInterfaceVersion, int phase = kPhaseChangeLevel) {
    FakePluginHost::Options options;
    options.version = std::move(version);
    options.attach_phase = phase;
    options.game_library = world().GameLibraryPath();
    return options;
  }
};

TEST_F(Hosted, StartsInTheHostsOrderAndDescribesItself) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartHosted(Options()));
  const std::vector<std::string> order = {"Meta_Init",   "GiveFnptrsToDll", "Meta_Query",
                                          "Meta_Attach", "entity_api",      "entity_api_post",
                                          "new_dll",     "engine",          "engine_post"};
  // The host records the getter steps even when a getter is null, so this proves the order only.
  // The pointer checks below show which getters the plug-in really gave.
  EXPECT_EQ(w.host->order, order);
  EXPECT_EQ(w.host->query_answer, 1);
  EXPECT_EQ(w.host->attach_answer, 1);
  EXPECT_TRUE(w.host->errors.empty());
  // Asserted, since the string comparisons below read through the pointer.
  ASSERT_NE(w.host->info, nullptr);
  EXPECT_STREQ(w.host->info->interface_version, "5:13");
  EXPECT_STREQ(w.host->info->name, "Trevin");
  EXPECT_STREQ(w.host->info->version, "4.8.1");
  EXPECT_STREQ(w.host->info->log_tag, "TN");
  EXPECT_EQ(w.host->info->load_permission, 2);
  EXPECT_EQ(w.host->info->unload_permission, 3);

  const MetaFunctions& f = w.host->functions;
  // The attach answer must name the same functions the library exports, so the exported getters
  // themselves have to return the hook-only tables in host mode.
  EXPECT_EQ(reinterpret_cast<void*>(f.entity_api), w.PluginSymbol("GetEntityAPI"));
  EXPECT_EQ(reinterpret_cast<void*>(f.new_dll), w.PluginSymbol("GetNewDLLFunctions"));
  EXPECT_NE(f.entity_api_post, nullptr);
  EXPECT_NE(f.engine, nullptr);
  EXPECT_NE(f.engine_post, nullptr);
  EXPECT_EQ(f.spare2, nullptr);
  EXPECT_EQ(f.spare3, nullptr);
  EXPECT_EQ(f.spare5, nullptr);
  EXPECT_EQ(w.engine.trap_count(), 0);
}

TEST_F(Hosted, TablesHoldOnlyHooksAndNeverTouchTheGame) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartHosted(Options()));
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  // Only the host itself asked the game for its tables and handed it an engine table.
  EXPECT_EQ(game->give_calls, 1);
  // The game must hold the relay table and not the engine's own, or its engine calls would bypass
  // the plug-in's hooks.
  EXPECT_EQ(game->engine_table, &w.host->relay_engine);
  EXPECT_EQ(game->entity_api_calls, 1);
  EXPECT_EQ(game->new_dll_calls, 1);

  // In host mode the tables hold the hooks alone; the seeds hook is never installed.
  const std::set<int> entity_hooks = {0, 1, 4, 6, 15, 16, 18, 19, 20, 21, 22, 25, 34};
  const std::set<int> entity_post = {1, 21, 25};
  for (int i = 0; i < kEntityApiSlotCount; ++i) {
    bool hook = entity_hooks.count(i) != 0;
    EXPECT_EQ(w.host->plugin_entity.slots[i] != nullptr, hook) << "entity slot " << i;
    // An entry equal to the game's would make the relay call the game twice, once as the pre hook
    // and once as the target.
    if (hook) {
      EXPECT_NE(w.host->plugin_entity.slots[i], w.host->game_entity.slots[i]);
    }
    EXPECT_EQ(w.host->plugin_entity_post.slots[i] != nullptr, entity_post.count(i) != 0) << "entity post slot " << i;
  }
  for (int i = 0; i < kNewDllSlotCount; ++i)
    EXPECT_EQ(w.host->plugin_new_dll.slots[i] != nullptr, i == static_cast<int>(NewDllSlot::OnFreeEntPrivateData))
        << "new-dll slot " << i;
  // Modern game: no level-change or search hook, no create-entity detour resume in host mode.
  const std::set<int> engine_hooks = {29, 41, 43, 46, 48, 49, 50, 51, 52, 53, 54, 55, 80, 82, 83, 84, 102, 143};
  // Neither slot is in the set above: these two engine calls are watched only after they have run.
  // The entity post hooks differ, as slots 1, 21 and 25 also have a pre hook.
  const std::set<int> engine_post = {47, 75};
  for (int i = 0; i < kEngineSlotCount; ++i) {
    EXPECT_EQ(w.host->plugin_engine.slots[i] != nullptr, engine_hooks.count(i) != 0) << "engine slot " << i;
    EXPECT_EQ(w.host->plugin_engine_post.slots[i] != nullptr, engine_post.count(i) != 0) << "engine post slot " << i;
  }
  // The hooks say "ignored", so the host still calls the game.
  EXPECT_EQ(game->game_init_calls, 1);
  EXPECT_EQ(w.host->globals.result, kMetaIgnored);
  // Calls the relay directly, as the engine would. The plug-in hooks this slot too, so the count
  // of 1 shows that its hook let the call through to the game.
  w.host->relay_new_dll.get<NewDllSlot::OnFreeEntPrivateData>()(w.engine.edicts.At(40));
  EXPECT_EQ(game->free_private_calls, 1);
}

TEST_F(Hosted, ProbesTheGameLibraryAndReleasesIt) {
  ServerTestWorld& w = MakeWorld();
  FakePluginHost::Options options = Options();
  // With no path the host loads no game, so any load seen below is the plug-in's own.
  options.game_library.clear();
  ASSERT_TRUE(w.StartHosted(options));
  EXPECT_EQ(w.GameLoads(), std::vector<std::string>{"modern"});
  // RTLD_NOLOAD returns a handle only for a library that is already resident, so null proves the
  // probe closed what it opened.
  EXPECT_EQ(dlopen(w.GameLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // The probe's flags, with the host bit, and no "meta" notice command.
  EXPECT_NE(w.engine.log.ConsoleText().find("successfully loaded for game: Dunmark v1.6.\n\tFlags: BotVoice, "
                                            "FakePing, Metamod"),
            std::string::npos);
  EXPECT_TRUE(w.engine.commands.Has("tn"));
  EXPECT_TRUE(w.engine.commands.Has("trevin"));
  EXPECT_FALSE(w.engine.commands.Has("meta"));
}

TEST_F(Hosted, HalvornSetsItsFlagsWithoutLoadingAnything) {
  EngineProfile profile;
  // The game directory and the folder on disk are both renamed. The empty load list below then
  // shows that this game is recognised without opening its library.
  profile.game_dir = "halvorn";
  ServerTestWorld::Layout layout;
  layout.game_folder = "halvorn";
  ServerTestWorld& w = MakeWorld(profile, layout);
  FakePluginHost::Options options = Options();
  options.game_library.clear();
  ASSERT_TRUE(w.StartHosted(options));
  EXPECT_TRUE(w.GameLoads().empty());
  EXPECT_NE(w.engine.log.ConsoleText().find("for game: Dunmark Halvorn.\n\tFlags: BotVoice, FakePing, Metamod"),
            std::string::npos);
}

TEST_F(Hosted, TheHostRelaysALevelToTheGame) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartHosted(Options()));
  w.level.Start("de_box", {{"info_player_start", {0, 0, 0}}});
  w.level.Frames(4);
  w.level.End();
  // A level started with an empty entity list causes one Spawn, as the supersede test shows; the
  // player start listed here adds the second.
  EXPECT_EQ(w.Game()->spawn_calls, 2);
  EXPECT_EQ(w.Game()->start_frame_calls, 4);
  EXPECT_EQ(w.engine.trap_count(), 0);
}

// Hooks a test puts into the host's tables in place of the plug-in's.
int g_pre_calls = 0;
// Stays -1 until the post hook runs and becomes -2 if the hook finds no return value. The 0
// expected later can therefore come only from a value that was handed over.
int g_post_seen = -1;
void SupersedingFrame() {
  ++g_pre_calls;
  // Has to be set on every call, because the relay resets the result before each hook.
  FakePluginHost::current()->globals.result = kMetaSupersede;
}
int IgnoringSpawn(Edict*) {
  FakePluginHost::current()->globals.result = kMetaIgnored;
  return 5;  // not used: the game's own answer counts
}
int PostSpawn(Edict*) {
  void* original = FakePluginHost::current()->globals.original_return;
  g_post_seen = original != nullptr ? *static_cast<int*>(original) : -2;
  return 0;
}

TEST_F(Hosted, TheRelaySkipsTheGameOnSupersedeAndHandsPostHooksTheResult) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartHosted(Options()));
  FakePluginHost& h = *w.host;
  // Replacing slots after the start works because the relays look hooks up at call time. Both
  // functions already have a relay, since the game supplies them.
  h.plugin_entity.set<EntitySlot::StartFrame>(&SupersedingFrame);
  h.plugin_entity.set<EntitySlot::Spawn>(&IgnoringSpawn);
  h.plugin_entity_post.set<EntitySlot::Spawn>(&PostSpawn);
  w.level.Frames(3);
  EXPECT_EQ(g_pre_calls, 3);
  // All three frames were superseded, so the game saw none of them.
  EXPECT_EQ(w.Game()->start_frame_calls, 0);
  w.level.Start("de_box", {});
  EXPECT_EQ(w.Game()->spawn_calls, 1);
  EXPECT_EQ(g_post_seen, 0);  // the fake game's Spawn answers 0
}

struct VersionRow {
  const char* version;
  bool accepted;
  // How many error lines the plug-in is expected to log through the host's utility entry.
  size_t lines;
};

TEST_F(Hosted, HostVersionsDecideTheQuery) {
  // Against the plug-in's 5:13, an equal version passes silently and a newer minor such as 5:14
  // passes with one line. An older minor or a different major is refused with two lines, even 4:99
  // with its high minor. A version without a minor part is refused with one.
  const VersionRow rows[] = {{"5:13", true, 0}, {"5:12", false, 2}, {"5:14", true, 1},
                             {"6:0", false, 2}, {"4:99", false, 2}, {"5", false, 1}};
  for (const VersionRow& row : rows) {
    SCOPED_TRACE(row.version);
    ServerTestWorld& w = MakeWorld();
    bool started = w.StartHosted(Options(row.version));
    EXPECT_EQ(started, row.accepted);
    // The host starts this at -1, so 0 shows that the query was made and refused, not that the
    // start stopped earlier.
    EXPECT_EQ(w.host->query_answer, row.accepted ? 1 : 0);
    EXPECT_EQ(w.host->errors.size(), row.lines);
    world_.reset();
  }
}

TEST_F(Hosted, AttachRefusesLaterPhases) {
  for (int phase : {1, 2, 3, 4}) {
    SCOPED_TRACE(phase);
    ServerTestWorld& w = MakeWorld();
    bool started = w.StartHosted(Options(kMetaInterfaceVersion, phase));
    // Phases 1 and 2 are accepted, 3 and 4 refused. The version is the matching one, so the query
    // passes and the refusal comes from the attach step.
    EXPECT_EQ(started, phase <= 2);
    EXPECT_EQ(w.host->attach_answer, phase <= 2 ? 1 : 0);
    if (phase > 2) {
      EXPECT_EQ(w.host->errors, std::vector<std::string>{"Trevin: plugin NOT attaching (can't load plugin right now)"});
    } else {
      EXPECT_TRUE(w.host->errors.empty());
    }
    world_.reset();
  }
}

TEST_F(Hosted, DetachRefusesLaterPhasesUnlessForced) {
  struct Row {
    int phase, reason, answer;
  };
  // Phase 3 is allowed with an ordinary reason. In phase 4 reasons 1 and 2 are refused, while
  // reason 4 forces the detach through.
  for (Row row : {Row{3, 1, 1}, Row{4, 4, 1}, Row{4, 1, 0}, Row{4, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << row.phase << "/" << row.reason);
    ServerTestWorld& w = MakeWorld();
    ASSERT_TRUE(w.StartHosted(Options()));
    EXPECT_EQ(w.host->Detach(row.phase, row.reason), row.answer);
    if (row.answer == 0) {
      // Detach leaves the library loaded. Comparing the whole list also shows that the start
      // before it logged nothing.
      EXPECT_EQ(w.host->errors,
                std::vector<std::string>{"Trevin: plugin NOT detaching (can't unload plugin right now)"});
    }
    world_.reset();
  }
}

}  // namespace
}  // namespace bot::test
