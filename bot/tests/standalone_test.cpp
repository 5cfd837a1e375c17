// Stand-alone loading: the engine loads the plug-in in place of the game library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/edict.h"
#include "engine/gamedll_api.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

// A text as a POSIX regular expression matching it literally.
std::string Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    // EXPECT_DEATH reads its text as a pattern, so the brackets and dots of a message must be
    // escaped: "[a.so]" becomes "\[a\.so\]".
    if (std::strchr(".[]()*+?{}|^$\\", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// Counts occurrences anywhere in the text, not whole lines. The search goes on one character after
// the last hit, so overlapping hits count too: "aa" occurs twice in "aaa".
int Lines(const std::string& text, const std::string& line) {
  int n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

using Standalone = WorldTest;

TEST_F(Standalone, ForwardsTheEngineTablesToTheRealLibrary) {
  ServerTestWorld& w = MakeWorld();
  // The start-up steps are called one at a time instead of through StartStandalone, so the game's
  // counters can be checked after each.
  ASSERT_TRUE(w.LoadPlugin());
  w.GiveFnptrs();
  // Game() finds only a library that is already loaded, so a non-null record shows that GiveFnptrs
  // made the plug-in open the game.
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);
  EXPECT_STREQ(game->variant, "modern");
  EXPECT_EQ(game->give_calls, 1);
  EXPECT_EQ(game->engine_table, w.engine.table());
  EXPECT_EQ(game->globals, w.engine.globals());
  // The game's own registrations pass through the engine table it got.
  EXPECT_EQ(game->text_msg_id, w.engine.messages.Number("TextMsg"));

  ASSERT_EQ(w.GetEntityApi(), 1);
  EXPECT_EQ(game->entity_api_calls, 1);
  EXPECT_EQ(game->entity_api_version, kEntityApiVersion);
  // The game's entries reach the engine; the initialisation entry is the plug-in's hook.
  EXPECT_NE(w.entity_api.slots[static_cast<int>(EntitySlot::StartFrame)], nullptr);
  EXPECT_NE(w.entity_api.slots[static_cast<int>(EntitySlot::GameInit)], nullptr);
  // The frames run through the table that GetEntityApi gave the engine, so the game counts three
  // calls only if the plug-in passes them on.
  w.level.Frames(3);
  EXPECT_EQ(game->start_frame_calls, 3);

  ASSERT_EQ(w.GetNewDll(), 1);
  EXPECT_EQ(game->new_dll_calls, 1);
  auto release = w.new_dll.get<NewDllSlot::OnFreeEntPrivateData>();
  ASSERT_NE(release, nullptr);
  // The entry is called directly, as an engine would when it releases an entity's private data;
  // the game's counter shows that the call gets through.
  release(w.engine.edicts.At(40));
  EXPECT_EQ(game->free_private_calls, 1);

  w.GameInit();
  EXPECT_EQ(game->game_init_calls, 1);
  EXPECT_EQ(w.engine.trap_count(), 0);
}

TEST_F(Standalone, FallsBackToTheSecondLibraryName) {
  ServerTestWorld::Layout layout;
  // Only mp_amd64.so is laid down. The first candidate, dk_amd64.so, is missing, so the start
  // succeeds only if the plug-in goes on to the second.
  layout.library_name = "mp_amd64";
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  ASSERT_NE(w.Game(), nullptr);
  EXPECT_EQ(w.Game()->give_calls, 1);
  EXPECT_EQ(w.Game()->game_init_calls, 1);
}

TEST_F(Standalone, AGameWithoutNewDllFunctionsLoadsWithOneErrorLine) {
  ServerTestWorld::Layout layout;
  layout.variant = "no_newdll";
  ServerTestWorld& w = MakeWorld({}, layout);
  // StartStandalone does not look at the answer of GetNewDll, so the start goes on and the refusal
  // is read from new_dll_answer.
  ASSERT_TRUE(w.StartStandalone());
  EXPECT_EQ(w.new_dll_answer, 0);
  // The world's table starts zeroed and has to be empty still, since the game has no functions to
  // put in it.
  for (void* slot : w.new_dll.slots) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(Lines(w.engine.log.ConsoleText(),
                  "Could not resolve symbol \"GetNewDLLFunctions\" in the bot::game dll. Continuing...\n"),
            1);
  EXPECT_EQ(w.Game()->game_init_calls, 1);
}

TEST_F(Standalone, BlendingInterfaceIsForwardedWithItsAnswer) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  auto blending = w.Export<BlendingInterfaceFn>("Server_GetBlendingInterface");
  // Both directions are checked: the answer 7 comes back to the caller, and the game records the
  // version 1 it was called with.
  EXPECT_EQ(blending(1, nullptr, nullptr, nullptr, nullptr), 7);
  EXPECT_EQ(w.Game()->blending_calls, 1);
  EXPECT_EQ(w.Game()->blending_version, 1);
}

TEST_F(Standalone, PhysicsInterfaceCreatesEntitiesThroughTheGameLibrary) {
  ServerTestWorld& w = MakeWorld({EngineKind::Fornax3D});
  ASSERT_TRUE(w.StartStandalone());
  auto physics = w.Export<GetPhysicsInterfaceFn>("Server_GetPhysicsInterface");
  int engine_physics = 0;

  PhysicsInterface untouched;
  // A pattern other than zero, so that a refused call that merely clears the structure is noticed
  // as well.
  std::memset(&untouched, 0x5A, sizeof untouched);
  PhysicsInterface out = untouched;
  // Three refusals, each answered with 0: a version other than 6, no engine interface, and no
  // place for the result. The first two must also leave the structure as it was.
  EXPECT_EQ(physics(5, &engine_physics, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  EXPECT_EQ(physics(6, nullptr, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
  EXPECT_EQ(physics(6, &engine_physics, nullptr), 0);

  ASSERT_EQ(physics(6, &engine_physics, &out), 1);
  EXPECT_EQ(out.version, 6);
  Edict* e = w.engine.edicts.Allocate();
  // The class name picks a factory in the game library, which receives the variables of this very
  // entity.
  ASSERT_EQ(out.create_entity(e, "trigger_hurt"), 1);
  EXPECT_EQ(w.Game()->factory_calls, 1);
  EXPECT_STREQ(w.Game()->last_factory, "trigger_hurt");
  EXPECT_EQ(w.Game()->last_factory_vars, &e->v);
  // A class without a factory answers -1, and the factory count stays at 1 from the call before.
  EXPECT_EQ(out.create_entity(e, "no_such_class"), -1);
  EXPECT_EQ(w.Game()->factory_calls, 1);
  EXPECT_EQ(out.physics_entity(e), 0);
}

TEST_F(Standalone, ALevelOnAListenServerReachesTheGameThroughThePlugin) {
  EngineProfile listen;
  listen.dedicated = false;
  ServerTestWorld& w = MakeWorld(listen);
  ASSERT_TRUE(w.StartStandalone());
  w.level.Start("de_box", {{"info_player_start", {0, 0, 0}}, {"info_player_deathmatch", {64, 0, 0}}});
  // One more than the two entities listed for the level.
  EXPECT_EQ(w.Game()->spawn_calls, 3);
  ASSERT_NE(w.level.host(), nullptr);
  w.level.Frames(5);
  EXPECT_EQ(w.Game()->start_frame_calls, 5);
  w.level.End();
  EXPECT_EQ(w.engine.trap_count(), 0);
}

TEST_F(Standalone, ALegacyGameKeepsItsOwnReleaseEntry) {
  ServerTestWorld::Layout layout;
  layout.variant = "legacy";
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  ASSERT_EQ(w.new_dll_answer, 1);
  auto release = w.new_dll.get<NewDllSlot::OnFreeEntPrivateData>();
  // A second handle on the library already in memory; RTLD_NOLOAD makes this fail if the plug-in
  // has not loaded the game from this path. It is closed at the end to balance the reference.
  void* game = dlopen(w.GameLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(game, nullptr);
  // The plug-in's copy of the game's table: no hook, the game's own function.
  release(w.engine.edicts.At(40));
  EXPECT_EQ(w.Game()->free_private_calls, 1);
  dlclose(game);
}

// The fatal texts end the process; each runs in a child of its own.
class StandaloneDeath : public WorldTest {
 protected:
  // In this style the child starts the test program afresh and runs the test from its beginning up
  // to the EXPECT_DEATH statement, so the set-up above each such statement happens in the child
  // too.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StandaloneDeath, NoGameLibraryListsTheCandidates) {
  ServerTestWorld::Layout layout;
  layout.variant = "";
  ServerTestWorld& w = MakeWorld({}, layout);
  // Loading the plug-in succeeds without a game; the search for the library, and so the fatal
  // text, belongs to GiveFnptrs.
  ASSERT_TRUE(w.LoadPlugin());
  // The pattern needs to match only a part of the child's error output, so what follows "Get help:
  // " is left open.
  EXPECT_DEATH(w.GiveFnptrs(), Literal("Failed to load game library for mod 'dunmark'. Tried: [dk_amd64.so, "
                                       "mp_amd64.so]. Supported mods: halvorn, dunmark, corvel. Get help: "));
}

TEST_F(StandaloneDeath, ALibraryTheLoaderRefusesNamesPathAndError) {
  ServerTestWorld::Layout layout;
  layout.variant = "";
  // A file with the first candidate's name exists but is no shared library, which leads to the
  // loader's error instead of the list of names tried.
  layout.files = {{"dunmark/dlls/dk_amd64.so", "not a library"}};
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.LoadPlugin());
  // The loader's own wording differs between systems. The ending ".+\\)" therefore stays outside
  // Literal and asks only for some text before the closing bracket.
  EXPECT_DEATH(
      w.GiveFnptrs(),
      Literal("Unable to load gamedll \"dk_amd64\". Exiting... (path: dunmark/dlls/dk_amd64.so, error: ") + ".+\\)");
}

TEST_F(StandaloneDeath, AGameWithoutItsTableEntryPointIsFatal) {
  ServerTestWorld::Layout layout;
  layout.variant = "no_give";
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.LoadPlugin());
  EXPECT_DEATH(w.GiveFnptrs(), Literal("Could not resolve symbol \"GiveFnptrsToDll\" in the bot::game dll."));
}

TEST_F(StandaloneDeath, AGameThatRefusesItsEntityTableIsFatal) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.LoadPlugin());
  w.GiveFnptrs();
  // The game must be loaded before its control record can be reached, so the refusal is set
  // between GiveFnptrs and GetEntityApi.
  w.Game()->entity_api_answer = 0;
  EXPECT_DEATH(w.GetEntityApi(), Literal("Could not resolve symbol \"GetEntityAPI\" in the bot::game dll."));
}

TEST_F(StandaloneDeath, AnEngineWithoutAUsableAddCommandIsTooOld) {
  EngineProfile profile;
  // Set before the world is made, because the world takes its engine profile on construction.
  profile.unusable_add_command = true;
  ServerTestWorld& w = MakeWorld(profile);
  ASSERT_TRUE(w.LoadPlugin());
  EXPECT_DEATH(w.GiveFnptrs(), Literal("Trevin's minimum SF engine version is 1.1.0.4 and minimum Dunmark is Beta "
                                       "6.5. Please update your engine / game version."));
}

}  // namespace
}  // namespace bot::test
