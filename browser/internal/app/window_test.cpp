// The main window on a headless canvas: pages, buttons and key routing.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <sys/stat.h>

#include <cstdlib>

#include "internal/app/test_support.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/dialogwin.h"
#include "internal/app/ui/rows.h"

namespace app {
namespace {

using namespace testing;

// Runs the application window on a canvas the test steps itself, so no display is needed. A test
// builds a configuration in its own temporary directory, makes an Env from it and calls Start. It
// then acts through selectTab, Tap or frames.Key and reads the counters that the fake pages and
// tables keep. Button visibility is read after a Frame, and results that may come later are
// awaited with Eventually or FramesUntil. This helper gives a test a configuration with a few
// fields changed before the application sees it.
config::Config With(const store::testing::TempDir& dir, const std::function<void(config::Config&)>& f) {
  config::Config c = ConfigIn(dir);
  f(c);
  return c;
}

// The names go straight into the field, past the normalising in SetStartTab, so the fallback to
// internet has to happen after the setter's place in the chain.
TEST(MainWindow, StartTabThatIsNoPageStartsOnInternet) {
  for (const char* start : {"players", "nonsense", ""}) {
    store::testing::TempDir dir;
    Env& e = NewEnv(With(dir, [&](config::Config& c) { c.StartTab = start; }));
    e.Start();
    EXPECT_EQ(e.app->CurrentTab(), "internet") << start;
    EXPECT_EQ(e.app->UI().shown, "internet");
  }
  // A valid page other than the fallback must be kept; without this the loop above would also pass
  // if the setting were ignored.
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
  } cases[] = {
      {"favorites", true, false}, {"history", false, true}, {"rating", false, false}, {"internet", false, false}};
  // The application starts on internet, so putting that page last makes each case a real change of
  // page.
  for (const Case& c : cases) {
    e.app->selectTab(c.page);
    // The buttons are checked after a frame has passed, not straight after the page change.
    e.frames.Frame();
    EXPECT_EQ(ui.addBtn->Visible(), c.add) << c.page;
    EXPECT_EQ(ui.clearHistoryBtn->Visible(), c.clear) << c.page;
    // Goes over all the page buttons, so the one highlighted before must have dropped back: on
    // history, favorites has to be Medium again.
    for (auto& [name, b] : ui.tabButtons)
      EXPECT_EQ(b->importance, name == c.page ? ui::Importance::High : ui::Importance::Medium) << name;
  }
  // The loop ended on internet, where both buttons are hidden, so each tap first selects the page
  // that shows its button.
  e.app->selectTab("favorites");
  ui.addBtn->Tap();
  EXPECT_EQ(e.favorites->addDialogs, 1);
  e.app->selectTab("history");
  ui.clearHistoryBtn->Tap();
  EXPECT_EQ(e.history->clears, 1);
}

// Favorites and internet are set to load by themselves; history is left out and serves as the
// counterexample at the end.
TEST(MainWindow, AutoLoadReloadsPagesButInternetOnlyWhileEmpty) {
  store::testing::TempDir dir;
  Env& e = NewEnv(With(dir, [](config::Config& c) { c.AutoLoad = {"internet", "favorites"}; }));
  e.Start();
  FakePage& internet = e.Page("internet");
  FakePage& favorites = e.Page("favorites");
  EXPECT_TRUE(Eventually([&] { return internet.refreshes == 1; })) << "the start page loads";
  // Marks the page as loaded, which is what decides between a reload and a mere filter pass when
  // it is selected again below.
  internet.table.hasData = true;
  // The second call selects the page already shown and must still reload it, hence two refreshes.
  e.app->selectTab("favorites");
  e.app->selectTab("favorites");
  EXPECT_TRUE(Eventually([&] { return favorites.refreshes == 2; })) << "favorites reload each time";
  EXPECT_GE(internet.table.quietStops, 1) << "leaving a page stops its scan quietly";
  // Earlier steps may have filtered already, so the count is taken just before the switch and
  // compared as a difference.
  const int passes = internet.table.filterPasses;
  e.app->selectTab("internet");
  // Waiting for the filter pass first shows that the visit was handled; checking the refresh count
  // at once could pass simply by being too early.
  EXPECT_TRUE(Eventually([&] { return internet.table.filterPasses == passes + 1; }));
  EXPECT_EQ(internet.refreshes, 1) << "a loaded internet page is not reloaded";

  // A page without automatic loading goes to Ready and drops its selection, with no refresh.
  FakePage& history = e.Page("history");
  e.app->selectTab("history");
  e.frames.Frame();
  EXPECT_EQ(e.app->StatusLabel()->text, "Ready");
  EXPECT_EQ(history.refreshes, 0);
  EXPECT_GE(history.table.mainSelectionClears, 1);
}

// The page order is internet, favorites, history, rating. Arrows and Page keys stay put at either
// end, while Space goes from rating round to internet.
TEST(MainWindow, SwitchingByKeysStopsAtTheEndsExceptSpace) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  struct Step {
    int key;
    const char* after;
  } steps[] = {{GLFW_KEY_LEFT, "internet"},   {GLFW_KEY_RIGHT, "favorites"},  {GLFW_KEY_PAGE_DOWN, "history"},
               {GLFW_KEY_RIGHT, "rating"},    {GLFW_KEY_RIGHT, "rating"},     {GLFW_KEY_PAGE_DOWN, "rating"},
               {GLFW_KEY_SPACE, "internet"},  {GLFW_KEY_PAGE_UP, "internet"}, {GLFW_KEY_SPACE, "favorites"},
               {GLFW_KEY_PAGE_UP, "internet"}};
  // The steps form one walk: each starts on the page the previous one left, so moving or removing
  // a row changes what the later rows should expect.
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
  // Delete is tried before anything is selected, so the removal counted further down is due to the
  // selection and not to the key alone.
  e.frames.Key(GLFW_KEY_DELETE);
  EXPECT_EQ(t.removes, 0) << "nothing selected";
  t.Select(std::make_shared<model::GameServer>());
  e.frames.Key(GLFW_KEY_DELETE);
  EXPECT_EQ(t.removes, 1);
  // Selecting the page may have cleared the selection already, so Escape is measured as one more
  // than the count so far.
  const int clears = t.mainSelectionClears;
  e.frames.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(t.mainSelectionClears, clears + 1);
  // Repeats the Delete that worked on favorites, again with a row selected, so that the page is
  // what makes the difference.
  e.app->selectTab("internet");
  e.Table("internet").Select(std::make_shared<model::GameServer>());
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
  // The frame lets the new focus settle before the window is asked whether it still owns the keys.
  e.frames.Frame();
  EXPECT_FALSE(e.app->isMainWindowFocus());
  // Checking the page once at the end is enough. Space, Right and Page Down each move forward from
  // internet, and even three such moves would end on rating, so a leaked key cannot cancel
  // another.
  for (int key : {GLFW_KEY_SPACE, GLFW_KEY_RIGHT, GLFW_KEY_PAGE_DOWN, GLFW_KEY_ENTER}) e.frames.Key(key);
  EXPECT_EQ(e.app->CurrentTab(), "internet");
}

TEST(MainWindow, AnyKeyClosesTheFilterPopUp) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakeTable& t = e.Table("internet");
  // The flag is set by hand in place of opening the pop-up, and has to be set again before each
  // further key because the previous key cleared it.
  t.filtersShown = true;
  e.frames.Key(GLFW_KEY_A);
  EXPECT_FALSE(t.filtersShown);
  // Keys the routing has no name for close it too.
  for (int key : {GLFW_KEY_COMMA, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_KP_5}) {
    t.filtersShown = true;
    e.frames.Key(key);
    EXPECT_FALSE(t.filtersShown) << key;
  }
  EXPECT_EQ(e.app->CurrentTab(), "internet");
}

TEST(MainWindow, F5StopsAScanAndRefreshesAfterwards) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  FakePage& p = e.Page("internet");
  // Both flags matter: a running scan makes F5 stop it first, and existing data lets the test see
  // that the refresh starts from empty.
  p.table.scanning = true;
  p.table.hasData = true;
  e.frames.Key(GLFW_KEY_F5);
  EXPECT_EQ(p.table.stops, 1);
  // The refresh does not follow within the key press. It waits on a 50 ms timer, and exactly one
  // such timer must be pending; the test fires it rather than letting time pass.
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
  // Keeps the dialog's end function outside the callback, so the test can close the dialog after
  // the key checks.
  ui::EndFunc end;
  e.app->Dialogs()->Run([&](ui::EndFunc done) {
    end = done;
    e.app->Dialogs()->AllKeys(ui::DialogKeys{[&] { ++confirms; }, [&] { ++cancels; }, [&] { ++refreshes; },
                                             [&] { ++copies; }, [&] { ++pastes; }});
  });
  // The keys must be registered before the first one is sent, or F5 would go to the page instead
  // of the dialog.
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
  // Two Returns in the same frame are the hard case: the first must use up the confirm before the
  // second is handled.
  e.frames.Frame({ui::KeyEvent{GLFW_KEY_ENTER, 0}, ui::KeyEvent{GLFW_KEY_ENTER, 0}});
  e.frames.Key(GLFW_KEY_KP_ENTER);
  // Escape after a confirm must not cancel as well; the dialog has had its one answer, so cancels
  // stays at 0.
  e.frames.Key(GLFW_KEY_ESCAPE);
  EXPECT_EQ(confirms, 1) << "a repeated Return fires once";
  EXPECT_EQ(cancels, 0);
  // Ending the dialog also takes its key handlers away. They refer to the counters above, so this
  // has to happen before the test returns.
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
  auto server = std::make_shared<model::GameServer>();
  // Connect is enabled here for a server that has answered and has room, 5 players of 10; with 10
  // of 10 the button stays visible but disabled.
  server->Queried = server->Alive = true;
  server->Players = 5;
  server->MaxPlayers = 10;
  t.Select(server);
  // The test reports the change itself after selecting in the fake table, then lets a frame pass
  // before looking at the button.
  e.app->SelectionChanged();
  e.frames.Frame();
  EXPECT_TRUE(connect.Visible());
  EXPECT_FALSE(connect.Disabled());
  // A copy is used so that the player count is the sole difference and the row selected earlier is
  // not altered behind the window's back.
  auto full = std::make_shared<model::GameServer>(*server);
  full->Players = 10;
  t.Select(full);
  e.app->SelectionChanged();
  e.frames.Frame();
  EXPECT_TRUE(connect.Disabled());
  // No selection hides the button, whereas a full server merely disables it.
  t.Select(nullptr);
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
  // Setting the flag on the fake table is not enough; the window swaps the two buttons when it is
  // told that the scan state changed.
  e.app->ScanStateChanged();
  e.frames.Frame();
  EXPECT_FALSE(ui.refreshBtn->Visible());
  EXPECT_TRUE(ui.stopBtn->Visible());
  ui.stopBtn->Tap();
  EXPECT_EQ(e.Table("internet").stops, 1);
  // The test never resets the scanning flag, so Refresh can return here only because stopping the
  // table ended the scan.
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
  // OnChanged is called by hand to stand for typing; it carries the text from this field to the
  // other pages' fields and to QuickAddress.
  internet->OnChanged("10.0.0.1");
  EXPECT_EQ(rating->Text(), "10.0.0.1");
  EXPECT_EQ(e.app->QuickAddress(), "10.0.0.1");
  // The other direction: a value set on the application reaches the fields, including the one that
  // was typed in.
  e.app->SetQuickAddress("");
  EXPECT_EQ(internet->Text(), "");
  EXPECT_EQ(rating->Text(), "");
}

// The status line and the button row beside it, as buildUI laid them out.
std::pair<std::shared_ptr<ui::Label>, std::vector<std::shared_ptr<ui::Button>>> StatusBar(BrowserApp& a) {
  // Walks down from the minimum-size root through its border to the bottom bar. A layout of
  // another shape gives an empty pair, so the caller's check of the label fails instead of a null
  // pointer being followed.
  auto root = std::dynamic_pointer_cast<ui::MinSizeLayout>(a.Content());
  if (!root || root->objects.size() != 1) return {};
  auto border = std::dynamic_pointer_cast<Border>(root->objects[0]);
  if (!border) return {};
  auto bar = std::dynamic_pointer_cast<HBox>(border->bottom);
  if (!bar || bar->objects.size() != 2) return {};
  // A child that is not a button is kept as a null entry, so positions still match the layout and
  // the caller can name the odd one.
  std::vector<std::shared_ptr<ui::Button>> buttons;
  if (auto row = std::dynamic_pointer_cast<HBox>(bar->objects[1]))
    for (auto& o : row->objects) buttons.push_back(std::dynamic_pointer_cast<ui::Button>(o));
  return {std::dynamic_pointer_cast<ui::Label>(bar->objects[0]), buttons};
}

TEST(MainWindow, StatusBarHoldsSevenButtonsRightOfTheStatusLine) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  auto root = std::dynamic_pointer_cast<ui::MinSizeLayout>(e.app->Content());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->MinSize().x, 1000);
  EXPECT_EQ(root->MinSize().y, 600);
  auto [label, buttons] = StatusBar(*e.app);
  ASSERT_EQ(label, e.app->StatusLabel()) << "the status line fills the bar's left";
  EXPECT_EQ(label->text, "Ready");
  const auto& ui = e.app->UI();
  // The rows stand in screen order, left to right, and the taps further down rely on it: index 1
  // is Launch Game and index 6 is Settings.
  struct Want {
    std::shared_ptr<ui::Button> field;  // null: a button mainUI does not keep
    const char* text;
    const char* icon;
    ui::Importance importance;
    bool shown;
  } want[] = {
      {ui.connectBtn, "Connect", "login", ui::Importance::Success, false},
      {nullptr, "Launch Game", "play", ui::Importance::Success, true},
      {ui.addBtn, "Add", "plus", ui::Importance::Medium, false},
      {ui.clearHistoryBtn, "Clear", "delete", ui::Importance::Warning, false},
      {ui.refreshBtn, "Refresh", "viewRefresh", ui::Importance::Medium, true},
      {ui.stopBtn, "Stop", "stop", ui::Importance::Warning, false},
      {nullptr, "Settings", "settings", ui::Importance::Medium, true},
  };
  // Must stop the test on a mismatch, as the loop uses one index for both lists.
  ASSERT_EQ(buttons.size(), std::size(want));
  for (size_t i = 0; i < buttons.size(); ++i) {
    ASSERT_TRUE(buttons[i]) << i;
    const Want& w = want[i];
    if (w.field) {
      EXPECT_EQ(buttons[i], w.field) << w.text;
    }
    EXPECT_EQ(buttons[i]->text, w.text);
    ASSERT_TRUE(buttons[i]->icon) << w.text;
    EXPECT_EQ(buttons[i]->icon->name, w.icon) << w.text;
    EXPECT_EQ(buttons[i]->importance, w.importance) << w.text;
    EXPECT_EQ(buttons[i]->Visible(), w.shown) << w.text;
  }

  // Launch Game starts the game alone, even with a row selected.
  auto row = std::make_shared<model::GameServer>();
  row->IP = "127.0.0.1";
  row->Port = 27015;
  e.Table("internet").Select(row);
  buttons[1]->Tap();
  ASSERT_EQ(e.Launches(), 1u);
  // An empty target means the game starts without a server, although a row is selected at this
  // point.
  EXPECT_FALSE(e.launches[0].target);
  buttons[6]->Tap();
  EXPECT_EQ(e.settingsShown, 1);
  // Connect launches the selected row.
  e.app->SelectionChanged();
  e.frames.Frame();
  ASSERT_TRUE(ui.connectBtn->Visible());
  ui.connectBtn->Tap();
  ASSERT_EQ(e.Launches(), 2u);
  ASSERT_TRUE(e.launches[1].target);
  EXPECT_EQ(e.launches[1].target->Host, "127.0.0.1");
  EXPECT_EQ(e.launches[1].target->Port, 27015);
  // Refresh reloads the page from empty.
  FakePage& internet = e.Page("internet");
  internet.table.hasData = true;
  // The start page may have been refreshed already, so the tap is measured against the count
  // before it.
  const int before = internet.refreshes;
  ui.refreshBtn->Tap();
  EXPECT_TRUE(Eventually([&] { return internet.refreshes == before + 1; }));
  EXPECT_EQ(internet.table.dataClears, 1);
  EXPECT_GE(internet.table.waits, 1);
}

TEST(MainWindow, PageButtonsSelectTheirPages) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  const auto& buttons = e.app->UI().tabButtons;
  // Starts with a page other than internet, so that the first tap changes something, and ends on
  // internet, which the repeated tap after the loop depends on.
  for (const char* name : {"rating", "history", "favorites", "internet"}) {
    const pageSpec spec = e.Table(name).spec;
    EXPECT_EQ(buttons.at(name)->icon, spec.Icon) << name;
    buttons.at(name)->Tap();
    e.frames.Frame();
    EXPECT_EQ(e.app->CurrentTab(), name);
    EXPECT_EQ(e.app->UI().shown, name);
  }
  // Selecting the page shown stops its scan quietly all the same.
  const int quiet = e.Table("internet").quietStops;
  buttons.at("internet")->Tap();
  // No frame or wait comes between the tap and this check, so the quiet stop has to happen within
  // the tap itself.
  EXPECT_EQ(e.Table("internet").quietStops, quiet + 1);
}

TEST(MainWindow, ReturnAndKeypadEnterLaunchTheSelectedRow) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  // Return without a selection must not start the game; the two launches counted later then belong
  // to the two keys that follow.
  e.frames.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(e.Launches(), 0u) << "nothing selected";
  auto row = std::make_shared<model::GameServer>();
  row->IP = "127.0.0.1";
  row->Port = 27016;
  e.Table("internet").Select(row);
  e.frames.Key(GLFW_KEY_ENTER);
  e.frames.Key(GLFW_KEY_KP_ENTER);
  // Unlike a dialog's confirm, which fires once, each key press here is a launch of its own.
  ASSERT_EQ(e.Launches(), 2u);
  for (const auto& l : e.launches) {
    ASSERT_TRUE(l.target);
    EXPECT_EQ(l.target->Port, 27016);
  }
}

TEST(MainWindow, TheQuickConnectFieldSubmitsItsTrimmedText) {
  store::testing::TempDir dir;
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  auto overlays = [&] { return e.frames.canvas.Overlays().size(); };
  FakeTable& t = e.Table("internet");
  ASSERT_TRUE(t.quick && t.go);
  EXPECT_EQ(t.go->text, "") << "an icon-only button";
  ASSERT_TRUE(t.go->icon);
  EXPECT_EQ(t.go->icon->name, "login");

  // Blank text does nothing.
  e.app->SetQuickAddress("   ");
  t.go->Tap();
  // The condition is never true, so this runs frames for the full 100 ms and gives a dialog opened
  // by mistake time to appear. The result is of no interest.
  e.FramesUntil([] { return false; }, 100ms);
  EXPECT_EQ(overlays(), 0u);
  EXPECT_FALSE(e.app->Dialogs()->IsOpen());

  // The field's text reaches the quick connect: a link in it, spaces around
  // it and all, is read as a link and shows the link's error.
  e.app->SetQuickAddress("  vtr://connect/10.0.0.1/-x \t");
  t.go->Tap();
  // The error appears some frames after the tap, so the overlay count is awaited instead of read
  // once.
  ASSERT_TRUE(e.FramesUntil([&] { return overlays() == 1; }));
  auto dlg = std::dynamic_pointer_cast<ui::DialogWindow>(e.frames.canvas.Overlays().back());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->Message(), "Invalid server link. Expected: vtr://connect/address[:port][/password]");
  e.app->onTypedKey("Escape");
  // Waits for the old dialog to be gone completely; otherwise the next wait for one overlay could
  // be met by this one and read its message.
  ASSERT_TRUE(e.FramesUntil([&] { return overlays() == 0 && !e.app->Dialogs()->IsOpen(); }));

  // Return in the focused field does the same and gives up the focus.
  auto rating = e.Table("rating").quick;
  // The field on another page is used, and it has the text because the quick connect fields share
  // one address.
  e.app->selectTab("rating");
  e.app->SetQuickAddress(" not a host! ");
  e.frames.Frame();
  e.frames.canvas.Focus(rating.get());
  e.frames.Frame();
  e.frames.Frame();
  e.frames.Key(GLFW_KEY_ENTER);
  ASSERT_TRUE(e.FramesUntil([&] { return overlays() == 1; }));
  dlg = std::dynamic_pointer_cast<ui::DialogWindow>(e.frames.canvas.Overlays().back());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->Message(), "Invalid server address");
  EXPECT_NE(e.frames.canvas.FocusedWidget(), rating.get());
  EXPECT_EQ(e.app->QuickAddress(), " not a host! ") << "a failed connect keeps the text";
}

// A hyperlink with an address and no tap action of its own opens the address through the desktop's opener, which
// the application hands to the toolkit.
TEST(MainWindow, AHyperlinkOpensItsAddressThroughTheDesktopsOpener) {
  store::testing::TempDir dir;
  // The desktop's opener, first on the search path: it writes down the address it was given.
  const std::string record = dir / "opened";
  // printf with %s adds no newline, so the file holds the address exactly and can be compared for
  // equality.
  store::testing::Spit(dir / "bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n");
  ::chmod((dir / "bin/xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  // Copies the value at once, since the setenv call below may invalidate the pointer that getenv
  // returned.
  const std::string searched = path != nullptr ? path : "/usr/bin:/bin";
  ::setenv("PATH", (dir / "bin:" + searched).c_str(), 1);
  // The application has to be started before the link is activated, as it is what gives the
  // toolkit its opener.
  Env& e = NewEnv(ConfigIn(dir));
  e.Start();
  auto link = ui::NewHyperlink("Community", "https://community.example/forum");
  link->Activate();
  // The outcome is kept in a variable so that PATH is restored before it is reported; later tests
  // in the process then see the usual search path.
  const bool opened = Eventually([&] { return store::testing::Slurp(record) == "https://community.example/forum"; });
  ::setenv("PATH", searched.c_str(), 1);
  EXPECT_TRUE(opened) << "opened: \"" << store::testing::Slurp(record) << "\"";
}

}  // namespace
}  // namespace app
