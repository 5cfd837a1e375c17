// The players dialog over a game server of the fake farm on 127.0.0.1, the
// dialog manager on a headless canvas and a tick clock of the test's own.
#include "internal/app/players/players.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "internal/a2s/addr.h"
#include "internal/a2s/fake_farm.h"
#include "internal/app/internet/test_pages.h"
#include "internal/app/players/window.h"

namespace players {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using a2s::fake::Behaviour;
using a2s::fake::FakePlayer;
using tab::testing::eventually;

// Ticks given by the test, one at a time.
struct Ticks {
  // Guards both counters, which the ticker and the test touch from different threads.
  std::mutex mu;
  std::condition_variable cv;
  int pending = 0;
  // Counts calls that began, not ticks taken. The ticker's first wait makes it 1, so reaching n +
  // 1 means that n ticks have been dealt with.
  int waits = 0;

  // Blocks until a tick or a stop. The 2ms limit on each sleep is what notices a stop, since
  // nothing signals cv for it.
  bool wait(const utils::Stop& stop) {
    std::unique_lock l(mu);
    ++waits;
    cv.notify_all();
    while (pending == 0) {
      if (utils::Stopped(stop)) return false;
      cv.wait_for(l, 2ms);
    }
    --pending;
    // A tick taken just as the dialog stops must not start another round, so it reports false.
    return !utils::Stopped(stop);
  }
  // Ticks are counted rather than flagged, so one given before the ticker waits is kept for its
  // next call.
  void tick() {
    std::lock_guard l(mu);
    ++pending;
    cv.notify_all();
  }
  int waited() {
    std::lock_guard l(mu);
    return waits;
  }
};

// The counts and the list are independent: serving(20, 20, kFive) is a full server that names five
// players. Counts have to stay within 0 to 255, as they are cast to a byte.
Behaviour serving(int players, int max, std::vector<FakePlayer> list, std::string name = "Farm Server") {
  Behaviour b;
  b.info.name = std::move(name);
  b.info.map = "de_dust2";
  b.info.players = static_cast<uint8_t>(players);
  b.info.maxPlayers = static_cast<uint8_t>(max);
  b.players = std::move(list);
  return b;
}

// "Alpha" and "alpha" differ in case alone, and charlie and bravo share score 5, so each sort
// shows how it treats ties.
const std::vector<FakePlayer> kFive = {
    {"charlie", 5, 300}, {"Alpha", 9, 100}, {"bravo", 5, 900}, {"delta", 1, 50}, {"alpha", 2, 20}};

// Wires a dialog to a fake server and records what it calls back. A test changes deps or the
// server's behaviour first and then calls openIt(), because open() is given deps as they are at
// that moment.
struct Fixture {
  Fixture() {
    i18n::SetLanguage("en");
    farm.SetBehaviour(0, serving(5, 20, kFive));
    server = a2s::NewServerFromAddr(farm.Address(0));
    deps.Dialogs = &screen.dialogs;
    deps.Querier.Timeout = 500ms;
    deps.Connect = [this](const model::GameServer& s) { record(connects, s.Address()); };
    deps.Copy = [this](const std::string& t) { record(copies, t); };
    deps.CopyAddress = [this](const std::string& title, const std::string& a) { record(copies, title + "|" + a); };
    // A load without an answer reports null, which raises updates but not answers; loaded() can
    // therefore wait for failed loads too.
    deps.Updated = [this](const a2s::Info* info) {
      ++updates;
      if (info) ++answers;
    };
    deps.AutoLoad = true;
    deps.SaveSort = [this](const std::string& c, bool desc) { record(sorts, c + (desc ? " desc" : " asc")); };
    deps.SaveWidths = [this](const config::WidthMap*) { ++widthSaves; };
    // The interval is ignored: time passes when the test calls tick().
    deps.WaitTick = [this](const utils::Stop& s, std::chrono::milliseconds) { return ticks.wait(s); };
  }
  // The callbacks capture this, and the lists and counters are destroyed before v. So the dialog
  // is closed and its ticker has ended before any member goes. With a zero interval there is no
  // ticker to wait for.
  ~Fixture() {
    if (v && !v->closed) v->close();
    if (v && deps.Interval.count() > 0) v->tickerDone->WaitFor(5s);
    screen.settle();
  }
  // Opens the dialog and waits until it is on the canvas (and loaded when
  // it loads by itself).
  view& openIt() {
    v = open(deps, server);
    // The window may reach the canvas some frames after open() returns, so frames are pumped until
    // the weak pointer can be locked.
    EXPECT_TRUE(screen.pumpUntil([&] { return v->dlg.lock() != nullptr; }));
    if (deps.AutoLoad) loaded(1);
    screen.settle();
    return *v;
  }
  // Waits until n answers have been applied.
  void loaded(int n) {
    // n is the total since the fixture was made, not a number of further loads: after openIt()
    // with AutoLoad the next load is loaded(2).
    EXPECT_TRUE(screen.pumpUntil([&] { return updates.load() >= n && !v->loading.load(); }));
    screen.settle();
  }
  Strings names() {
    Strings out;
    for (const auto& p : v->players) out.push_back(p.Name);
    return out;
  }
  // Reads the name cells instead of the data, to catch rows that were not refilled after a sort or
  // a load. It needs at least as many rows as players.
  Strings shownNames() {
    Strings out;
    for (size_t i = 0; i < v->players.size(); ++i) out.push_back(v->rows[i]->nameCell->Text());
    return out;
  }
  void record(Strings& l, const std::string& s) {
    std::lock_guard g(mu);
    l.push_back(s);
  }
  // Returns a copy, so the caller can compare it without holding the lock.
  Strings get(const Strings& l) {
    std::lock_guard g(mu);
    return l;
  }
  // The server answers each request after d from now on.
  void slowDown(std::chrono::milliseconds d) {
    Behaviour slow = serving(5, 20, kFive);
    slow.delay = d;
    farm.SetBehaviour(0, slow);
  }
  // Asked for afresh on each call, so a test gets the keys of whichever dialog is on top at that
  // moment.
  ui::DialogKeys keys() {
    auto k = screen.topKeys();
    EXPECT_TRUE(k);
    return k ? *k : ui::DialogKeys{};
  }

  a2s::fake::FakeFarm farm{1, [](int) { return Behaviour{}; }};
  pagetest::Screen screen;
  Ticks ticks;
  model::GameServer server;
  Deps deps;
  std::shared_ptr<view> v;
  std::mutex mu;
  Strings connects, copies, sorts;
  std::atomic<int> updates{0}, answers{0}, widthSaves{0};
};

TEST(PlayersDialog, OpensLoadedWithTheServersFieldsAndPlayers) {
  Fixture f;
  view& v = f.openIt();
  EXPECT_EQ(f.answers.load(), 1);
  EXPECT_EQ(v.address->Text(), f.farm.Address(0));
  EXPECT_EQ(v.mapName->Text(), "de_dust2");
  EXPECT_EQ(v.game->Text(), "Dunmark");
  // Comes from the info reply, not from the length of the list.
  EXPECT_EQ(v.count->Text(), "5/20");
  EXPECT_EQ(v.password->Text(), "-");
  EXPECT_EQ(v.srv.Name, "Farm Server");
  EXPECT_FALSE(v.loaderShown);
  EXPECT_FALSE(v.refreshBtn->Disabled());
  EXPECT_EQ(f.names(), (Strings{"charlie", "Alpha", "bravo", "delta", "alpha"})) << "the server's order";
  EXPECT_EQ(f.shownNames(), f.names());
  // charlie's 300 seconds, shown as hours, minutes and seconds.
  EXPECT_EQ(v.rows[0]->timeCell->Text(), "00:05:00");
  EXPECT_EQ(v.rows[1]->scoreCell->Text(), "9");
  EXPECT_EQ(f.screen.dialogs.Depth(), 1);
  EXPECT_EQ(f.screen.canvas.TopOverlay(), v.dlg.lock());
}

TEST(PlayersDialog, WithoutAutoLoadNothingIsAskedUntilRefresh) {
  Fixture f;
  f.deps.AutoLoad = false;
  view& v = f.openIt();
  // The farm's own count proves that no packet was sent, which the dashes below alone would not.
  EXPECT_EQ(f.farm.RequestCount(0), 0u);
  EXPECT_EQ(v.count->Text(), "-");
  EXPECT_EQ(v.ping->Text(), "-");
  EXPECT_EQ(v.mapName->Text(), "-");
  EXPECT_FALSE(v.listShown);
  f.keys().Refresh();
  f.loaded(1);
  EXPECT_EQ(v.players.size(), 5u);
}

TEST(PlayersDialog, HeadersSortByNameScoreAndTimeAndResetToTheServersOrder) {
  Fixture f;
  view& v = f.openIt();
  // Taps through the header cell's click target, as a pointer would, and returns the order that
  // results.
  auto tap = [&](const char* key) {
    v.cols->Cell(key)->Click().Tapped();
    return f.names();
  };
  EXPECT_EQ(tap("name"), (Strings{"Alpha", "alpha", "bravo", "charlie", "delta"})) << "A to Z, ties in server order";
  // Sort() is 0 for an unsorted column, 1 for ascending and 2 for descending.
  EXPECT_EQ(v.cols->Cell("name")->Sort(), 1);
  EXPECT_EQ(tap("name"), (Strings{"delta", "charlie", "bravo", "Alpha", "alpha"})) << "ties keep order reversed too";
  EXPECT_EQ(v.cols->Cell("name")->Sort(), 2);
  // Score and time start descending, unlike name: 9, 5, 5, 2, 1, with charlie before bravo as the
  // server sent them.
  EXPECT_EQ(tap("score"), (Strings{"Alpha", "charlie", "bravo", "alpha", "delta"})) << "highest first";
  EXPECT_EQ(v.cols->Cell("score")->Sort(), 2);
  EXPECT_EQ(v.cols->Cell("name")->Sort(), 0);
  EXPECT_EQ(tap("score"), (Strings{"delta", "alpha", "charlie", "bravo", "Alpha"}));
  EXPECT_EQ(tap("time"), (Strings{"bravo", "charlie", "Alpha", "delta", "alpha"})) << "longest first";
  EXPECT_EQ(f.shownNames(), f.names()) << "the rows follow";
  // A secondary tap drops the sort. It is saved as an empty column, which gives the last entry "
  // asc" in the list of sorts.
  v.cols->Cell("time")->Click().SecondaryTapped(ui::PointerEvent{});
  EXPECT_EQ(f.names(), (Strings{"charlie", "Alpha", "bravo", "delta", "alpha"}));
  EXPECT_EQ(v.cols->Cell("time")->Sort(), 0);
  EXPECT_EQ(f.get(f.sorts), (Strings{"name asc", "name desc", "score desc", "score asc", "time desc", " asc"}));
}

TEST(PlayersDialog, RememberedSortAndWidths) {
  Fixture f;
  // False means ascending, so the times run 20, 50, 100, 300, 900.
  f.deps.Sort = {"time", false};
  f.deps.Widths = {{"name", 30}, {"score", 2500}, {"time", 200}};
  view& v = f.openIt();
  EXPECT_EQ(f.names(), (Strings{"alpha", "delta", "Alpha", "charlie", "bravo"})) << "shortest first";
  EXPECT_EQ(v.cols->Cell("time")->Sort(), 1);
  EXPECT_EQ(v.cols->Defaults(), (std::vector<float>{300, 100, 140}));
  // The out of range width falls back to the default of 100, while the 200 for time is taken as it
  // is.
  EXPECT_EQ(v.cols->Widths()[1], 100) << "2500 is ignored";
  EXPECT_EQ(v.cols->Widths()[2], 200);

  Fixture g;
  g.deps.Sort = {"players", true};  // not a column here
  g.openIt();
  // A remembered column that this table lacks leaves the list unsorted.
  EXPECT_EQ(g.names(), (Strings{"charlie", "Alpha", "bravo", "delta", "alpha"}));
}

TEST(PlayersDialog, FullServerBlocksConnectAndAutoConnectsOnceASlotFrees) {
  Fixture f;
  f.deps.Interval = 1s;
  // Set before opening, so the first answer already says 20 of 20.
  f.farm.SetBehaviour(0, serving(20, 20, kFive));
  view& v = f.openIt();
  EXPECT_TRUE(v.knownFull());
  EXPECT_TRUE(v.connectBtn->Disabled());
  f.keys().Confirm();
  f.screen.settle();
  EXPECT_FALSE(v.closed) << "Enter on a full server does nothing";
  ASSERT_TRUE(f.screen.topKeys()) << "and the keys stay armed";
  // Calls the method directly, past the disabled button, to show that connect() checks for a full
  // server itself.
  v.connect();
  EXPECT_TRUE(f.get(f.connects).empty());

  v.autoJoin->TypedKey(ui::KeyEvent{GLFW_KEY_SPACE});
  ASSERT_TRUE(v.autoJoin->Checked()) << "the box is usable while the server is full";
  f.ticks.tick();
  f.loaded(2);
  EXPECT_TRUE(f.get(f.connects).empty()) << "still full";
  EXPECT_TRUE(v.autoJoin->Checked());

  // 19 of 20 leaves one slot. The next reload has to connect once, untick the box and close the
  // dialog.
  f.farm.SetBehaviour(0, serving(19, 20, kFive));
  f.ticks.tick();
  // Waits for the connect rather than for a third load, because the dialog closes itself as part
  // of it.
  ASSERT_TRUE(f.screen.pumpUntil([&] { return !f.get(f.connects).empty(); }));
  EXPECT_EQ(f.get(f.connects), Strings{f.farm.Address(0)});
  EXPECT_FALSE(v.autoJoin->Checked());
  EXPECT_TRUE(v.closed);
  EXPECT_EQ(f.screen.dialogs.Depth(), 0);
  EXPECT_TRUE(v.tickerDone->WaitFor(5s));
}

TEST(PlayersDialog, NotFullServerConnectsAndItsBoxCannotBeTicked) {
  Fixture f;
  view& v = f.openIt();
  EXPECT_FALSE(v.connectBtn->Disabled());
  // On a server with free slots the key must have no effect, as there is nothing to wait for.
  v.autoJoin->TypedKey(ui::KeyEvent{GLFW_KEY_SPACE});
  EXPECT_FALSE(v.autoJoin->Checked());
  f.keys().Confirm();
  f.screen.settle();
  EXPECT_TRUE(v.closed);
  EXPECT_EQ(f.get(f.connects), Strings{f.farm.Address(0)});
  EXPECT_EQ(f.screen.dialogs.Depth(), 0);
  EXPECT_EQ(f.screen.canvas.TopOverlay(), nullptr);
}

TEST(PlayersDialog, TickerReloadsWhenActiveOrWaitingForASlotAndSkipsUnderAnotherDialog) {
  Fixture f;
  f.deps.Interval = 1s;
  f.deps.AutoUpdate = true;
  std::atomic<bool> active{true};
  f.deps.AppActive = [&] { return active.load(); };
  view& v = f.openIt();
  f.ticks.tick();
  f.loaded(2);

  active = false;
  f.ticks.tick();
  // The first wait, the one after tick one and the one after tick two make 3, so the second tick
  // has been handled by now.
  ASSERT_TRUE(eventually([&] { return f.ticks.waited() >= 3; }));
  // Extra frames give a reload that should not happen the time to show up in updates.
  f.screen.settle(20);
  EXPECT_EQ(f.updates.load(), 2) << "in the background only a ticked box reloads";

  active = true;
  f.screen.dialogs.Confirm("Above", "Yes", "No", "A dialog over the players", [](bool) {});
  f.screen.settle();
  ASSERT_EQ(f.screen.dialogs.Depth(), 2);
  f.ticks.tick();
  // One more tick handled, hence 4; the dialog above is still open.
  ASSERT_TRUE(eventually([&] { return f.ticks.waited() >= 4; }));
  f.screen.settle(20);
  EXPECT_EQ(f.updates.load(), 2) << "skipped while another dialog lies above";
  // Answering takes the upper dialog away, after which the same ticker reloads again.
  f.screen.answer(false);
  f.ticks.tick();
  f.loaded(3);
  EXPECT_FALSE(v.closed);
}

TEST(PlayersDialog, IntervalZeroMeansNoTicker) {
  Fixture f;
  f.deps.Interval = 0ms;
  f.openIt();
  f.screen.settle(10);
  // Zero calls means that the loop was never started, not that it is waiting for a tick.
  EXPECT_EQ(f.ticks.waited(), 0);
}

TEST(PlayersDialog, ASecondRefreshWhileOneRunsIsIgnored) {
  Fixture f;
  f.deps.AutoLoad = false;
  view& v = f.openIt();
  // 300ms keeps the first query running while the calls below come in, and is still under the
  // 500ms timeout.
  f.slowDown(300ms);
  v.refresh();
  EXPECT_TRUE(v.loaderShown);
  EXPECT_TRUE(v.refreshBtn->Disabled());
  v.refresh();
  f.keys().Refresh();
  f.loaded(1);
  // A second load that had been queued instead of dropped would be counted during these frames.
  f.screen.settle(10);
  EXPECT_EQ(f.updates.load(), 1);
  EXPECT_FALSE(v.loaderShown);
}

TEST(PlayersDialog, AnswerAfterCloseChangesNothing) {
  Fixture f;
  f.deps.AutoLoad = false;
  view& v = f.openIt();
  f.slowDown(400ms);
  v.refresh();
  // Closing before the request has arrived would test a query that never went out. The 400ms delay
  // is below the timeout, so the answer would otherwise have counted.
  ASSERT_TRUE(f.farm.WaitRequests(0, 1));
  f.keys().Cancel();
  EXPECT_TRUE(v.closed);
  // The fixture still holds the view, so its fields can be read after the close.
  EXPECT_TRUE(eventually([&] { return !v.loading.load(); }));
  f.screen.settle(10);
  EXPECT_EQ(f.updates.load(), 0) << "a cancelled query is not reported";
  EXPECT_FALSE(v.srv.Queried);
  EXPECT_TRUE(v.players.empty());
}

TEST(PlayersDialog, SilentServerIsNotAliveAndHasNoPlayers) {
  Fixture f;
  Behaviour silent;
  silent.kind = Behaviour::Kind::Silent;
  f.farm.SetBehaviour(0, silent);
  f.deps.Querier.Timeout = 200ms;
  f.deps.Retries = 0;  // counts as one
  view& v = f.openIt();
  EXPECT_EQ(f.answers.load(), 0);
  // The load ended, so the server counts as queried although it stayed silent; openIt() returns
  // for the same reason.
  EXPECT_TRUE(v.srv.Queried);
  EXPECT_FALSE(v.srv.Alive);
  EXPECT_EQ(v.count->Text(), "-");
  EXPECT_FALSE(v.connectBtn->Disabled()) << "a server that does not answer is never known to be full";
  EXPECT_FALSE(v.listShown);
}

// "- No Players -" is the answer of a load that ended empty: before any load
// and while the first one runs the body stays blank.
TEST(PlayersDialog, NoPlayersLabelOnlyAfterALoadEndedEmpty) {
  Fixture f;
  Behaviour silent;
  silent.kind = Behaviour::Kind::Silent;
  f.farm.SetBehaviour(0, silent);
  f.deps.AutoLoad = false;
  // Long enough for the checks in the middle of the load to run before the query gives up.
  f.deps.Querier.Timeout = 1500ms;
  f.deps.Retries = 1;
  view& v = f.openIt();
  auto w = v.dlg.lock();
  ASSERT_TRUE(w);
  // Frames have to be drawn first, since noPlayersDrawn is set while drawing and starts out false.
  f.screen.settle();
  EXPECT_FALSE(w->noPlayersDrawn) << "nothing asked yet";
  EXPECT_FALSE(v.emptyShown);

  v.refresh();
  ASSERT_TRUE(f.farm.WaitRequests(0, 1));
  f.screen.settle();
  ASSERT_TRUE(v.loading.load()) << "the silent server keeps the load running";
  EXPECT_FALSE(w->noPlayersDrawn) << "a load still running";

  f.loaded(1);
  EXPECT_TRUE(v.emptyShown);
  EXPECT_TRUE(w->noPlayersDrawn) << "a failed player query is an empty list";
  EXPECT_FALSE(v.listShown);
}

TEST(PlayersDialog, EmptyServerShowsTheLabelAndALaterListReplacesIt) {
  Fixture f;
  // This server answers with an empty list, so the count reads "0/20" where a silent one leaves
  // "-".
  f.farm.SetBehaviour(0, serving(0, 20, {}));
  view& v = f.openIt();
  auto w = v.dlg.lock();
  ASSERT_TRUE(w);
  f.screen.settle();
  EXPECT_EQ(v.count->Text(), "0/20");
  EXPECT_TRUE(w->noPlayersDrawn);

  f.farm.SetBehaviour(0, serving(5, 20, kFive));
  f.keys().Refresh();
  f.loaded(2);
  EXPECT_TRUE(v.listShown);
  EXPECT_FALSE(v.emptyShown);
  EXPECT_FALSE(w->noPlayersDrawn);
}

TEST(PlayersDialog, EscapeClearsTheSelectionFirstThenCloses) {
  Fixture f;
  view& v = f.openIt();
  v.rows[1]->click->Tapped();  // "Alpha"
  EXPECT_EQ(v.selected, "Alpha");
  EXPECT_EQ(v.rows[1]->bg, ui::ThemeColor("vtrRowSelected"));
  // Row 4 is "alpha", which must not light up together with "Alpha".
  EXPECT_EQ(v.rows[4]->bg.A, 0) << "selection is by exact name";
  f.keys().Cancel();
  EXPECT_FALSE(v.closed);
  EXPECT_EQ(v.selected, "");
  EXPECT_EQ(v.rows[1]->bg.A, 0);
  f.keys().Cancel();
  EXPECT_TRUE(v.closed);
  EXPECT_EQ(f.screen.dialogs.Depth(), 0);
}

TEST(PlayersDialog, SelectionFollowsTheNameAcrossQuietReloads) {
  Fixture f;
  view& v = f.openIt();
  v.selectRow(2);  // "bravo"
  // bravo moves from row 2 to row 1, so a selection kept by index would land on the wrong player.
  f.farm.SetBehaviour(0, serving(5, 20, {{"zed", 1, 1}, {"bravo", 7, 1}}));
  // A quiet load keeps the selection, in contrast to refresh() further down.
  v.load(true);
  f.loaded(2);
  EXPECT_EQ(v.selected, "bravo");
  EXPECT_EQ(v.rows[1]->bg, ui::ThemeColor("vtrRowSelected"));
  EXPECT_EQ(v.rows[0]->bg.A, 0);
  v.refresh();
  // Checked before the answer is in: the selection goes when the refresh starts.
  EXPECT_EQ(v.selected, "") << "a refresh by the user clears it";
  f.loaded(3);
}

TEST(PlayersDialog, PasteAddsToFavouritesOnceAndTheButtonGoes) {
  Fixture f;
  int added = 0;
  f.deps.AddFavorite = [&] { ++added; };
  view& v = f.openIt();
  EXPECT_TRUE(v.favShown);
  f.keys().Paste();
  f.keys().Paste();
  // The third attempt skips the keys, so the method itself has to remember that the server was
  // added.
  v.addFavorite();
  EXPECT_EQ(added, 1);
  EXPECT_FALSE(v.favShown);

  Fixture g;
  view& w = g.openIt();
  EXPECT_FALSE(w.favShown) << "no button without the operation";
  g.keys().Paste();
}

TEST(PlayersDialog, GivenPasswordIsMaskedAndUsedToConnect) {
  Fixture f;
  Strings withPassword;
  f.deps.Password = "hunter2";
  f.deps.ConnectPassword = [&](const model::GameServer& s, const std::string& p) {
    withPassword.push_back(s.Address() + " " + p);
  };
  view& v = f.openIt();
  ASSERT_TRUE(v.passShow);
  EXPECT_TRUE(v.passShow->Masked());
  // One bullet for each of the seven characters.
  EXPECT_EQ(v.passShow->Shown(), "\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
  // With a password and a way to use it, Enter goes to ConnectPassword and leaves Connect alone.
  f.keys().Confirm();
  EXPECT_EQ(withPassword, Strings{f.farm.Address(0) + " hunter2"});
  EXPECT_TRUE(f.get(f.connects).empty());

  Fixture g;
  g.deps.Password = "hunter2";  // no way to use it: the plain row stays
  view& w = g.openIt();
  EXPECT_FALSE(w.passShow);
}

TEST(PlayersDialog, CopyKeysAndFields) {
  Fixture f;
  f.farm.SetBehaviour(0, serving(5, 20, kFive, "A server with a name longer than twenty-four"));
  view& v = f.openIt();
  f.keys().Copy();
  v.mapName->Copy();
  // The title keeps 24 characters and then gets an ellipsis, joined to the address by record's
  // "|". A single field is copied as plain text without a title.
  EXPECT_EQ(f.get(f.copies), (Strings{"A server with a name lon\u2026|" + f.farm.Address(0), "de_dust2"}));
}

TEST(PlayersDialog, OpeningRefusedShowsNothing) {
  Fixture f;
  f.deps.Opening = [] { return false; };
  // Calls open() directly, because openIt() would wait for a window that must not appear.
  f.v = open(f.deps, f.server);
  f.screen.settle(10);
  EXPECT_EQ(f.screen.canvas.TopOverlay(), nullptr);
  EXPECT_EQ(f.screen.dialogs.Depth(), 0);
  EXPECT_EQ(f.farm.RequestCount(0), 0u);
}

TEST(PlayersDialog, CloseAllClosesIt) {
  Fixture f;
  view& v = f.openIt();
  f.screen.dialogs.CloseAllNow();
  EXPECT_TRUE(v.closed);
  // The stop has to be raised as well, or a running query and the ticker would outlive the dialog.
  EXPECT_TRUE(utils::Stopped(v.stop));
  EXPECT_EQ(f.screen.dialogs.Depth(), 0);
}

TEST(PlayersView, FramesDrawRowsThatTakeClicksAndTheWheel) {
  Fixture f;
  std::vector<FakePlayer> many;
  // Player i has score i and i minutes, and thirty rows are meant to be more than the body can
  // show.
  for (int i = 0; i < 30; ++i) many.push_back({"player" + std::to_string(i), i, static_cast<float>(i * 60)});
  f.farm.SetBehaviour(0, serving(30, 32, many));
  view& v = f.openIt();
  auto w = v.dlg.lock();
  ASSERT_TRUE(w);
  EXPECT_GT(w->bodySize.y, 100);
  // The position and size are recorded by drawing; without them the click below would aim at
  // nothing.
  ASSERT_GT(v.rows[2]->lastSize.y, 0) << "row drawn";
  ImVec2 at(v.rows[2]->lastPos.x + 50, v.rows[2]->lastPos.y + v.rows[2]->lastSize.y / 2);
  f.screen.Click(at);
  EXPECT_EQ(v.selected, "player2");
  f.screen.mouse = ImVec2(v.rows[3]->lastPos.x + 50, v.rows[3]->lastPos.y + 5);
  f.screen.settle();
  EXPECT_TRUE(v.rows[3]->click->Hovered());
  EXPECT_EQ(v.rows[3]->bg, ui::ThemeColor("vtrRowHover"));
  const float y0 = v.rows[0]->lastPos.y;
  ui::FrameInput in;
  in.mouse = f.screen.mouse;
  in.wheel = -2;
  // A single frame with the pointer unmoved, so the hover can end through the wheel alone.
  f.screen.canvas.Frame(&in);
  EXPECT_FALSE(v.rows[3]->click->Hovered()) << "the wheel clears the hover at once";
  f.screen.settle();
  EXPECT_LT(v.rows[0]->lastPos.y, y0) << "the list scrolled";

  // A header tap through the pointer.
  ImVec2 hp = ImVec2(w->bodyPos.x + 20, w->bodyPos.y - ui::Scaled(16));
  // hp lies 16 above the body, half of the 32 high header, and 20 pixels in, which is the name
  // column. This works while no loader bar sits between the two.
  f.screen.Click(hp);
  EXPECT_EQ(v.sortCol, "name");
}

}  // namespace
}  // namespace players
