// The table on the UI thread, driven by headless frames: header arrows,
// selection across passes, the follow throttle, keys, double taps, the row
// menu, row colours, the filter bar and the virtual list.
#include <gtest/gtest.h>

#include <thread>

#include "internal/app/tab/filterbar.h"
#include "internal/app/tab/row.h"
#include "internal/app/tab/test_support.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/harness_test.h"
#include "internal/app/ui/select.h"

namespace tab {
namespace {

using namespace std::chrono_literals;
using testing::addresses;
using testing::eventually;
using testing::server;
using ui::testing::FakeClock;
using ui::testing::Frames;

// A built table drawn over the whole canvas each frame.
struct View : Frames {
  // The content callback holds this, so a View must stay where it was constructed. The canvas goes
  // to the host before Build, and widget is set before the first Frame, because that frame already
  // draws it.
  explicit View(Spec spec = {}) : Frames(ImVec2(1000, 600)), f(std::move(spec)) {
    f.host->canvas = &canvas;
    widget = f.t->Build();
    canvas.SetContent([this] { widget->Draw(ImVec2(0, 0), canvas.Size()); });
    Frame();
  }
  Tab& t() { return *f.t; }
  testing::FakeHost& host() { return *f.host; }
  // The centre of the row widget that shows visible row i (after a frame).
  ImVec2 rowAt(int i) {
    // Row widgets are reused, so their place in rowWidgets() says nothing about the visible order;
    // rowID does. A row drawn at y 100 with a height of 30 gives a point at y 115.
    for (const auto& r : t().rowWidgets())
      if (r->rowID == i) return ImVec2(r->lastPos.x + 200, r->lastPos.y + r->lastSize.y / 2);
    ADD_FAILURE() << "row " << i << " not drawn";
    // The point lies off the canvas, so a click that follows the failure hits no row.
    return ImVec2(-1, -1);
  }
  // Runs frames until the posted steps of every pass are through.
  void Settle() {
    // The count is fixed and checks no condition: work that needs more than three frames would be
    // seen half done by the assertions after it.
    for (int i = 0; i < 3; ++i) Frame();
  }
  void Pass() {
    // The outcome of a pass reaches the widgets through posted steps, which run inside frames, so
    // assertions come after Settle.
    t().ApplyFilters();
    Settle();
  }
  void set(const ServerList& list) {
    // Loads the list and runs a pass over it, so that rows are drawn and rowAt can find them.
    t().SetServers(list);
    Pass();
  }

  // Declared before widget, so the widget handle is released first and the fixture after it. The
  // canvas comes from the Frames base and outlasts both.
  testing::Fixture f;
  ui::WidgetPtr widget;
};

// Players fall 9, 5, 1 while the names rise, so under either sort row i shows list entry i until a
// test changes a count.
ServerList threeByPlayers() {
  return {server("10.0.0.1:1", "alpha", 9), server("10.0.0.2:1", "bravo", 5), server("10.0.0.3:1", "charlie", 1)};
}

TEST(View, HeaderArrowsFollowTapsAndReset) {
  View v(Spec{.Name = "history", .Columns = HistoryColumns, .Widths = CompactWidths(), .DefaultSort = "lastvisit"});
  ui::ColumnSet& cols = *v.t().columns();
  // Sort() gives 0 for a column without an arrow, 1 for upwards and 2 for downwards.
  EXPECT_EQ(cols.Cell("lastvisit")->Sort(), 2) << "newest first runs downwards";
  EXPECT_EQ(cols.Cell("players")->Sort(), 0);
  EXPECT_EQ(cols.Cell("name")->Title(), "SERVER");

  cols.Cell("players")->Click().Tapped();
  v.Settle();
  // The first tap on players starts downwards, and the second turns it to 1. A name column starts
  // upwards instead, as the tap further down shows.
  EXPECT_EQ(cols.Cell("players")->Sort(), 2);
  EXPECT_EQ(cols.Cell("lastvisit")->Sort(), 0);
  cols.Cell("players")->Click().Tapped();
  v.Settle();
  EXPECT_EQ(cols.Cell("players")->Sort(), 1);
  cols.Cell("name")->Click().Tapped();
  v.Settle();
  EXPECT_EQ(cols.Cell("name")->Sort(), 1) << "A to Z runs upwards";

  // A secondary tap on a heading restores the default sort. The tap goes to map, which is not the
  // sorted column, to show that the reset does not depend on where it lands.
  cols.Cell("map")->Click().SecondaryTapped(ui::PointerEvent{});
  v.Settle();
  EXPECT_EQ(cols.Cell("lastvisit")->Sort(), 2);
  EXPECT_EQ(cols.Cell("name")->Sort(), 0);
  // The host hears of the reset as an empty column name with false, not as the name of the default
  // column.
  EXPECT_EQ(v.host().get(v.host().sorts).back(), std::make_tuple(std::string("history"), std::string(""), false));
}

TEST(View, RowsHoldAsManyTextsAsTheSpecHasColumns) {
  // All nine columns and one the column table lacks: ten texts per row.
  std::vector<std::string> all{"name",     "address", "game",    "lastvisit", "players",
                               "password", "map",     "latency", "rating",    "extra"};
  View v(Spec{.Name = "internet", .Columns = all});
  ServerList list = threeByPlayers();
  list[0]->RatingScore = 77;
  v.set(list);
  ASSERT_FALSE(v.t().rowWidgets().empty());
  const serverRow* first = nullptr;
  for (const auto& r : v.t().rowWidgets())
    if (r->rowID == 0) first = r.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->labels.size(), 10u);
  EXPECT_EQ(first->label("rating")->Text(), "77");
  EXPECT_EQ(first->label("latency")->Text(), "30");
  EXPECT_EQ(first->label("extra")->Text(), "");
  EXPECT_EQ(v.t().columns()->Cell("extra")->Title(), "EXTRA");
  // Index 9 is "extra", the tenth column. With no entry in the column table it gets a width of 100
  // and its own key in capitals as the title.
  EXPECT_EQ(v.t().columns()->Defaults()[9], 100);
}

TEST(View, StoredWidthsApplyAndResizesAreSaved) {
  // The fixture and the frames are set up by hand here, because View builds the table in its
  // constructor and the stored widths must be in the configuration before Build reads them.
  testing::Fixture f(Spec{.Name = "history", .Columns = HistoryColumns, .Widths = CompactWidths()});
  f.host->cfg.SetWidths("history", {{"name", 500}, {"map", 10}});
  Frames frames;
  f.host->canvas = &frames.canvas;
  ui::WidgetPtr w = f.t->Build();
  ui::ColumnSet& cols = *f.t->columns();
  EXPECT_EQ(cols.Widths()[0], 500) << "a stored width in range replaces the default";
  EXPECT_EQ(cols.Widths()[6], 130) << "one out of range is ignored";
  EXPECT_EQ(cols.Defaults()[3], 150) << "the page's compact widths are the defaults";
  cols.Reset();
  cols.Save();
  // One entry for each write: Reset records no value at all, and the Save after it records a value
  // that is present but holds no widths.
  auto saved = f.host->get(f.host->widths);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_FALSE(saved[0]) << "a reset forgets the widths";
  ASSERT_TRUE(saved[1]);
  EXPECT_TRUE(saved[1]->empty());
}

TEST(View, TapSelectsAndTheSelectionFollowsItsServer) {
  View v;
  v.set(threeByPlayers());
  v.t().SortByColumn("players");
  v.Settle();
  // Earlier steps may have raised this counter already, so the test looks only at its growth from
  // here.
  int changes = v.host().selectionChanged.load();
  v.Click(v.rowAt(0));
  EXPECT_EQ(v.t().selectedIndex(), 0);
  EXPECT_EQ(v.t().selectedAddress(), "10.0.0.1:1");
  EXPECT_GT(v.host().selectionChanged.load(), changes);

  // alpha drops to the bottom; outside a scan the list follows every pass.
  auto alpha = v.t().serverAt(0);
  // The record is shared with the table, so its field changes under the table's lock. With 0
  // players alpha ranks below bravo with 5 and charlie with 1, which makes its new index 2.
  v.t().lock([&] { alpha->Players = 0; });
  v.Pass();
  EXPECT_EQ(v.t().selectedIndex(), 2);
  EXPECT_EQ(v.t().list()->Selected(), 2);
  // Compares pointers: the selection is still the same record, not just an equal one.
  EXPECT_EQ(v.t().Selected(), alpha);

  // Sorting keeps it selected and moves the arrow.
  v.t().SortByColumn("name");
  v.Settle();
  EXPECT_EQ(v.t().selectedIndex(), 0);
  EXPECT_EQ(v.t().list()->Selected(), 0);
  EXPECT_EQ(v.t().columns()->Cell("name")->Sort(), 1);
}

TEST(View, FilteredOutSelectionIsDroppedForGood) {
  View v;
  v.set(threeByPlayers());
  v.Click(v.rowAt(1));
  ASSERT_EQ(v.t().selectedAddress(), "10.0.0.2:1");
  // Reads the whole state, changes one field and writes it back, so the default filters stay on.
  // The new state takes effect with the Pass below.
  filterState st = v.t().filters();
  st.search = "alpha";
  v.t().setFilters(st);
  int changes = v.host().selectionChanged.load();
  v.Pass();
  EXPECT_EQ(v.t().selectedIndex(), -1);
  EXPECT_EQ(v.t().selectedAddress(), "");
  EXPECT_EQ(v.t().list()->Selected(), -1);
  EXPECT_GT(v.host().selectionChanged.load(), changes) << "the connect button follows";
  // Clearing the search brings bravo's row back, but its selection was dropped and not merely
  // hidden, so the index stays at -1.
  st.search.clear();
  v.t().setFilters(st);
  v.Pass();
  EXPECT_EQ(v.t().selectedIndex(), -1);
  EXPECT_EQ(v.t().Selected(), nullptr);
}

TEST(View, DuringAScanTheListFollowsAtMostOncePerInterval) {
  // Created before the View, so the table runs on the test's time from the start and the clock
  // outlives it.
  FakeClock clock;
  View v;
  v.set(threeByPlayers());
  v.t().SortByColumn("players");
  v.Settle();
  v.Click(v.rowAt(0));
  ASSERT_EQ(v.t().selectedAddress(), "10.0.0.1:1");

  // A scan that holds the table in its querying state while its source loads.
  testing::Gate loading, release;
  Source held;
  // Runs on the scan thread. Opening loading tells the test that the scan is under way; waiting on
  // release then keeps it there while the passes below run.
  held.Load = [&](const utils::Stop&) {
    loading.open();
    release.wait();
    return std::make_pair(ServerList{}, false);
  };
  std::thread scan([&] { v.t().Scan(held); });
  ASSERT_TRUE(loading.wait());
  ASSERT_TRUE(v.t().IsScanning());

  auto alpha = v.t().serverAt(0);
  int changes = v.host().selectionChanged.load();
  v.t().lock([&] { alpha->Players = 0; });
  v.Pass();
  // alpha falls from 9 players to 0 and so from index 0 to 2, and the list may move at once
  // because no follow came shortly before.
  EXPECT_EQ(v.t().selectedIndex(), 2);
  EXPECT_EQ(v.t().list()->Selected(), 2) << "the first follow is allowed";
  // 3 players put alpha between bravo with 5 and charlie with 1, hence index 1.
  v.t().lock([&] { alpha->Players = 3; });
  v.Pass();
  EXPECT_EQ(v.t().selectedIndex(), 1) << "the table's selection moves with every pass";
  EXPECT_EQ(v.t().list()->Selected(), 2) << "but the list waits for the interval";
  // Only 150 ms have gone by since the list last followed, which is short of the 200 ms it needs,
  // so this pass leaves it at 2.
  clock.Advance(150ms);
  v.Pass();
  EXPECT_EQ(v.t().list()->Selected(), 2);
  // Brings the total to 200 ms exactly, which is already enough.
  clock.Advance(50ms);  // 250 ms less the 50 ms margin
  v.Pass();
  EXPECT_EQ(v.t().list()->Selected(), 1);
  EXPECT_EQ(v.t().selectedAddress(), "10.0.0.1:1");
  // Each pass reports once; the quiet selects add nothing.
  EXPECT_EQ(v.host().selectionChanged.load() - changes, 4);

  // Must come before join, since the scan thread is blocked in Load until this gate opens.
  release.open();
  scan.join();
}

TEST(View, ArrowKeysWrapAtBothEnds) {
  View v;
  v.set(threeByPlayers());
  // Each want is the index after that key, starting from no selection: Up gives 2, Up 1, Down 2,
  // Down wraps to 0, Up wraps to 2.
  struct Step {
    bool up;
    int want;
  };
  // Up with nothing selected takes the last row.
  for (const Step& s : std::vector<Step>{{true, 2}, {true, 1}, {false, 2}, {false, 0}, {true, 2}}) {
    v.t().MoveSelection(s.up);
    v.Frame();
    EXPECT_EQ(v.t().selectedIndex(), s.want);
    EXPECT_EQ(v.t().list()->Selected(), s.want);
  }
  // No frame runs between the clear, the key and the check, so both calls must take effect
  // directly on this thread.
  v.t().ClearSelectionOnMain();
  v.t().MoveSelection(false);
  EXPECT_EQ(v.t().selectedIndex(), 0) << "Down with nothing selected takes the first row";
}

TEST(View, DoubleTapLaunchesAndReusedRowsDoNotPair) {
  FakeClock clock;
  View v;
  v.set(threeByPlayers());
  ImVec2 p = v.rowAt(1);
  v.Click(p);
  EXPECT_EQ(v.t().selectedIndex(), 1) << "the first tap selects";
  // 100 ms is close enough for the two taps to pair.
  clock.Advance(100ms);
  v.Click(p);
  EXPECT_EQ(v.host().get(v.host().launches), std::vector<std::string>{"10.0.0.2:1"});
  EXPECT_EQ(v.t().selectedIndex(), 1);

  // A row widget refilled for another server forgets the first tap.
  clock.Advance(1s);
  serverRow& row = *v.t().rowWidgets().front();
  // The second that passed since the double tap keeps this tap from pairing with it, so it counts
  // as a first tap.
  row.click->Tapped();
  // Picks a row other than the one the widget shows: row 2 if it holds row 0, otherwise row 0.
  v.t().updateRow(row.rowID == 0 ? 2 : 0, row);
  // Shorter than the 100 ms that paired above, so only the refill can be what keeps these taps
  // apart.
  clock.Advance(50ms);
  row.click->Tapped();
  // Still the one launch from the double tap.
  EXPECT_EQ(v.host().get(v.host().launches).size(), 1u);
}

TEST(View, LaunchThatReordersKeepsTheServerSelected) {
  View v;
  v.set(threeByPlayers());
  v.t().SortByColumn("players");
  v.Settle();
  // The history page moves a launched server to the top.
  v.host().onLaunch = [&](const ServerPtr& s) {
    // 12 players beat alpha's 9, so the pass started here moves charlie from row 2 to row 0 while
    // launchRow(2) is still running.
    v.t().lock([&] { s->Players = 12; });
    v.t().ApplyFilters();
  };
  v.t().launchRow(2);
  v.Settle();
  // The selection has to go by the server: keeping index 2 would leave another row selected after
  // the reorder.
  EXPECT_EQ(v.t().selectedAddress(), "10.0.0.3:1");
  EXPECT_EQ(v.t().selectedIndex(), 0);
}

// The item keys in menu order, so a test can compare what the menu offers apart from labels and
// states.
std::vector<std::string> keys(const rowMenu& m) {
  std::vector<std::string> out;
  for (const auto& it : m.items) out.push_back(it.key);
  return out;
}

TEST(View, RowMenuItemsAndStates) {
  View v(Spec{.Name = "internet", .Columns = DefaultColumns, .CanAddFavorite = true});
  ServerList list = threeByPlayers();
  list[2]->Players = list[2]->MaxPlayers = 16;  // full
  v.set(list);
  v.RightClick(v.rowAt(2));
  EXPECT_EQ(v.t().selectedIndex(), 2) << "a secondary tap selects first";
  // Points at the open menu and is not used after the click that closes it.
  const rowMenu* m = v.t().shownMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(keys(*m), (std::vector<std::string>{"btn_connect", "btn_players", "btn_refresh_server",
                                                "btn_copy_to_clipboard", "btn_add_favorite"}));
  EXPECT_TRUE(m->items[0].disabled) << "no connect to a full server";
  EXPECT_EQ(m->items[3].label, "Copy Address");

  // Choose "Copy Address" with the pointer.
  v.Frame();
  // An item's corners are known only once the menu has been drawn, hence the frame before this
  // line.
  ImVec2 at((m->items[3].min.x + m->items[3].max.x) / 2, (m->items[3].min.y + m->items[3].max.y) / 2);
  v.Click(at);
  EXPECT_EQ(v.host().get(v.host().copies), std::vector<std::string>{"10.0.0.3:1"});
  EXPECT_EQ(v.t().shownMenu(), nullptr);

  v.RightClick(v.rowAt(0));
  ASSERT_NE(v.t().shownMenu(), nullptr);
  EXPECT_FALSE(v.t().shownMenu()->items[0].disabled);
  // Item 4 is the add to favorites entry; its action is called directly, without a click.
  v.t().shownMenu()->items[4].action();
  EXPECT_EQ(v.host().get(v.host().favorites), std::vector<std::string>{"10.0.0.1:1"});

  // A row that has gone shows no menu.
  v.t().closeMenu();
  // Index 7 lies beyond the three rows.
  v.t().showRowMenu(7, ui::PointerEvent{});
  EXPECT_EQ(v.t().shownMenu(), nullptr);
}

TEST(View, FavoritesMenuRemovesInsteadOfAdding) {
  std::vector<std::string> removed;
  // Giving the spec a Remove callback is what puts btn_remove last in the menu. The callback
  // refers to removed, which is declared before the view and so outlives it.
  View v(Spec{.Name = "favorites", .Columns = DefaultColumns, .Remove = [&](const ServerPtr& s) {
                removed.push_back(s->Address());
              }});
  v.set(threeByPlayers());
  v.RightClick(v.rowAt(0));
  ASSERT_NE(v.t().shownMenu(), nullptr);
  EXPECT_EQ(keys(*v.t().shownMenu()), (std::vector<std::string>{"btn_connect", "btn_players", "btn_refresh_server",
                                                                "btn_copy_to_clipboard", "btn_remove"}));
  v.t().shownMenu()->items.back().action();
  EXPECT_EQ(removed, std::vector<std::string>{"10.0.0.1:1"});
}

TEST(View, RowColours) {
  const ui::Rgba selected = ui::ThemeColor("vtrRowSelected"), hover = ui::ThemeColor("vtrRowHover");
  struct Case {
    bool sel, hov;
    const char* text;
    ui::Rgba want;
  };
  // Selected wins over hover, and hover over the server's own colour. Six digits mean full
  // opacity, while a fourth pair is the alpha, 0x44 in the example. Text that does not parse, or
  // is empty, gives the zero colour.
  for (const Case& c : std::vector<Case>{{true, true, "#FF0000", selected},
                                         {false, true, "#FF0000", hover},
                                         {false, false, "#FF0000", {255, 0, 0, 255}},
                                         {false, false, "#11223344", {0x11, 0x22, 0x33, 0x44}},
                                         {false, false, "not a colour", {}},
                                         {false, false, "", {}}})
    EXPECT_EQ(rowFillColor(c.sel, c.hov, c.text), c.want) << c.text;

  View v;
  ServerList list = threeByPlayers();
  list[1]->HighlightColor = "#FF0000";
  v.set(list);
  // Moves the pointer off the canvas, as the hover colour would otherwise hide the highlight.
  v.mouse = ImVec2(-100, -100);
  v.Frame();
  const serverRow* highlighted = nullptr;
  for (const auto& r : v.t().rowWidgets())
    if (r->rowID == 1) highlighted = r.get();
  ASSERT_NE(highlighted, nullptr);
  EXPECT_EQ(highlighted->bg, (ui::Rgba{255, 0, 0, 255}));
  v.Click(v.rowAt(1));
  v.Frame();
  EXPECT_EQ(highlighted->bg, selected);
}

TEST(View, FilterBarDefaultsLabelsAndDropdown) {
  View v;
  filterBar& bar = *v.t().bar();
  // The 3 counts the checks that are on by default: no password, only responding and only real
  // slots.
  EXPECT_EQ(bar.button->text, "Filters: 3");
  EXPECT_EQ(bar.search->placeHolder, "Search");
  ASSERT_EQ(bar.latency->options.size(), 15u);
  EXPECT_EQ(bar.latency->options[0], "Latency: any");
  EXPECT_EQ(bar.latency->options[1], "Latency: up to 15 ms");
  EXPECT_EQ(bar.latency->options[14], "Latency: up to 200 ms");
  EXPECT_EQ(bar.latency->Selected(), "Latency: any");
  filterState st = bar.read();
  EXPECT_TRUE(st.noPassword && st.onlyResponding && st.onlyRealSlots);
  EXPECT_FALSE(st.notEmpty || st.notFull);
  EXPECT_EQ(trimColon("  Filters::  "), "Filters");
  bar.search->SetText("  De\t ");
  bar.mapEntry->SetText("   ");
  // Option 8 is read back as a limit of 50 ms.
  bar.latency->SetSelectedIndex(8);
  st = bar.read();
  EXPECT_EQ(st.search, "de") << "trimmed and lower-cased";
  EXPECT_EQ(st.mapFilter, "") << "spaces only are no filter";
  EXPECT_EQ(st.maxPing, 50);
  // Search and latency return to their neutral values, so the label checked below depends on the
  // checks alone.
  bar.search->SetText("");
  bar.latency->SetSelectedIndex(0);
  EXPECT_EQ(trimColon(" Search: "), "Search");

  for (ui::Check* c : bar.checks()) c->SetChecked(false);
  bar.updateLabel();
  EXPECT_EQ(bar.button->text, "Filters");

  // CloseFilters tells whether it closed something: false while the dropdown is hidden, true once
  // after it was opened, then false again.
  EXPECT_FALSE(v.t().CloseFilters());
  bar.toggleDropdown();
  v.Frame();
  EXPECT_TRUE(bar.dropdownShown());
  EXPECT_GE(bar.dropdownSize().x, 50);
  EXPECT_TRUE(v.t().CloseFilters());
  EXPECT_FALSE(v.t().CloseFilters());
  // Open with the button, tick a check inside, close with a tap elsewhere.
  v.Click(bar.button->LastCenter());
  ASSERT_TRUE(bar.dropdownShown());
  // Lets the dropdown be laid out before its position and size are used for the click.
  v.Frame();
  ImVec2 p = bar.dropdownPos();
  // Aims at the first check. A dropdown 200 high would be hit 26 below its top edge.
  v.Click(ImVec2(p.x + 20, p.y + bar.dropdownSize().y / 10 + 6));
  EXPECT_TRUE(bar.notEmpty->Checked());
  EXPECT_TRUE(v.t().filters().notEmpty);
  // All checks were cleared above, so the one just ticked is the only one counted.
  EXPECT_EQ(bar.button->text, "Filters: 1");
  v.Click(ImVec2(900, 550));
  EXPECT_FALSE(bar.dropdownShown());
}

TEST(View, TypingQuicklyEndsOnTheRowsOfTheLastText) {
  View v;
  ServerList list;
  for (const char* n : {"alpha", "alphabet", "alpine", "alps", "beta"})
    list.push_back(server(std::string("10.1.0.") + std::to_string(list.size()) + ":1", n));
  v.set(list);
  filterBar& bar = *v.t().bar();
  v.Click(ImVec2(60, 20));
  ASSERT_TRUE(bar.search->Focused());
  // Read after the field has the focus and before typing, so the five letters must account for a
  // rise of at least 5.
  uint64_t before = v.t().filterSeq();
  v.Type("alpha");
  EXPECT_EQ(bar.search->Text(), "alpha");
  EXPECT_TRUE(eventually([&] { return v.t().filterSeq() >= before + 5; }));
  // The counter alone says nothing about the rows on show, so this second wait draws frames until
  // they match the last text.
  EXPECT_TRUE(eventually([&] {
    v.Frame();
    return addresses(v.t().Rows()) == std::vector<std::string>{"10.1.0.0:1", "10.1.0.1:1"};
  }));
}

TEST(View, VirtualListMakesOnlyTheRowsOnScreen) {
  View v;
  ServerList list;
  for (int i = 0; i < 20000; ++i)
    list.push_back(
        server("10.2." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ":1", "s" + std::to_string(i)));
  v.set(list);
  // The bound is loose on purpose: it tells widgets for the visible rows from widgets for all
  // 20000 servers.
  EXPECT_LT(v.t().rowWidgets().size(), 40u);
  // Up with nothing selected wraps to the last row, the longest scroll the list can make.
  v.t().MoveSelection(true);
  v.Settle();
  EXPECT_EQ(v.t().selectedIndex(), 19999);
  bool lastDrawn = false;
  for (const auto& r : v.t().rowWidgets()) lastDrawn |= r->rowID == 19999;
  EXPECT_TRUE(lastDrawn) << "the list scrolled to the selection";
  EXPECT_LT(v.t().rowWidgets().size(), 40u);

  v.t().ClearData();
  v.Settle();
  EXPECT_EQ(v.t().list()->Selected(), -1);
  EXPECT_TRUE(v.t().Rows().empty());
}

}  // namespace
}  // namespace tab
