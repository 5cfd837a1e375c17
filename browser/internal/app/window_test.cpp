// The main window on a headless canvas: pages, buttons and key routing.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include "internal/app/test_support.h"

namespace app {
namespace {

using namespace testing;

config::Config With(const store::testing::TempDir& dir, const std::function<void(config::Config&)>& f) {
  config::Config c = ConfigIn(dir);
  f(c);
  return c;
}

TEST(MainWindow, StartTabThatIsNoPageStartsOnInternet) {
  for (const char* start : {"players", "nonsense", ""}) {
    store::testing::TempDir dir;
    Env& e = NewEnv(With(dir, [&](config::Config& c) { c.StartTab = start; }));
    e.Start();
    EXPECT_EQ(e.app->CurrentTab(), "internet") << start;
    EXPECT_EQ(e.app->UI().shown, "internet");
  }
  store::testing::TempDir dir;
  Env& e = NewEnv(With(dir, [&](config::Config& c) { c.StartTab = "history"; }));
  e.Start();
  EXPECT_EQ(e.app->UI().shown, "history");
}

TEST(MainWindow, PageButtonsFollowTheCurrentPage) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  const auto& ui = e.app->UI();
  ASSERT_EQ(ui.tabButtons.size(), 4u);
  EXPECT_EQ(ui.tabButtons.at("internet")->text, "Internet");
  struct Case {
    const char* page;
    bool add, clear;
  } cases[] = {{"favorites", true, false}, {"history", false, true}, {"rating", false, false}, {"internet", false, false}};
  for (const Case& c : cases) {
    e.app->selectTab(c.page);
    e.frames.Frame();
    EXPECT_EQ(ui.addBtn->Visible(), c.add) << c.page;
    EXPECT_EQ(ui.clearHistoryBtn->Visible(), c.clear) << c.page;
    for (auto& [name, b] : ui.tabButtons)
      EXPECT_EQ(b->importance, name == c.page ? ui::Importance::High : ui::Importance::Medium) << name;
  }
  e.app->selectTab("favorites");
  ui.addBtn->Tap();
  EXPECT_EQ(e.favorites->addDialogs, 1);
  e.app->selectTab("history");
  ui.clearHistoryBtn->Tap();
  EXPECT_EQ(e.history->clears, 1);
}

TEST(MainWindow, AutoLoadReloadsPagesButInternetOnlyWhileEmpty) {
  store::testing::TempDir dir;
  Env& e = NewEnv(With(dir, [](config::Config& c) { c.AutoLoad = {"internet", "favorites"}; }));
  e.Start();
  FakePage& internet = e.Page("internet");
  FakePage& favorites = e.Page("favorites");
  EXPECT_TRUE(Eventually([&] { return internet.refreshes == 1; })) << "the start page loads";
  internet.table.hasData = true;
  e.app->selectTab("favorites");
  e.app->selectTab("favorites");
  EXPECT_TRUE(Eventually([&] { return favorites.refreshes == 2; })) << "favorites reload each time";
  EXPECT_GE(internet.table.quietStops, 1) << "leaving a page stops its scan quietly";
  const int passes = internet.table.filterPasses;
  e.app->selectTab("internet");
  EXPECT_TRUE(Eventually([&] { return internet.table.filterPasses == passes + 1; }));
  EXPECT_EQ(internet.refreshes, 1) << "a loaded internet page is not reloaded";

  FakePage& history = e.Page("history");
  e.app->selectTab("history");
  e.frames.Frame();
  EXPECT_EQ(e.app->StatusLabel()->text, "Ready");
  EXPECT_EQ(history.refreshes, 0);
  EXPECT_GE(history.table.mainSelectionClears, 1);
}

TEST(MainWindow, SwitchingByKeysStopsAtTheEndsExceptSpace) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  struct Step {
    int key;
    const char* after;
  } steps[] = {{GLFW_KEY_LEFT, "internet"},      {GLFW_KEY_RIGHT, "favorites"}, {GLFW_KEY_PAGE_DOWN, "history"},
               {GLFW_KEY_RIGHT, "rating"},       {GLFW_KEY_RIGHT, "rating"},    {GLFW_KEY_PAGE_DOWN, "rating"},
               {GLFW_KEY_SPACE, "internet"},     {GLFW_KEY_PAGE_UP, "internet"}, {GLFW_KEY_SPACE, "favorites"},
               {GLFW_KEY_PAGE_UP, "internet"}};
  for (const Step& s : steps) {
    e.frames.Key(s.key);
    EXPECT_EQ(e.app->CurrentTab(), s.after) << keyName(s.key);
  }
}

TEST(MainWindow, RowKeysReachTheCurrentTable) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  e.app->selectTab("favorites");
  FakeTable& t = e.Table("favorites");
  e.frames.Key(GLFW_KEY_UP);
  e.frames.Key(GLFW_KEY_DOWN);
  e.frames.Key(GLFW_KEY_DOWN);
  EXPECT_EQ(t.movesUp, 1);
  EXPECT_EQ(t.movesDown, 2);
  e.frames.Key(GLFW_KEY_DELETE);
  EXPECT_EQ(t.removes, 0) << "nothing selected";
  t.selected = true;
  e.frames.Key(GLFW_KEY_DELETE);
  EXPECT_EQ(t.removes, 1);
  const int clears = t.mainSelectionClears;
  e.frames.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(t.mainSelectionClears, clears + 1);
  e.app->selectTab("internet");
  e.Table("internet").selected = true;
  e.frames.Key(GLFW_KEY_DELETE);
  EXPECT_EQ(e.Table("internet").removes, 0) << "the internet page has no Remove action";
}

TEST(MainWindow, TypingInAQuickConnectFieldNeverSwitchesPages) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  auto entry = e.Table("internet").quick;
  ASSERT_TRUE(entry);
  e.frames.canvas.Focus(entry.get());
  e.frames.Frame();
  EXPECT_FALSE(e.app->isMainWindowFocus());
  for (int key : {GLFW_KEY_SPACE, GLFW_KEY_RIGHT, GLFW_KEY_PAGE_DOWN, GLFW_KEY_ENTER}) e.frames.Key(key);
  EXPECT_EQ(e.app->CurrentTab(), "internet");
}

TEST(MainWindow, AnyKeyClosesTheFilterPopUp) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakeTable& t = e.Table("internet");
  t.filtersShown = true;
  e.frames.Key(GLFW_KEY_A);
  EXPECT_FALSE(t.filtersShown);
}

TEST(MainWindow, F5StopsAScanAndRefreshesAfterwards) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakePage& p = e.Page("internet");
  p.table.scanning = true;
  p.table.hasData = true;
  e.frames.Key(GLFW_KEY_F5);
  EXPECT_EQ(p.table.stops, 1);
  EXPECT_EQ(e.timers.Fire(50ms), 1);
  ASSERT_TRUE(e.FramesUntil([&] { return p.refreshes == 1; }));
  EXPECT_EQ(p.table.dataClears, 1);
  EXPECT_EQ(p.table.selectionClears, 1);

  // A scan that has not stopped within the 50 ms: the press does nothing.
  p.table.scanning = true;
  e.app->onRefreshClicked();
  e.frames.Frame();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(p.refreshes, 1);
}

TEST(MainWindow, TheTopDialogsKeysFireOnceForConfirmAndEachTimeForRefresh) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  int confirms = 0, cancels = 0, refreshes = 0, copies = 0, pastes = 0;
  ui::EndFunc end;
  e.app->Dialogs()->Run([&](ui::EndFunc done) {
    end = done;
    e.app->Dialogs()->AllKeys(ui::DialogKeys{[&] { ++confirms; }, [&] { ++cancels; }, [&] { ++refreshes; },
                                             [&] { ++copies; }, [&] { ++pastes; }});
  });
  ASSERT_TRUE(e.FramesUntil([&] { return e.app->Keys() != nullptr; }));
  e.frames.Key(GLFW_KEY_F5);
  e.frames.Key(GLFW_KEY_F5);
  EXPECT_EQ(refreshes, 2);
  e.frames.Key(GLFW_KEY_C, GLFW_MOD_CONTROL);
  e.frames.Key(GLFW_KEY_V, GLFW_MOD_CONTROL);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(pastes, 1);
  e.frames.Key(GLFW_KEY_SPACE);
  EXPECT_EQ(e.app->CurrentTab(), "internet") << "no page switching under a dialog";
  e.frames.Frame({ui::KeyEvent{GLFW_KEY_ENTER, 0}, ui::KeyEvent{GLFW_KEY_ENTER, 0}});
  e.frames.Key(GLFW_KEY_KP_ENTER);
  e.frames.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(confirms, 1) << "a repeated Return fires once";
  EXPECT_EQ(cancels, 0);
  end();
  EXPECT_FALSE(e.app->Dialogs()->IsOpen());
  EXPECT_EQ(e.app->Keys(), nullptr);
}

TEST(MainWindow, ConnectButtonFollowsTheSelection) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakeTable& t = e.Table("internet");
  auto& connect = *e.app->UI().connectBtn;
  EXPECT_FALSE(connect.Visible());
  t.selected = true;
  e.app->SelectionChanged();
  e.frames.Frame();
  EXPECT_TRUE(connect.Visible());
  EXPECT_FALSE(connect.Disabled());
  t.full = true;
  e.app->SelectionChanged();
  e.frames.Frame();
  EXPECT_TRUE(connect.Disabled());
  t.selected = false;
  e.app->SelectionChanged();
  e.frames.Frame();
  EXPECT_FALSE(connect.Visible());
}

TEST(MainWindow, StopAndRefreshTradePlacesWhileScanning) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  const auto& ui = e.app->UI();
  EXPECT_TRUE(ui.refreshBtn->Visible());
  EXPECT_FALSE(ui.stopBtn->Visible());
  e.Table("internet").scanning = true;
  e.app->ScanStateChanged();
  e.frames.Frame();
  EXPECT_FALSE(ui.refreshBtn->Visible());
  EXPECT_TRUE(ui.stopBtn->Visible());
  ui.stopBtn->Tap();
  EXPECT_EQ(e.Table("internet").stops, 1);
  e.app->ScanStateChanged();
  e.frames.Frame();
  EXPECT_TRUE(ui.refreshBtn->Visible());
}

TEST(MainWindow, EveryQuickConnectFieldShowsTheSameText) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  auto internet = e.Table("internet").quick, rating = e.Table("rating").quick;
  ASSERT_TRUE(internet && rating);
  EXPECT_EQ(internet->placeHolder, "Server address");
  internet->SetText("10.0.0.1");
  internet->OnChanged("10.0.0.1");
  EXPECT_EQ(rating->Text(), "10.0.0.1");
  EXPECT_EQ(e.app->QuickAddress(), "10.0.0.1");
  e.app->SetQuickAddress("");
  EXPECT_EQ(internet->Text(), "");
  EXPECT_EQ(rating->Text(), "");
}

}  // namespace
}  // namespace app
