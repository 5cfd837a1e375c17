// Server requests against game servers on loopback: the players dialog of
// the latest request, direct connects, full servers, the password question,
// the visit recorded on success and the clipboard.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "internal/a2s/addr.h"
#include "internal/a2s/fake_farm.h"
#include "internal/app/test_support.h"
#include "internal/app/ui/dialogwin.h"

namespace app {
namespace {

using namespace testing;
using a2s::fake::Behaviour;
using a2s::fake::FakeFarm;

// Builds the answer a fake server gives. Counts are narrowed to uint8_t, so callers must stay
// within 0 to 255: 256 would arrive as 0. The password flag becomes visibility 1, which makes the
// app ask for a password unless the request brings one.
Behaviour Server(std::string name, int players, int max, std::chrono::milliseconds delay = 0ms, bool password = false) {
  Behaviour b;
  b.info.name = std::move(name);
  b.info.players = static_cast<uint8_t>(players);
  b.info.maxPlayers = static_cast<uint8_t>(max);
  b.info.visibility = password ? 1 : 0;
  b.delay = delay;
  return b;
}

struct Fixture {
  // Starts the app as part of construction, so whatever must be in place before Start has to go
  // through edit. A null edit leaves the test config as it is.
  explicit Fixture(std::function<void(config::Config&)> edit = nullptr) : e(NewEnv(Edited(edit))) { e.Start(); }
  // Called from the initialiser of e, when dir is already built because it is declared first.
  // Swapping the two members would read dir before its construction.
  config::Config Edited(const std::function<void(config::Config&)>& edit) {
    config::Config c = ConfigIn(dir);
    if (edit) edit(c);
    return c;
  }
  std::vector<std::shared_ptr<ui::Overlay>> Overlays() { return e.frames.canvas.Overlays(); }
  // Null both when nothing is open and when the topmost overlay is of another type, so a wait for
  // non-null is a wait for a dialog on top.
  std::shared_ptr<ui::DialogWindow> TopDialog() {
    auto o = Overlays();
    return o.empty() ? nullptr : std::dynamic_pointer_cast<ui::DialogWindow>(o.back());
  }
  // Draws frames for a while so that late tasks can post.
  void Settle(std::chrono::milliseconds d) {
    // The predicate is never true, so the whole duration is spent drawing. Checks that something
    // did not happen rely on this, since returning early would prove nothing.
    e.FramesUntil([] { return false; }, d);
  }
  // Returns a copy, so the result stays valid after the lock is released. Needs at least one
  // launch, as back() on an empty list is undefined; callers wait for the launch count first.
  Env::Launched LastLaunch() {
    std::lock_guard lock(e.launchMu);
    return e.launches.back();
  }
  store::testing::TempDir dir;
  // A reference: the environment comes from NewEnv and is not destroyed by the fixture.
  Env& e;
};

TEST(Requests, OnlyTheLatestOpenRequestShowsItsDialog) {
  FakeFarm farm(2, [](int i) { return i == 0 ? Server("Slow", 1, 10, 600ms) : Server("Quick", 2, 10, 50ms); });
  // In the false round the older server answers after 600 ms and the newer after 50 ms; the true
  // round swaps the delays. Whichever answer comes last, the newer request must win.
  for (bool olderFirst : {false, true}) {
    Fixture f;
    // The older request's answer comes first in one round, last in the other.
    farm.SetBehaviour(0, Server("Older", 1, 10, olderFirst ? 50ms : 600ms));
    farm.SetBehaviour(1, Server("Newer", 2, 10, olderFirst ? 600ms : 50ms));
    f.e.app->QuickConnect(farm.Address(0), nullptr);
    f.e.app->QuickConnect(farm.Address(1), nullptr);
    ASSERT_TRUE(f.e.FramesUntil([&] { return !f.Overlays().empty(); }));
    // Twice the slower delay of 600 ms, so the late answer has arrived and had its chance to open
    // a second dialog before the overlays are counted.
    f.Settle(1200ms);
    ASSERT_EQ(f.Overlays().size(), 1u) << olderFirst;
    // Return connects from the dialog on top: the newer server.
    f.e.app->onTypedKey("Return");
    ASSERT_TRUE(Eventually([&] { return f.e.Launches() == 1; }));
    // Checked before the fields are read, because a launch of the game alone carries no target.
    ASSERT_TRUE(f.LastLaunch().target);
    EXPECT_EQ(f.LastLaunch().target->Port, farm.Port(1)) << olderFirst;
    EXPECT_EQ(f.LastLaunch().target->Name, "Newer");
  }
}

TEST(Requests, ADirectRequestClosesTheDialogsAndConnectsAtOnce) {
  // The first server's 700 ms delay keeps its request pending while the direct one is handled; the
  // second answers without delay.
  FakeFarm farm(2, [](int i) { return i == 0 ? Server("Preparing", 1, 10, 700ms) : Server("Direct", 3, 10); });
  Fixture f;
  f.e.app->Dialogs()->ShowInfo("Info", "an open notice");
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.Overlays().size() == 1; }));
  f.e.app->QuickConnect(farm.Address(0), nullptr);
  // With the third argument true the request launches without a players dialog, so no key press is
  // needed before the wait below.
  f.e.app->handleRequest(farm.Address(1), "pw", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_EQ(f.LastLaunch().target->Port, farm.Port(1));
  EXPECT_EQ(f.LastLaunch().target->Password, "pw");
  // Runs past the 700 ms answer of the first server. Checking at once would pass even if that
  // dialog were still to open.
  f.Settle(1200ms);
  EXPECT_TRUE(f.Overlays().empty()) << "the notice closed and the earlier dialog never opened";
}

TEST(Requests, AFullServerIsRefusedWithAFlashAndNoGame) {
  FakeFarm farm(1, [](int) { return Server("Packed", 20, 20); });
  Fixture f;
  f.e.app->handleRequest(farm.Address(0), "", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.app->StatusLabel()->text == "Server is full"; }));
  // This row already holds its result, 16 of 16 players, so Launch is tried with a full record
  // handed in directly, beside the request above that had to ask the server.
  auto row = std::make_shared<model::GameServer>();
  row->Queried = row->Alive = true;
  row->Players = row->MaxPlayers = 16;
  f.e.app->Launch(row);
  // A refusal gives no event to wait for here, so time is allowed for a mistaken launch to show
  // up.
  f.Settle(100ms);
  EXPECT_EQ(f.e.Launches(), 0u);
  EXPECT_EQ(f.e.history->visits.size(), 0u);
}

// A full server stops a launch, but silence does not: with no answer there are no player counts to
// refuse on, and the game is started with the requested address.
TEST(Requests, AnUnansweredServerIsLaunchedAllTheSame) {
  FakeFarm farm(1, [](int) {
    Behaviour b;
    b.kind = Behaviour::Kind::Silent;
    return b;
  });
  Fixture f;
  f.e.app->handleRequest(farm.Address(0), "", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_EQ(f.LastLaunch().target->Host, "127.0.0.1");
}

TEST(Requests, APasswordServerAsksAndTheAnswerGoesToTheGame) {
  // The empty string is an answer too: confirming without typing must launch with an empty
  // password, not count as a cancel. Farm and fixture are rebuilt each round so the launch count
  // starts from zero.
  for (const char* typed : {"secret", ""}) {
    FakeFarm farm(1, [](int) { return Server("Locked", 1, 10, 0ms, true); });
    Fixture f;
    f.e.app->handleRequest(farm.Address(0), "", true, false);
    ASSERT_TRUE(f.e.FramesUntil([&] { return f.TopDialog() != nullptr; }));
    auto dlg = f.TopDialog();
    EXPECT_EQ(dlg->Title(), "Password for Locked");
    // Draws the open dialog for a while before keys are sent, so the typing meets a dialog that is
    // already on screen.
    f.Settle(100ms);
    f.e.frames.Type(typed);
    f.e.frames.Key(GLFW_KEY_ENTER);
    ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; })) << typed;
    EXPECT_EQ(f.LastLaunch().target->Password, typed);
  }
}

TEST(Requests, APasswordFromTheLinkAsksNothingAndCancelStartsNothing) {
  FakeFarm farm(1, [](int) { return Server("Locked", 1, 10, 0ms, true); });
  Fixture f;
  f.e.app->handleRequest(farm.Address(0), "given", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  // The server is marked as password protected, so the launch shows that the supplied password
  // replaces the question.
  EXPECT_EQ(f.LastLaunch().target->Password, "given");
  EXPECT_TRUE(f.Overlays().empty());

  f.e.app->handleRequest(farm.Address(0), "", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.TopDialog() != nullptr; }));
  f.Settle(100ms);
  f.e.frames.Key(GLFW_KEY_ESCAPE);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.Overlays().empty(); }));
  f.Settle(200ms);
  // Still the one launch from the first half. Cancelling added none, even after the extra frames.
  EXPECT_EQ(f.e.Launches(), 1u);
}

TEST(Requests, ASuccessfulLaunchIsRecordedAndTheGameAloneIsNot) {
  FakeFarm farm(1, [](int) { return Server("Visited", 1, 10); });
  // The three values set here must come out as the launch options Mode, Exe and Params checked
  // below.
  Fixture f([](config::Config& c) {
    c.LaunchMode = "custom";
    c.GameExe = "/opt/game/engine";
    c.AddParams = "-console";
  });
  f.e.app->UI().connectBtn->Show();
  // A null row means the game without a server. The count is asserted without drawing frames, so
  // the launch has to be made before Launch returns.
  f.e.app->Launch(nullptr);
  ASSERT_EQ(f.e.Launches(), 1u);
  EXPECT_FALSE(f.LastLaunch().target);
  EXPECT_EQ(f.LastLaunch().options.Mode, "custom");
  EXPECT_EQ(f.LastLaunch().options.Exe, "/opt/game/engine");
  EXPECT_EQ(f.LastLaunch().options.Params, "-console");
  EXPECT_TRUE(f.e.history->visits.empty());

  f.e.app->handleRequest(farm.Address(0), "", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 2; }));
  ASSERT_EQ(f.e.history->visits.size(), 1u);
  EXPECT_EQ(f.e.history->visits[0].Address(), farm.Address(0));
  // The request held just an address, so this name can only come from the server's answer.
  EXPECT_EQ(f.e.history->visits[0].Name, "Visited");

  // Failed attempts still count as launches, so the count reaches 3 while the visits stay at 1.
  f.e.launchSucceeds = false;
  f.e.app->handleRequest(farm.Address(0), "", true, false);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 3; }));
  EXPECT_EQ(f.e.history->visits.size(), 1u) << "a failed launch writes no history";
}

TEST(Requests, ARowWithAPortNoSocketCanUseIsRefused) {
  Fixture f;
  auto row = std::make_shared<model::GameServer>();
  row->IP = "10.0.0.1";
  // Above the highest port, 65535. Cut to 16 bits it would become 92551 - 65536 = 27015, a usable
  // port, so the check has to be made on the full value.
  row->Port = 92551;
  f.e.app->Launch(row);
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.TopDialog() != nullptr; }));
  EXPECT_EQ(f.TopDialog()->Message(), "Invalid server address");
  EXPECT_EQ(f.e.Launches(), 0u);
}

TEST(Requests, BadQuickConnectTextsShowTheirErrors) {
  // Each text fails for its own reason: a link password that starts with a dash, a host with
  // spaces and an exclamation mark, and a port above 65535. The link gets the message with the
  // expected form, the other two the address message.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {{"vtr://connect/10.0.0.1/-x", "Invalid server link. Expected: vtr://connect/address[:port][/password]"},
               {"not a host!", "Invalid server address"},
               {"10.0.0.1:99999", "Invalid server address"}};
  for (const Case& c : cases) {
    // A fresh app for each text, so a dialog left from the previous case cannot satisfy the wait.
    Fixture f;
    f.e.app->QuickConnect(c.text, nullptr);
    ASSERT_TRUE(f.e.FramesUntil([&] { return f.TopDialog() != nullptr; })) << c.text;
    EXPECT_EQ(f.TopDialog()->Message(), c.message);
  }
}

TEST(Requests, TheQuickConnectTextIsClearedAfterAConnectOnlyWhenTheSettingsSaySo) {
  FakeFarm farm(1, [](int) { return Server("Quick", 1, 10); });
  for (bool keep : {false, true}) {
    Fixture f([keep](config::Config& c) { c.KeepQuickAddress = keep; });
    f.e.app->SetQuickAddress(farm.Address(0));
    // The callback does the clearing, and the app decides whether to run it: with keep false the
    // text ends up empty, with keep true the address remains.
    f.e.app->QuickConnect(farm.Address(0), [&] { f.e.app->SetQuickAddress(""); });
    ASSERT_TRUE(f.e.FramesUntil([&] { return !f.Overlays().empty(); }));
    f.Settle(100ms);
    f.e.app->onTypedKey("Return");
    ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
    // The launch is counted before the text is checked, so a callback that runs slightly later
    // still gets its turn.
    f.Settle(100ms);
    EXPECT_EQ(f.e.app->QuickAddress(), keep ? farm.Address(0) : "") << keep;
  }
}

TEST(Requests, ALinkWithAPasswordOpensTheDialogThatConnectsWithIt) {
  FakeFarm farm(1, [](int) { return Server("Linked", 1, 10, 0ms, true); });
  Fixture f;
  f.e.app->QuickConnect("vtr://connect/" + farm.Address(0) + "/letmein", nullptr);
  ASSERT_TRUE(f.e.FramesUntil([&] { return !f.Overlays().empty(); }));
  f.Settle(100ms);
  f.e.app->onTypedKey("Return");
  // Nothing here answers a password question, so reaching the launch shows that the link's
  // password was carried through the dialog.
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_EQ(f.LastLaunch().target->Password, "letmein");
}

// ImGui's clipboard calls act on the current context, so the canvas's own is made current for the
// read and the earlier one put back. The text is copied before switching back, as the pointer
// belongs to ImGui; null reads as empty.
std::string Clipboard(Env& e) {
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(e.frames.canvas.Context());
  const char* t = ImGui::GetClipboardText();
  std::string out = t ? t : "";
  ImGui::SetCurrentContext(prev);
  return out;
}

// Swaps the context in the same way as Clipboard, so that both work on the clipboard the app's
// canvas uses.
void SetClipboard(Env& e, const std::string& text) {
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(e.frames.canvas.Context());
  ImGui::SetClipboardText(text.c_str());
  ImGui::SetCurrentContext(prev);
}

TEST(Requests, CopyingARowPutsItsAddressOnTheClipboardWithAFlash) {
  Fixture f;
  auto row = std::make_shared<model::GameServer>();
  row->IP = "10.0.0.7";
  row->Port = 27016;
  row->Name = "Copied Server";
  f.e.Table("internet").Select(row);
  f.e.frames.Key(GLFW_KEY_C, GLFW_MOD_CONTROL);
  // The clipboard and the status text are waited for separately, so the test does not depend on
  // which of them changes first.
  ASSERT_TRUE(f.e.FramesUntil([&] { return Clipboard(f.e) == "10.0.0.7:27016"; }));
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.app->StatusLabel()->text == "Server Copied Server address copied!"; }));
}

TEST(Requests, TheShortcutsWorkPastAFocusedButtonButNotPastAnEntry) {
  Fixture f;
  auto row = std::make_shared<model::GameServer>();
  row->IP = "10.0.0.8";
  row->Port = 27017;
  f.e.Table("internet").Select(row);
  // Tab gives a button the focus; the main window keeps the keyboard.
  f.e.frames.canvas.Focus(f.e.app->UI().refreshBtn.get());
  f.e.frames.Frame();
  // Makes sure the button really holds the focus; otherwise the copy below would pass without
  // testing anything.
  ASSERT_EQ(f.e.frames.canvas.FocusedWidget(), f.e.app->UI().refreshBtn.get());
  f.e.frames.Key(GLFW_KEY_C, GLFW_MOD_CONTROL);
  ASSERT_TRUE(f.e.FramesUntil([&] { return Clipboard(f.e) == "10.0.0.8:27017"; }));

  // An entry copies its own text: the row's address is not put there.
  SetClipboard(f.e, "kept");
  f.e.frames.canvas.Focus(f.e.Table("internet").quick.get());
  f.e.frames.Frame();
  f.e.frames.Key(GLFW_KEY_C, GLFW_MOD_CONTROL);
  // Time for a wrong copy to happen. Nothing was typed into the entry, so its own copy has no text
  // to put in place of "kept".
  f.e.FramesUntil([] { return false; }, 300ms);
  EXPECT_EQ(Clipboard(f.e), "kept");
}

TEST(Requests, PastingOnTheFavoritesPageHandsOnlyAddressLikeTexts) {
  Fixture f;
  // The surrounding spaces and the line break must be gone when the address is handed on.
  SetClipboard(f.e, "  10.0.0.9:27015 \n");
  f.e.frames.Key(GLFW_KEY_V, GLFW_MOD_CONTROL);
  EXPECT_TRUE(f.e.favorites->pasted.empty()) << "only on the favorites page";
  f.e.app->selectTab("favorites");
  f.e.frames.Key(GLFW_KEY_V, GLFW_MOD_CONTROL);
  SetClipboard(f.e, "no address here");
  f.e.frames.Key(GLFW_KEY_V, GLFW_MOD_CONTROL);
  // Comparing the whole list covers three things: the paste on the first page was not kept for
  // later, the address was trimmed and handed over once, and the text without an address was
  // dropped.
  EXPECT_EQ(f.e.favorites->pasted, (std::vector<std::string>{"10.0.0.9:27015"}));
}

TEST(Requests, TheFinderTakesTheFirstQueriedRecordInPageOrder) {
  Fixture f;
  model::GameServer unqueried;
  unqueried.IP = "10.0.0.5";
  unqueried.Port = 27015;
  // Copied from the unqueried record so both share one address; they differ in the queried mark
  // and the name, and the name tells which one was found.
  model::GameServer queried = unqueried;
  queried.Queried = true;
  queried.Name = "From history";
  f.e.Table("internet").rows = {unqueried};
  f.e.Table("history").rows = {queried};
  auto [found, ok] = f.e.app->findServer("10.0.0.5:27015");
  EXPECT_TRUE(ok);
  EXPECT_EQ(found.Name, "From history");
  // For an address in no table the second part of the result is false, and callers must look at it
  // before using the record.
  EXPECT_FALSE(f.e.app->findServer("10.0.0.6:27015").second);
}

TEST(Requests, PlayersDialogDependencies) {
  Fixture f([](config::Config& c) {
    c.AutoUpdateIntervalSec = 15;
    c.AutoLoad = {"players"};
  });
  model::GameServer s;
  s.IP = "10.0.0.3";
  s.Port = 27015;
  // The first argument controls whether adding a favourite can be offered at all; false leaves
  // AddFavorite empty, as checked further down.
  players::Deps d = f.e.app->playersDeps(true, s);
  EXPECT_EQ(d.Retries, 3);
  EXPECT_EQ(d.Interval, 15s);
  EXPECT_TRUE(d.AutoLoad);
  // An interval of 15 seconds does not switch updating on by itself. AutoLoad is true because
  // "players" is in the configured list.
  EXPECT_FALSE(d.AutoUpdate);
  ASSERT_TRUE(d.AddFavorite);
  d.AddFavorite();
  EXPECT_TRUE(Eventually([&] {
    // The address may be added from another thread after AddFavorite returns, hence the lock and
    // the repeated check.
    std::lock_guard lock(f.e.favorites->mu);
    return f.e.favorites->quiet == std::vector<std::string>{"10.0.0.3:27015"};
  }));
  EXPECT_FALSE(f.e.app->playersDeps(false, s).AddFavorite);
  // Whether the server is already listed is looked at when the dependencies are built, so they
  // have to be built again after this change.
  f.e.favorites->listed = {"10.0.0.3:27015"};
  EXPECT_FALSE(f.e.app->playersDeps(true, s).AddFavorite) << "already a favourite";
}

TEST(Requests, APlayersDialogFromARowUpdatesTheLiveRowAndConnectsItsCopy) {
  FakeFarm farm(1, [](int) { return Server("Row Server", 4, 12); });
  Fixture f([](config::Config& c) { c.AutoLoad = {"players"}; });
  auto row = std::make_shared<model::GameServer>();
  row->IP = "127.0.0.1";
  row->Port = farm.Port(0);
  f.e.app->ShowPlayers(row);
  ASSERT_TRUE(f.e.FramesUntil([&] { return !f.Overlays().empty(); }));
  FakeTable& t = f.e.Table("internet");
  ASSERT_TRUE(f.e.FramesUntil([&] {
    std::lock_guard lock(t.mu);
    return !t.applied.empty();
  }));
  {
    // The lock lasts for this block alone. Keeping it while more frames are drawn could block code
    // that needs the same table.
    std::lock_guard lock(t.mu);
    ASSERT_EQ(t.applied.size(), 1u);
    EXPECT_EQ(t.applied[0].first, row) << "the table's own record is updated";
    EXPECT_TRUE(t.applied[0].second);
  }
  EXPECT_EQ(row->Name, "") << "the dialog works on a copy, never on the live row";
  f.Settle(100ms);
  f.e.app->onTypedKey("Return");
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_EQ(f.LastLaunch().target->Port, farm.Port(0));
  // The row is still nameless, so this name shows that the launch used the dialog's copy, filled
  // from the server's answer.
  EXPECT_EQ(f.LastLaunch().target->Name, "Row Server");
  ASSERT_EQ(f.e.history->visits.size(), 1u);
  EXPECT_EQ(f.e.history->visits[0].Name, "Row Server");
}

TEST(Requests, TheStartRequestIsActedOnOnceTheWindowHasStarted) {
  FakeFarm farm(1, [](int) { return Server("Linked at start", 1, 10); });
  store::testing::TempDir dir;
  // Built by hand because Fixture starts the app in its constructor, while StartRequest has to be
  // set before Start.
  Env& e = NewEnv(ConfigIn(dir));
  e.app->StartRequest = {farm.Address(0), "pw", false, false};
  e.Start();
  ASSERT_TRUE(e.FramesUntil([&] { return !e.frames.canvas.Overlays().empty(); }));
  e.FramesUntil([] { return false; }, 100ms);
  e.app->onTypedKey("Return");
  ASSERT_TRUE(e.FramesUntil([&] { return e.Launches() == 1; }));
  // Held until the test ends, so it is taken after the last frame and the last wait.
  std::lock_guard lock(e.launchMu);
  EXPECT_EQ(e.launches[0].target->Port, farm.Port(0));
  EXPECT_EQ(e.launches[0].target->Password, "pw");
}

TEST(Requests, AHandedOverRequestIsActedOn) {
  FakeFarm farm(1, [](int) { return Server("Handed", 1, 10); });
  Fixture f;
  // Made inactive first, so the later check shows that the handed-over request brought the app
  // back to active.
  f.e.app->setAppActive(false);
  ASSERT_TRUE(instance::Activations().TryPut({"", "", false, true}));
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_FALSE(f.LastLaunch().target) << "open with no address starts the game alone";
  EXPECT_TRUE(f.e.app->isAppActive());
  // Put in after the first request has led to its launch, so the two cannot be confused and the
  // count moves from 1 to 2.
  ASSERT_TRUE(instance::Activations().TryPut({farm.Address(0), "", true, false}));
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 2; }));
  EXPECT_EQ(f.LastLaunch().target->Port, farm.Port(0));
}

// A handed-over request whose password would put words of its own on the
// game's command line is refused; a typed password keeps its words.
TEST(Requests, AHandedOverPasswordThatAddsGameCommandsIsRefused) {
  FakeFarm farm(1, [](int) { return Server("Handed", 1, 10, 0ms, true); });
  Fixture f;
  ::testing::internal::CaptureStderr();
  // Two words here start with a sign, "+quit" and "-y", and would be read as commands of their
  // own. In "x+quit y" below the plus sits inside a word, so that password is accepted.
  ASSERT_TRUE(instance::Activations().TryPut({farm.Address(0), "x +quit -y", true, false}));
  f.Settle(500ms);
  // Ends the capture begun above, so it comes before the assertions and after the frames in which
  // the refusal is logged.
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.e.Launches(), 0u);
  EXPECT_NE(log.find("Invalid server link"), std::string::npos) << log;
  ASSERT_TRUE(instance::Activations().TryPut({farm.Address(0), "x+quit y", true, false}));
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 1; }));
  EXPECT_EQ(f.LastLaunch().target->Password, "x+quit y");

  // Takes the route of a password typed by the user, where words starting with a sign are kept as
  // they are.
  f.e.app->launchWithPassword(a2s::NewServerFromAddr(farm.Address(0)), "typed +words -stay");
  ASSERT_TRUE(f.e.FramesUntil([&] { return f.e.Launches() == 2; }));
  EXPECT_EQ(f.LastLaunch().target->Password, "typed +words -stay");
}

}  // namespace
}  // namespace app
