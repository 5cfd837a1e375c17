// The export-lookup and library-release detours of stand-alone mode, seen from the process around them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/world_fixture.h"

namespace bot::test {
namespace {

// Holds copies of the first 16 bytes of each function, not just pointers, so a snapshot keeps the
// state at the time of reading even after a detour has been written over the code.
struct SystemCode {
  void* dlsym_address = nullptr;
  void* dlclose_address = nullptr;
  unsigned char dlsym_bytes[16] = {};
  unsigned char dlclose_bytes[16] = {};

  static SystemCode Read() {
    SystemCode code;
    // RTLD_NOLOAD yields a handle only for a library that is already loaded, but still adds a
    // reference, which the dlclose below gives back. The addresses stay valid because the process
    // itself keeps the C library loaded.
    void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    code.dlsym_address = dlsym(libc, "dlsym");
    code.dlclose_address = dlsym(libc, "dlclose");
    dlclose(libc);
    std::memcpy(code.dlsym_bytes, code.dlsym_address, sizeof code.dlsym_bytes);
    std::memcpy(code.dlclose_bytes, code.dlclose_address, sizeof code.dlclose_bytes);
    return code;
  }
  // A false flag leaves that function out of the comparison: SameAs(clean, true, false) asks about
  // dlsym alone, and a false result then proves that dlsym was changed.
  bool SameAs(const SystemCode& other, bool lookup, bool release) const {
    return (!lookup || std::memcmp(dlsym_bytes, other.dlsym_bytes, sizeof dlsym_bytes) == 0) &&
           (!release || std::memcmp(dlclose_bytes, other.dlclose_bytes, sizeof dlclose_bytes) == 0);
  }
};

class Proxy : public WorldTest {
 protected:
  // The reference is given back at once, so these tests do not keep the game library loaded. The
  // handle is usable only while the plug-in still holds the library; null means it is not loaded.
  void* GameHandle() {
    void* handle = dlopen(world().GameLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle;
  }
};

TEST_F(Proxy, ThePluginAnswersForTheGamesClassFactories) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  void* game = GameHandle();
  ASSERT_NE(game, nullptr);
  void* famas = dlsym(game, "weapon_famas");
  ASSERT_NE(famas, nullptr);
  // Asked twice, so that a repeated look-up is shown to give the same address as the first.
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), famas);
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), famas);
  EXPECT_EQ(dlsym(w.plugin, "player"), dlsym(game, "player"));
  // The plug-in's own exports come first.
  EXPECT_NE(dlsym(w.plugin, "GiveFnptrsToDll"), dlsym(game, "GiveFnptrsToDll"));
  EXPECT_NE(dlsym(w.plugin, "GiveFnptrsToDll"), nullptr);
  // Neither module has it: null, each time.
  EXPECT_EQ(dlsym(w.plugin, "weapon_nonexistent"), nullptr);
  EXPECT_EQ(dlsym(w.plugin, "weapon_nonexistent"), nullptr);
  // Other modules are answered as the system answers.
  EXPECT_EQ(dlsym(game, "Meta_Query"), nullptr);
  // The global search does not find the factory either, so the fallback to the game depends on the
  // plug-in's handle and not on the name alone.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "weapon_famas"), nullptr);
}

TEST_F(Proxy, OtherModulesLookupsKeepTheirCaller) {
  // From this program, the next module after it that has the factory is the test engine.
  void* before = dlsym(RTLD_NEXT, "CreateInterface");
  ASSERT_NE(before, nullptr);
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  // The system resolves RTLD_NEXT from the module that makes the call. A detour that simply called
  // the real function from the plug-in would start the search after the plug-in and could find
  // another factory.
  EXPECT_EQ(dlsym(RTLD_NEXT, "CreateInterface"), before);
}

TEST_F(Proxy, NoDetourOnFornaxOrInHostMode) {
  ServerTestWorld& w = MakeWorld({EngineKind::Fornax3D});
  SystemCode clean = SystemCode::Read();
  ASSERT_TRUE(w.StartStandalone());
  EXPECT_TRUE(SystemCode::Read().SameAs(clean, true, true));
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), nullptr);
  world_.reset();

  ServerTestWorld& hosted = MakeWorld();
  FakePluginHost::Options options;
  options.game_library = hosted.GameLibraryPath();
  ASSERT_TRUE(hosted.StartHosted(options));
  // The snapshot from before the first run still serves, since that run was shown to leave both
  // functions unchanged.
  EXPECT_TRUE(SystemCode::Read().SameAs(clean, true, true));
  EXPECT_EQ(dlsym(hosted.host->plugin, "weapon_famas"), nullptr);
}

TEST_F(Proxy, UnloadingRestoresBothFunctionsByteForByte) {
  SystemCode clean = SystemCode::Read();
  EngineProfile listen;
  // Only a listen server gets both detours; a dedicated one would leave dlclose as it is and the
  // second check below would fail.
  listen.dedicated = false;
  ServerTestWorld& w = MakeWorld(listen);
  ASSERT_TRUE(w.StartStandalone());
  SystemCode patched = SystemCode::Read();
  // One function at a time, because a single comparison of both would already be false if just one
  // of them had changed.
  EXPECT_FALSE(patched.SameAs(clean, true, false));
  EXPECT_FALSE(patched.SameAs(clean, false, true));
  // The plug-in's own release goes through the patched release function.
  w.Unload();
  EXPECT_TRUE(SystemCode::Read().SameAs(clean, true, true));
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  // Equal bytes are not the whole proof: the restored function must also still answer a look-up.
  EXPECT_NE(dlsym(libc, "malloc"), nullptr);
  dlclose(libc);
}

TEST_F(Proxy, ADedicatedServerLeavesTheReleaseFunctionAlone) {
  SystemCode clean = SystemCode::Read();
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  SystemCode patched = SystemCode::Read();
  EXPECT_FALSE(patched.SameAs(clean, true, false));
  EXPECT_TRUE(patched.SameAs(clean, false, true));
  w.Unload();
  EXPECT_TRUE(SystemCode::Read().SameAs(clean, true, true));
}

TEST_F(Proxy, TheInterfaceFactoryPausesLookupsUntilTheNextNamedEntity) {
  EngineProfile listen;
  listen.dedicated = false;
  ServerTestWorld& w = MakeWorld(listen);
  ASSERT_TRUE(w.StartStandalone());
  void* famas = dlsym(GameHandle(), "weapon_famas");
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), famas);

  void* engine_module = dlopen(nullptr, RTLD_NOW);
  // This look-up gets its proper answer and, as a side effect, pauses the fallback to the game.
  EXPECT_EQ(dlsym(engine_module, "CreateInterface"), reinterpret_cast<void*>(&CreateInterface));
  dlclose(engine_module);
  // The game is still loaded and has the factory, so null here can only come from the pause.
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), nullptr);

  // The engine's create-by-name entry is the plug-in's hook now; it resumes, then forwards.
  auto create = w.engine.table()->get<EngineSlot::CreateNamedEntity>();
  Edict* e = create(w.engine.strings.Alloc("info_target"));
  ASSERT_NE(e, nullptr);
  // Exactly one call reached the engine, so the hook forwards the request and does not repeat it.
  EXPECT_EQ(w.engine.log.Count("CreateNamedEntity"), 1);
  EXPECT_EQ(dlsym(w.plugin, "weapon_famas"), famas);
}

TEST_F(Proxy, RepeatedLoadsInBothModesLeaveNothingBehind) {
  SystemCode clean = SystemCode::Read();
  EngineProfile listen;
  listen.dedicated = false;
  // Both modes alternate in one process, so anything a stand-alone load left behind would meet the
  // hosted load after it, and the other way round.
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE(cycle);
    ServerTestWorld& w = MakeWorld(listen);
    ASSERT_TRUE(w.StartStandalone());
    w.level.Start("de_box", {{"info_player_start", {0, 0, 0}}});
    w.level.Frames(2);
    w.level.End();
    w.Unload();
    // With RTLD_NOLOAD, null means the plug-in is really gone; a leaked reference would keep it
    // loaded and give a handle.
    EXPECT_EQ(dlopen(w.PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(SystemCode::Read().SameAs(clean, true, true));
    world_.reset();

    ServerTestWorld& hosted = MakeWorld(listen);
    FakePluginHost::Options options;
    options.game_library = hosted.GameLibraryPath();
    ASSERT_TRUE(hosted.StartHosted(options));
    // The plug-in has to accept the detach, shown by the 1, before the host unloads it.
    EXPECT_EQ(hosted.host->Detach(kPhaseAnyTime, 0), 1);
    hosted.Unload();
    EXPECT_EQ(dlopen(hosted.PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    world_.reset();
  }
}

TEST_F(Proxy, LookupsFromManyThreadsAtOnce) {
  EngineProfile listen;
  listen.dedicated = false;
  ServerTestWorld& w = MakeWorld(listen);
  ASSERT_TRUE(w.StartStandalone());
  void* game = GameHandle();
  const char* names[] = {"weapon_famas", "player", "trigger_hurt", "info_player_start"};
  void* expected[4];
  // Filled in before the threads start and only read afterwards, so the threads share the array
  // without a lock.
  for (int i = 0; i < 4; ++i) expected[i] = dlsym(game, names[i]);
  void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  void* malloc_address = dlsym(libc, "malloc");

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run; the
    // rest is shared by reference and must outlive them, which the joins below ensure.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Shifts the names by thread: at i = 0 thread 0 asks for weapon_famas and thread 1 for
        // player, so different names are looked up side by side. Each thread asks for each name
        // 500 times.
        int k = (i + t) % 4;
        if (dlsym(w.plugin, names[k]) != expected[k]) wrong.fetch_add(1);
        // Mixes in look-ups that must pass through to the system while others are being redirected
        // to the game.
        if (dlsym(libc, "malloc") != malloc_address) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // The threads use this handle, so it is released only after the last one has been joined.
  dlclose(libc);
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace bot::test
