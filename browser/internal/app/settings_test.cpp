// The live settings behind their lock, and the one ordered way to the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "internal/app/test_support.h"
#include "internal/app/ui/canvas.h"
#include "internal/config/settings_file.h"
#include "internal/testenv/own_process.h"

namespace app {
namespace {

using namespace testing;

// Saves settings through the application and compares two records: the live one from Config() and
// the one read back from disk. Writes are queued, so flushSaves with a deadline comes before a
// look at the file, except in the language test, where the spawn of the new process is the signal.
// Tests that need the UI or the auto-update loop call Start first, then draw with FramesUntil or
// wait with WaitSteps.
config::Config OnDisk() { return config::LoadConfig(false); }

TEST(Settings, ReadersGetCopiesThatShareNothing) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  config::Config a = e.app->Config();
  a.Theme = "changed";
  // The map is edited as well as the plain string: a copy that shared its Sorts would still pass
  // the Theme check.
  a.Sorts["internet"] = {"name", true};
  EXPECT_EQ(e.app->Config().Theme, "dark");
  EXPECT_FALSE(e.app->Config().Sort("internet"));
}

TEST(Settings, SortIsSavedOnlyForTabsThatRememberIt) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"favorites"};
  // A sort is already stored for a tab outside RememberSort, so the save below has to erase it,
  // not just skip it.
  c.Sorts["history"] = {"ping", false};
  Env& e = NewEnv(c);

  e.app->SaveSort("history", "name", true);
  EXPECT_FALSE(e.app->Config().Sort("history")) << "an unremembered sort leaves the live record";
  EXPECT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  // This proves something only because nothing before it, NewEnv included, creates the file.
  EXPECT_FALSE(store::testing::Exists(c.path)) << "and nothing is written";

  e.app->SaveSort("favorites", "players", true);
  EXPECT_EQ(e.app->Config().Sort("favorites"), (config::SortState{"players", true}));
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_EQ(OnDisk().Sort("favorites"), (config::SortState{"players", true}));

  // An empty column name clears the remembered sort, in memory and in the file.
  e.app->SaveSort("favorites", "", false);
  EXPECT_FALSE(e.app->Config().Sort("favorites"));
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_FALSE(OnDisk().Sort("favorites"));
}

TEST(Settings, WidthsStayInTheLiveRecordAndAreWrittenWhenRemembered) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberWidths = {"rating"};
  Env& e = NewEnv(c);
  // Both widths are exact as floats, so they can be compared with == after the trip through the
  // file.
  config::WidthMap w{{"name", 321.5f}, {"ping", 60}};

  // Unlike a sort, the widths of a tab that does not remember them stay in the live record; just
  // the write is left out.
  e.app->SaveWidths("history", &w);
  EXPECT_EQ(e.app->Config().Widths("history"), w);
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_FALSE(store::testing::Exists(c.path));

  e.app->SaveWidths("rating", &w);
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_EQ(OnDisk().Widths("rating"), w);

  // Null and an empty map both clear a tab's widths; null is tried on the remembered tab, the
  // empty map on the other.
  e.app->SaveWidths("rating", nullptr);
  EXPECT_TRUE(e.app->Config().Widths("rating").empty());
  config::WidthMap none;
  e.app->SaveWidths("history", &none);
  EXPECT_TRUE(e.app->Config().Widths("history").empty());
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_TRUE(OnDisk().Widths("rating").empty());
}

// Saves of every kind racing each other: the file always ends up holding the
// newest record, never an older copy written late.
TEST(Settings, InterleavedSavesNeverLeaveAnOlderCopyOnDisk) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.RememberSort = {"favorites"};
  c.RememberWidths = {"favorites"};
  Env& e = NewEnv(c);
  const std::vector<std::string> themes = config::AllThemes();
  // With a single theme every save would look alike, and a stale file could not be told from a
  // fresh one.
  ASSERT_GE(themes.size(), 2u);
  for (int round = 0; round < 5; ++round) {
    std::thread a([&] {
      // The index runs on across rounds, so neighbouring saves differ: round 1 with i = 3 gives
      // 23, which is themes[1] if there are two.
      for (int i = 0; i < 20; ++i)
        e.app->SaveSettings([&](config::Config& live) { live.SetTheme(themes[(round * 20 + i) % themes.size()]); });
    });
    std::thread b([&] {
      for (int i = 0; i < 60; ++i) {
        // The last pass, i = 59, leaves the sort at "name", not descending, and the width at 159.
        e.app->SaveSort("favorites", i % 2 ? "name" : "ping", i % 3 == 0);
        config::WidthMap w{{"name", static_cast<float>(100 + i)}};
        e.app->SaveWidths("favorites", &w);
      }
    });
    a.join();
    b.join();
    ASSERT_TRUE(e.app->flushSaves(Clock::now() + 5s));
    // SaveSettings's own tasks wait for the saver too; let them finish.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(e.app->flushSaves(Clock::now() + 5s));
    // The file is compared with the live record, not with fixed values, so the check holds for
    // whatever order the two threads ran in.
    config::Config live = e.app->Config(), disk = OnDisk();
    EXPECT_EQ(disk.Theme, live.Theme) << round;
    EXPECT_EQ(disk.Sort("favorites"), live.Sort("favorites")) << round;
    EXPECT_EQ(disk.Widths("favorites"), live.Widths("favorites")) << round;
  }
}

TEST(Settings, AnAnimationsChangeIsSavedWithoutARestart) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.Animations = false;
  Env& e = NewEnv(c);
  e.Start();
  EXPECT_FALSE(ui::Animations());
  // Counted before the save, so that one step more can be put down to the change.
  const int steps = e.Steps();
  e.app->SaveSettings([](config::Config& live) { live.Animations = true; });
  ASSERT_TRUE(e.FramesUntil([&] { return e.frames.canvas.Overlays().size() == 1; }));
  EXPECT_TRUE(e.FramesUntil([] { return ui::Animations(); })) << "switched on at once";
  auto notice = std::dynamic_pointer_cast<ui::DialogWindow>(e.frames.canvas.Overlays()[0]);
  EXPECT_EQ(notice->Title(), "Info");
  EXPECT_EQ(notice->Message(), "Settings saved");
  EXPECT_TRUE(e.WaitSteps(steps + 1)) << "the auto-update loop is woken";
  ASSERT_TRUE(e.app->flushSaves(Clock::now() + 2s));
  EXPECT_TRUE(OnDisk().Animations);
  // A restart would come with a delay, so give a wrong one time to show before checking that there
  // is none.
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(e.Spawns().empty());
  EXPECT_FALSE(instance::Restarting());
  // The switch is shared by the whole process; put it back for the tests that follow.
  ui::SetAnimations(false);
}

TEST(Settings, TheSavedAnimationsSettingIsAppliedAtStart) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.Animations = true;
  // Off beforehand, so the value seen after Start has to come from the config.
  ui::SetAnimations(false);
  NewEnv(c).Start();
  EXPECT_TRUE(ui::Animations());
  ui::SetAnimations(false);
}

// Runs in a process of its own because the restart sets process-wide state, such as Restarting and
// UIStopped, that would spill into other tests.
TEST(SettingsInOwnProcess, ALanguageChangeSavesThenRestartsWithTheFilteredArguments) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.Language = "en";
  Env& e = NewEnv(c, [](Parts& p) { p.executable = [] { return std::optional<std::string>("/bin/true"); }; });
  std::atomic<bool> released{false};
  std::atomic<bool> savedBeforeSpawn{false};
  e.app->OnRestartCleanUp = [&] { released = true; };
  // Both spellings of enableAuto must go and the link must stay, which leaves one argument for the
  // new process.
  e.app->Args = {"-enableAuto", "vtr://connect/10.0.0.1:27015", "--enableAuto=false"};
  e.Start();
  e.app->SaveSettings([](config::Config& live) { live.SetLanguage("de"); });
  ASSERT_TRUE(e.FramesUntil([&] { return e.frames.canvas.Overlays().size() == 1; }));
  EXPECT_EQ(std::dynamic_pointer_cast<ui::DialogWindow>(e.frames.canvas.Overlays()[0])->Message(),
            "Language changed. The app will restart.");
  // The restart runs rememberWindow on the UI thread, so keep drawing.
  ASSERT_TRUE(e.FramesUntil([&] { return !e.Spawns().empty(); }, 5s));
  savedBeforeSpawn = OnDisk().Language == "de";
  EXPECT_TRUE(savedBeforeSpawn);
  EXPECT_EQ(e.Spawns()[0].exe, "/usr/bin/true");
  EXPECT_EQ(e.Spawns()[0].args, (std::vector<std::string>{"vtr://connect/10.0.0.1:27015"}));
  EXPECT_TRUE(instance::Restarting());
  EXPECT_TRUE(released);
  EXPECT_TRUE(ui::UIStopped());
  // The exit waits on a single 1000 ms timer, fired here by hand.
  EXPECT_EQ(e.timers.Fire(1000ms), 1);
  EXPECT_EQ(e.exitCode, 0);
}

TEST(Settings, AFailedSaveIsLoggedAndTheLiveRecordKeepsTheChange) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  // A folder where the file belongs: no save can take its place.
  std::filesystem::create_directories(c.path);
  Env& e = NewEnv(c);
  e.Start();
  const int steps = e.Steps();
  ::testing::internal::CaptureStderr();
  e.app->SaveSettings([](config::Config& live) { live.SetTheme("light"); });
  ASSERT_TRUE(e.FramesUntil([&] { return e.frames.canvas.Overlays().size() == 1; }));
  const bool woken = e.WaitSteps(steps + 1);
  // Flushed before the capture ends, so that the failed write's message is in the log.
  const bool flushed = e.app->flushSaves(Clock::now() + 5s);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // True although the write failed: flushSaves tells that the queue was worked off, not that the
  // file was written.
  EXPECT_TRUE(flushed);
  EXPECT_TRUE(woken) << "the rest of the apply goes on";
  EXPECT_NE(log.find("failed to save config: "), std::string::npos) << log;
  EXPECT_EQ(std::dynamic_pointer_cast<ui::DialogWindow>(e.frames.canvas.Overlays()[0])->Message(), "Settings saved");
  EXPECT_EQ(e.app->Config().Theme, "light");
  // The failed save neither removed nor replaced the folder.
  EXPECT_TRUE(std::filesystem::is_directory(c.path));
}

TEST(Settings, AServerCacheChangeDeletesTheMasterCache) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  // The result is an error, so false means the cache was written; without the file the check below
  // would pass for nothing.
  ASSERT_FALSE(store::SaveMasterCache({"10.0.0.1:27015"}));
  e.app->SaveSettings([](config::Config& live) { live.SetCacheServers("none"); });
  // Polled, as the file need not be gone when SaveSettings returns.
  EXPECT_TRUE(Eventually([] { return !store::testing::Exists(store::Path("MasterCache.json")); }));
}

}  // namespace
}  // namespace app
