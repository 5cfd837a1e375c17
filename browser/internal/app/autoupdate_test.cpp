// The auto-update loop with a ticker the test ticks.
#include <gtest/gtest.h>

#include "internal/app/test_support.h"
#include "internal/testenv/own_process.h"

namespace app {
namespace {

using namespace testing;

// Drives the real auto-update loop by hand: the test fires the ticker and waits for the loop's
// step counter, so no real interval has to pass. Once a tick returns, the count is settled and can
// be compared directly. The refresh itself runs as a separate task, which is why expected
// refreshes are awaited with Eventually. Most cases zero the count with ScanStarted and then tick
// to one short of the threshold and once more.
config::Config Auto(const store::testing::TempDir& dir, std::vector<std::string> tabs, int64_t interval) {
  config::Config c = ConfigIn(dir);
  c.AutoUpdate = config::TabSet(tabs.begin(), tabs.end());
  c.AutoUpdateIntervalSec = interval;
  return c;
}

// Ticks once and waits until the loop has handled it.
void Tick(Env& e) {
  // Read before ticking; read afterwards, it could already include the step being waited for.
  const int before = e.Steps();
  ASSERT_TRUE(Eventually([&] { return e.ticker.load() != nullptr; }));
  e.ticker.load()->Tick();
  ASSERT_TRUE(e.WaitSteps(before + 1));
}

TEST(AutoUpdate, TicksPerInterval) {
  // Odd halves round down: 15 s and 31 s give 7 and 15 ticks. 601, 14, 0 and -5 lie outside the
  // allowed range and take the default interval, which also gives 15.
  struct Case {
    int64_t seconds, ticks;
  } cases[] = {{15, 7}, {30, 15}, {31, 15}, {601, 15}, {600, 300}, {14, 15}, {0, 15}, {-5, 15}};
  for (const Case& c : cases) {
    store::testing::TempDir dir;
    config::Config cfg = ConfigIn(dir);
    cfg.AutoUpdateIntervalSec = c.seconds;
    Env& e = NewEnv(cfg);
    EXPECT_EQ(e.app->autoUpdateTicksThreshold(), c.ticks) << c.seconds;
  }
}

TEST(AutoUpdate, WhichPagesTakePart) {
  store::testing::TempDir dir;
  config::Config c = Auto(dir, {"internet", "favorites", "rating"}, 30);
  // All three listed tabs have the setting on, so the refusals come from the rating limit and from
  // the internet page's own spec. History is refused because it is not listed.
  for (int64_t limit : {25, 0}) {
    c.RatingLimit = limit;
    Env& e = NewEnv(c);
    EXPECT_FALSE(e.app->autoUpdateEnabled("rating")) << "a custom limit or no limit switch it off: " << limit;
    EXPECT_FALSE(e.app->autoUpdateEnabled("internet")) << "the internet page never auto-updates";
    EXPECT_TRUE(e.app->autoUpdateEnabled("favorites"));
    EXPECT_FALSE(e.app->autoUpdateEnabled("history"));
  }
  c.RatingLimit = 50;
  EXPECT_TRUE(NewEnv(c).app->autoUpdateEnabled("rating"));
  // With no tab switched on the loop needs no ticker.
  EXPECT_FALSE(NewEnv(Auto(dir, {}, 30)).app->autoUpdateNeeded());
}

TEST(AutoUpdate, RefreshesTheShownPageEachIntervalOnlyWhenItTakesPart) {
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"favorites"}, 15));
  e.Start();
  FakePage& favorites = e.Page("favorites");
  // Ten ticks pass the threshold of 7 once, so a refresh did fall due and was turned down for the
  // page shown.
  for (int i = 0; i < 10; ++i) Tick(e);
  EXPECT_EQ(favorites.refreshes, 0) << "the internet page is shown";
  EXPECT_EQ(e.Page("internet").refreshes, 0);
  e.app->selectTab("favorites");
  // The count stands at 3 after the ten ticks; zeroing it makes the next seven a full interval.
  e.app->ScanStarted();
  for (int i = 0; i < 6; ++i) Tick(e);
  EXPECT_EQ(favorites.refreshes, 0);
  Tick(e);
  EXPECT_TRUE(Eventually([&] { return favorites.refreshes == 1; })) << "15 s: every 7 ticks";
  // The refresh zeroed the count, so the second one is again seven ticks away.
  for (int i = 0; i < 7; ++i) Tick(e);
  EXPECT_TRUE(Eventually([&] { return favorites.refreshes == 2; }));
}

TEST(AutoUpdate, AnOpenDialogDefersTheRefreshToTheFirstTickAfterIt) {
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"history"}, 15));
  e.Start();
  e.app->selectTab("history");
  FakePage& history = e.Page("history");
  e.app->ScanStarted();
  // Begin marks a dialog as open without building one, and the function it returns closes it.
  ui::EndFunc end = e.app->Dialogs()->Begin();
  // More than four intervals of 7 ticks pass while the dialog is open.
  for (int i = 0; i < 30; ++i) Tick(e);
  EXPECT_EQ(history.refreshes, 0);
  EXPECT_EQ(e.app->cronTicks(), 30) << "the count keeps growing";
  end();
  // This is tick 31, already past the threshold. It brings one refresh and a zero count, with no
  // catching up for the intervals missed.
  Tick(e);
  EXPECT_TRUE(Eventually([&] { return history.refreshes == 1; }));
  EXPECT_EQ(e.app->cronTicks(), 0);
}

TEST(AutoUpdate, InTheBackgroundTheDueRefreshIsSkippedAndTheCountStartsAgain) {
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"history"}, 15));
  e.Start();
  e.app->selectTab("history");
  e.app->ScanStarted();
  e.app->setAppActive(false);
  // The seventh tick is due and zeroes the count although the refresh is skipped.
  for (int i = 0; i < 7; ++i) Tick(e);
  EXPECT_EQ(e.app->cronTicks(), 0);
  e.app->setAppActive(true);
  // Six ticks would be enough for a refresh had the count not started again in the background.
  for (int i = 0; i < 6; ++i) Tick(e);
  EXPECT_EQ(e.Page("history").refreshes, 0) << "a full interval after coming back";
  Tick(e);
  EXPECT_TRUE(Eventually([&] { return e.Page("history").refreshes == 1; }));
}

TEST(AutoUpdate, AScanStartPutsTheNextRefreshAWholeIntervalAway) {
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"rating"}, 30));
  e.Start();
  e.app->selectTab("rating");
  e.app->ScanStarted();
  for (int i = 0; i < 5; ++i) Tick(e);
  e.app->ScanStarted();  // a manual refresh 10 s in
  // 5 + 14 = 19 ticks in all, past the threshold of 15, so a refresh here would mean that the
  // second ScanStarted had not reset the count.
  for (int i = 0; i < 14; ++i) Tick(e);
  EXPECT_EQ(e.Page("rating").refreshes, 0);
  Tick(e);
  EXPECT_TRUE(Eventually([&] { return e.Page("rating").refreshes == 1; }));
}

TEST(AutoUpdate, SettingsSavesStopAndStartTheTicker) {
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"favorites"}, 30));
  e.Start();
  ASSERT_TRUE(Eventually([&] { return e.ticker.load() != nullptr; }));
  // Taken once the ticker exists. Each save below wakes the loop for one step, so the waits count
  // up from here.
  const int steps = e.Steps();
  e.app->SaveSettings([](config::Config& c) { c.AutoUpdate.clear(); });
  ASSERT_TRUE(e.WaitSteps(steps + 1));
  EXPECT_EQ(e.ticker.load(), nullptr) << "no page auto-updates: no ticker";
  e.app->SaveSettings([](config::Config& c) { c.AutoUpdate = {"history"}; });
  ASSERT_TRUE(e.WaitSteps(steps + 2));
  EXPECT_NE(e.ticker.load(), nullptr);
  // The first ticker was destroyed when the last tab was switched off, so switching one on again
  // has to make a second.
  EXPECT_EQ(e.tickersMade, 2);
  // One page auto-updates before and after this save, so the loop finds its ticker running and
  // leaves it alone.
  e.app->SaveSettings([](config::Config& c) { c.AutoUpdate = {"history", "rating"}; });
  ASSERT_TRUE(e.WaitSteps(steps + 3));
  EXPECT_EQ(e.tickersMade, 2) << "a running ticker keeps its phase";
}

// Started on the page, auto-updating only it, with the count at 0.
Env& Showing(const store::testing::TempDir& dir, const std::string& page, int64_t interval) {
  Env& e = NewEnv(Auto(dir, {page}, interval));
  e.Start();
  e.app->selectTab(page);
  e.app->ScanStarted();
  return e;
}

TEST(AutoUpdate, ASettingsSaveRestartsTheCountUnderTheNewInterval) {
  store::testing::TempDir dir;
  Env& e = Showing(dir, "favorites", 30);
  FakePage& favorites = e.Page("favorites");
  // A baseline, so the checks below count just the refreshes that follow.
  const int before = favorites.refreshes;
  for (int i = 0; i < 10; ++i) Tick(e);
  ASSERT_EQ(e.app->cronTicks(), 10);
  const int steps = e.Steps();
  // The threshold drops from 15 to 7. The 10 ticks already counted would make the very next tick
  // due if the save did not zero them.
  e.app->SaveSettings([](config::Config& c) { c.AutoUpdateIntervalSec = 15; });
  ASSERT_TRUE(e.WaitSteps(steps + 1));
  EXPECT_EQ(e.app->cronTicks(), 0);
  EXPECT_EQ(e.tickersMade, 1) << "the running ticker is kept";
  // The saved notice is a dialog: close it before ticking on.
  ASSERT_TRUE(e.FramesUntil([&] { return e.app->Keys() != nullptr; }));
  // Goes through the same key routing as a real key press, which needs the dialog's keys to be in
  // place; hence the wait before it.
  e.app->onTypedKey("Escape");
  ASSERT_TRUE(e.FramesUntil([&] { return !e.app->Dialogs()->IsOpen(); }));
  for (int i = 0; i < 6; ++i) Tick(e);
  EXPECT_EQ(favorites.refreshes, before) << "10 ticks before the save do not count";
  Tick(e);
  EXPECT_TRUE(Eventually([&] { return favorites.refreshes == before + 1; })) << "15 s now: 7 ticks";
}

// The closed window shuts the process down for good.
TEST(AutoUpdateInOwnProcess, TheLoopEndsWhenTheWindowHasClosed) {
  if (testenv::RanInOwnProcess()) return;
  store::testing::TempDir dir;
  Env& e = NewEnv(Auto(dir, {"favorites"}, 30));
  e.Start();
  // Without this wait a null ticker at the end could mean that the loop had not made one yet, not
  // that it had ended.
  ASSERT_TRUE(Eventually([&] { return e.ticker.load() != nullptr; }));
  e.app->windowClosed();
  // The loop destroys its ticker after leaving the poll loop, so the null pointer shows that it
  // got there.
  EXPECT_TRUE(Eventually([&] { return e.ticker.load() == nullptr; }));
}

}  // namespace
}  // namespace app
