// The status line and its flashes.
#include <gtest/gtest.h>

#include "internal/app/test_support.h"

namespace app {
namespace {

using namespace testing;

// Checks when an expired flash leads to a new filter pass, the step that brings the counts line
// back. The timers are fakes: a test takes or fires the 2000 ms ones by hand, and Frame must run
// before the label's text is read, since SetStatus hands its change to the UI thread. FakeTable
// counts the passes.
TEST(Status, OnlyTheLatestFlashRestoresTheCountsAndNotDuringAScan) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakeTable& t = e.Table("internet");
  const int before = t.filterPasses;
  e.app->FlashStatus("first");
  e.app->FlashStatus("second");
  e.frames.Frame();
  EXPECT_EQ(e.app->StatusLabel()->text, "second");
  auto due = e.timers.Take(2000ms);
  ASSERT_EQ(due.size(), 2u);
  due[0].fn();
  EXPECT_EQ(t.filterPasses, before) << "an older flash leaves the line to the newer one";
  due[1].fn();
  EXPECT_EQ(t.filterPasses, before + 1) << "the counts line comes back";

  e.app->FlashStatus("third");
  t.scanning = true;
  e.timers.Fire(2000ms);
  EXPECT_EQ(t.filterPasses, before + 1) << "the scan keeps the line up to date";
}

TEST(Status, APlainStatusAfterAFlashIsStillReplacedWhenItExpires) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakeTable& t = e.Table("internet");
  const int before = t.filterPasses;
  e.app->FlashStatus("flash");
  // A plain status does not advance the flash sequence, so the flash's timer still counts as the
  // latest and runs the filter pass.
  e.app->SetStatus("plain");
  e.frames.Frame();
  EXPECT_EQ(e.app->StatusLabel()->text, "plain");
  e.timers.Fire(2000ms);
  EXPECT_EQ(t.filterPasses, before + 1);
}

}  // namespace
}  // namespace app
