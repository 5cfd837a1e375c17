// The menus against the test engine: prepared texts, the ShowMenu messages and their chunks, key routing by the open
// menu, the bot-removal pages, the spawn-point display and what the keys of each menu do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/control.h"
#include "server/console_commands.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/editor_player.h"

namespace bot::test {
namespace {

// One captured ShowMenu message with its four arguments in the order they were sent: key mask,
// display time, whether another chunk follows, and the text of this chunk.
struct Shown {
  int keys;
  int time;
  int more;
  std::string text;
};

// Drives the menus as one human client would. Tests open a menu through control() or
// console_commands(), press keys with Press, and compare the messages, replies and state recorded
// since a mark taken beforehand.
class Menus : public BotWorldTest {
 protected:
  // Puts the shared control state, the menu records and the graph into a known state, because they
  // are reached through global accessors and an earlier test may have changed them. The human
  // connects last, after the messages and the menus exist.
  void SetUp() override {
    BotWorldTest::SetUp();
    show_menu_ = E().messages.Register("ShowMenu", -1);
    // The plug-in's own table must hold the number the test engine gave the message, since
    // ShownSince looks messages up by that same number.
    MessageIds::instance().Register("ShowMenu", show_menu_);
    text_msg_ = E().messages.Register("TextMsg", -1);
    MessageIds::instance().Register("TextMsg", text_msg_);
    game().host = nullptr;
    Control& c = control();
    console_commands().BuildMenus();
    c.menuTextsPrepared = false;
    c.levelInactive = false;
    c.queueReplies = false;
    c.fromConsole = false;
    c.menuFillMode = false;
    c.menuFillTeam = 5;
    c.menuDifficulty = c.menuTeam = c.menuAppearance = c.menuPersonality = 0;
    c.selectedBot = nullptr;
    for (int32_t& page : c.kickMenuPage) page = 0;
    Graph& g = graph();
    g.Reset();
    // Eight nodes, indices 0 to 7, lie 2000 units or more away on both axes, so a player near the
    // origin is not close to any of them. The next node pushed gets index 8, the number the editor
    // replies below expect.
    for (int i = 0; i < 8; ++i) g.nodes.push(MakeNode(i, 2000.0f + 100.0f * i, 2000.0f, 0.0f));
    g.silent = false;
    player_ = Human("Player");
    // The rights a player needs to open a menu with a command, and to use it.
    ClientTable::instance().find(player_)->flags |= kClientRemoteAccess;
    // ShowMenu takes no client argument: it addresses the commanding client, so this must be set
    // before a test opens a menu.
    c.commandingClient = player_;
  }
  // Clears the pointers to edicts of this test's world and restores shared state before the base
  // class tears the world down.
  void TearDown() override {
    Control& c = control();
    c.commandingClient = nullptr;
    // Rebuilding the records drops colours, texts and key masks changed by a test. The prepared
    // flag has to be cleared with them, or the next showing would take the plain texts for
    // prepared ones.
    console_commands().BuildMenus();
    c.menuTextsPrepared = false;
    graph().editor = nullptr;
    graph().Reset();
    MessageIds::instance().ForgetEngineIds();
    BotWorldTest::TearDown();
  }
  // Connects a client and refreshes the client table at once, so that its entry can be looked up.
  // Health is set because the command menu turns away a dead player.
  Edict* Human(const char* name) {
    Edict* e = E().ConnectHuman(name, "10.0.0.2");
    ClientTable::instance().Refresh();
    e->v.health = 100.0f;
    return e;
  }
  // The client's "menuselect" with the key as typed; true when the game would not see it.
  bool Press(const std::string& key, Edict* client = nullptr) {
    client = client != nullptr ? client : player_;
    E().commands.SetArguments("menuselect " + key);
    const bool handled = console_commands().HandleClientCommand(client);
    E().commands.ClearArguments();
    // Leaves the client as the commanding one, so a ShowMenu call straight after a key press
    // addresses the same client. After a press by another client, that other client is the one
    // addressed.
    control().commandingClient = client;
    return handled;
  }
  // The id of the menu the client's table entry holds as open, 0 for none. The entry is found by
  // edict index, so it belongs to the slot and not to the person in it.
  int32_t Open(Edict* client = nullptr) {
    return ClientTable::instance().entry(E().edicts.IndexOf(client != nullptr ? client : player_)).menu;
  }
  // The start is an index into all ShowMenu messages, whoever they went to, which is what
  // ShownCount returns. Filtering by client happens after that, so messages to others do not shift
  // the mark.
  std::vector<Shown> ShownSince(size_t from, Edict* client = nullptr) {
    client = client != nullptr ? client : player_;
    std::vector<Shown> out;
    std::vector<Message> all = E().messages.OfType(show_menu_);
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].target == client && all[i].destination == 1)
        out.push_back({all[i].Int(0), all[i].Int(1), all[i].Int(2), all[i].Text(3)});
    return out;
  }
  size_t ShownCount() { return E().messages.OfType(show_menu_).size(); }
  // Replies printed on the client's console since a count of text messages.
  size_t Said() { return E().messages.OfType(text_msg_).size(); }
  // Takes a mark from Said. Messages whose first argument is not 2 are passed over, and one
  // trailing newline is removed so that tests can compare the bare sentence.
  std::vector<std::string> Replies(size_t mark) {
    std::vector<std::string> out;
    std::vector<Message> all = E().messages.OfType(text_msg_);
    for (size_t i = mark; i < all.size(); ++i) {
      if (all[i].Int(0) != 2) continue;
      std::string text = all[i].Text(1);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      out.push_back(text);
    }
    return out;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // Sets the text through the engine's function table, and the numeric value that Var reads
  // follows from it. A failed ASSERT here returns from this helper but does not stop the calling
  // test.
  void SetVar(const char* name, const char* text) {
    EngineVariableRecord* r = E().cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    E().table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  // The variable must exist: the result of Find is dereferenced without a check.
  float Var(const char* name) { return E().cvars.Find(name)->value; }

  int show_menu_ = -1;
  int text_msg_ = -1;
  Edict* player_ = nullptr;
};

// Bit n-1 of a mask stands for key n, and key 10 is the item labelled 0. So 0x20F is 0x200 + 0xF,
// keys 1 to 4 and Exit, which matches the main menu's text. The order is not by id: 22 follows 4,
// and 20 comes before 17.
TEST_F(Menus, TwentyThreeRecordsInTheirSearchOrderWithTheirKeys) {
  const int32_t order[][2] = {{1, 0x20F},  {2, 0x23F},  {3, 0x21F},  {4, 0x27F},  {22, 0x27F}, {5, 0x20F},
                              {6, 0x21F},  {7, 0x21F},  {8, 0x21F},  {9, 0x21F},  {10, 0x23F}, {11, 0x23F},
                              {12, 0x20F}, {13, 0x3FF}, {14, 0x3FF}, {15, 0x3FF}, {16, 0x3FF}, {20, 0x207},
                              {17, 0x3FF}, {21, 0x203}, {18, 0x27F}, {19, 0x20F}, {23, 0}};
  const Control& c = control();
  ASSERT_EQ(c.menus.length(), 23u);
  for (size_t i = 0; i < 23; ++i) {
    EXPECT_EQ(c.menus[i].id, order[i][0]) << i;
    EXPECT_EQ(c.menus[i].keys, order[i][1]) << i;
    EXPECT_NE(c.menus[i].handler, nullptr) << i;
  }
  EXPECT_STREQ(c.menus[0].text.c_str(),
               "\\yMain Menu\\w\n\n1. Control bots\n2. Features\n\n3. Fill server\n4. End round\n\n0. Exit");
  // Index 18 holds id 17, because ids 22 and 20 stand earlier in the list. Its nine items and Exit
  // give the mask 0x3FF.
  EXPECT_STREQ(c.menus[18].text.c_str(),
               "\\yToggle Node Flags\\w\n\n1. Block with hostage\n2. Terrorists specific\n3. CTs specific\n4. Use "
               "elevator\n5. Sniper point (\\yfor camp points only!\\w)\n6. Map goal\n7. Rescue zone\n8. Crouch "
               "down\n9. Camp point\n\n0. Exit");
  EXPECT_TRUE(c.menus[22].text.empty());
}

// Preparing wraps the item numbers in colour codes, so preparing twice would spoil the text. The
// test shows one menu, looks at another that was not shown, then shows the first again and expects
// the same text.
TEST_F(Menus, TheFirstMenuShownPreparesEveryTextOnceAndLegacyKeepsPlainNumbers) {
  size_t mark = ShownCount();
  control().ShowMenu(MainMenu);
  std::vector<Shown> shown = ShownSince(mark);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "\\yMain Menu\\w\n\n\\r1.\\w Control bots\n\\r2.\\w Features\n\n\\r3.\\w Fill server\n\\r4.\\w End "
            "round\n\n\\r0.\\w Exit");
  EXPECT_EQ(shown[0].keys, 0x20F);
  EXPECT_EQ(shown[0].time, -1);
  EXPECT_EQ(shown[0].more, 0);
  EXPECT_EQ(Open(), MainMenu);
  // Every menu was prepared, once: showing again colours nothing twice.
  EXPECT_NE(control().FindMenu(AutoPathMenu)->text.find("\\r7.\\w 250 units (default)"), std::string::npos);
  control().ShowMenu(MainMenu);
  EXPECT_EQ(ShownSince(mark).back().text, shown[0].text);
  // Showing a menu also plays a sound on the client through a client command, here the last one
  // logged.
  EXPECT_EQ(E().log.Args("EngineClientCommand").back(),
            std::to_string(E().edicts.IndexOf(player_)) + ", \"speak \"player/geiger1\"\n\"");

  // Both steps are needed to prepare again: fresh plain records, and the flag cleared so that the
  // next showing does the work under the new game flag.
  console_commands().BuildMenus();
  control().menuTextsPrepared = false;
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  mark = ShownCount();
  control().ShowMenu(ControlMenu);
  ASSERT_EQ(ShownSince(mark).size(), 1u);
  EXPECT_NE(ShownSince(mark)[0].text.find("\n1. Quick add bot\n"), std::string::npos);
}

// The lengths sit on the edges of the split: exactly one full chunk, one character more, and two
// full chunks with a rest.
TEST_F(Menus, LongTextsGoInChunksOfOneHundredForty) {
  // Prepared beforehand, so that the first ShowMenu in the loop does not run the preparation over
  // the text set here.
  control().PrepareMenuTexts();
  MenuRecord* menu = control().FindMenu(BotRemovalMenu);
  for (size_t length : {140u, 141u, 300u}) {
    menu->text.assign(std::string(length, 'a').c_str());
    menu->keys = 0x201;
    size_t mark = ShownCount();
    control().ShowMenu(BotRemovalMenu);
    std::vector<Shown> shown = ShownSince(mark);
    // Division rounded up: 140 gives 279 / 140 = 1 message, 141 gives 280 / 140 = 2, and 300 gives
    // 439 / 140 = 3.
    const size_t messages = (length + 139) / 140;
    ASSERT_EQ(shown.size(), messages) << length;
    std::string joined;
    for (size_t i = 0; i < messages; ++i) {
      EXPECT_EQ(shown[i].more, i + 1 < messages ? 1 : 0) << length;
      EXPECT_EQ(shown[i].keys, 0x201) << length;
      // The last chunk carries the rest: for 300 characters it is 300 - 280 = 20, and for 141 it
      // is 1.
      EXPECT_EQ(shown[i].text.size(), i + 1 < messages ? 140u : length - 140 * i) << length;
      joined += shown[i].text;
    }
    EXPECT_EQ(joined, std::string(length, 'a'));
  }
}

TEST_F(Menus, WithoutMenuTextOnFornaxOrMobileTheMenuIsOneSpaceAndItsKeysWork) {
  // The variable exists on the engines that show menus without text.
  E().cvars.Define("tn_display_menu_text", "1");
  // The plug-in's variable is bound by hand because the engine variable is defined here, after the
  // fixture was set up.
  cv("display_menu_text").bind(E().cvars.Find("tn_display_menu_text"));
  for (GameFlag flag : {GameFlag::Fornax3D, GameFlag::Mobile}) {
    game().flags.assign(static_cast<uint32_t>(flag));
    SetVar("tn_display_menu_text", "0");
    size_t mark = ShownCount();
    control().ShowMenu(MainMenu);
    ASSERT_EQ(ShownSince(mark).size(), 1u);
    EXPECT_EQ(ShownSince(mark)[0].text, " ");
    EXPECT_EQ(ShownSince(mark)[0].keys, 0x20F);
    // The routing depends on the open menu and not on the text sent, so key 2 still leads on to
    // the features menu.
    EXPECT_TRUE(Press("2"));
    EXPECT_EQ(Open(), FeaturesMenu);
    SetVar("tn_display_menu_text", "1");
    mark = ShownCount();
    control().ShowMenu(MainMenu);
    EXPECT_NE(ShownSince(mark).back().text, " ");
  }
  // With this flag the variable has no effect: it is 0 and the full text is still sent.
  game().flags.assign(static_cast<uint32_t>(GameFlag::Fornax3DNG));
  SetVar("tn_display_menu_text", "0");
  size_t mark = ShownCount();
  control().ShowMenu(MainMenu);
  EXPECT_NE(ShownSince(mark).back().text, " ");
}

// Press returns true when the plug-in consumed the key. A key is passed to the game if the client
// has no plug-in menu open, if it is empty, or while a bot's command is running.
TEST_F(Menus, KeysReachOnlyTheMenuThatClientHasOpen) {
  // No menu open: the game gets the key.
  EXPECT_FALSE(Press("1"));
  control().commandingClient = player_;
  control().ShowMenu(MainMenu);
  EXPECT_TRUE(Press("7"));  // shows the main menu again
  EXPECT_EQ(Open(), MainMenu);
  // Numbers no menu offers close it, consumed.
  for (const char* key : {"0", "11", "-5", "99999", "x"}) {
    control().ShowMenu(MainMenu);
    size_t mark = ShownCount();
    EXPECT_TRUE(Press(key)) << key;
    EXPECT_EQ(Open(), 0) << key;
    std::vector<Shown> shown = ShownSince(mark);
    ASSERT_EQ(shown.size(), 1u) << key;
    // Closing sends one ShowMenu message with no keys, no time and an empty text, which takes the
    // menu off the client's screen.
    EXPECT_EQ(shown[0].keys, 0);
    EXPECT_EQ(shown[0].time, 0);
    EXPECT_EQ(shown[0].text, "");
  }
  EXPECT_FALSE(Press("1"));
  // An empty key, and a key while the plug-in runs a bot's command, are the game's.
  control().ShowMenu(MainMenu);
  EXPECT_FALSE(Press(""));
  // A nonzero argument count marks a bot's command in progress. It goes back to 0 afterwards so
  // that later presses are read as the client's own.
  game().argument_count = 1;
  EXPECT_FALSE(Press("1"));
  game().argument_count = 0;

  // Another client's menu is not this one's; a client in a left client's slot starts without one.
  Edict* other = Human("Other");
  EXPECT_FALSE(Press("1", other));
  EXPECT_EQ(Open(), MainMenu);
  const int slot = E().edicts.IndexOf(player_);
  E().DropClient(player_);
  Edict* next = Human("Next");
  // The check below means something only if the new client really got the old slot, since the open
  // menu is stored per slot. Main was still open there when its owner left.
  ASSERT_EQ(E().edicts.IndexOf(next), slot);
  EXPECT_EQ(Open(next), 0);
  EXPECT_FALSE(Press("1", next));
}

// Rights are checked again at each key, not just when the menu is opened. The quota and the
// creation queue serve as witnesses: key 4 of the control menu would set the quota to 0, and key 1
// would add a request.
TEST_F(Menus, AMenuAnswersOnlyWhileItsClientHasTheRights) {
  SetVar("tn_quota", "5");
  SetVar("tn_password_key", "_tnpw");
  SetVar("tn_password", "Secret");
  E().SetUserInfo(player_, "_tnpw", "Secret");
  ClientEntry& entry = *ClientTable::instance().find(player_);
  // A key while the rights are gone (withdrawn elsewhere, the menu still open): the game's, and the menu closes.
  struct Case {
    int32_t menu;
    const char* key;
  } cases[] = {{ControlMenu, "4"}, {ControlMenu, "1"}, {MainMenu, "1"}, {GraphPage1Menu, "1"}, {GraphPage2Menu, "9"}};
  for (const Case& c : cases) {
    control().commandingClient = player_;
    control().ShowMenu(c.menu);
    // The flag is cleared directly, without UpdateRemoteAccess, so the menu is still open when the
    // key arrives and the key handling itself has to notice.
    entry.flags &= ~kClientRemoteAccess;
    size_t mark = ShownCount();
    size_t queued = roster().creationQueue.length();
    EXPECT_FALSE(Press(c.key)) << c.menu;
    EXPECT_EQ(Open(), 0) << c.menu;
    std::vector<Shown> shown = ShownSince(mark);
    ASSERT_EQ(shown.size(), 1u) << c.menu;
    EXPECT_EQ(shown[0].keys, 0) << c.menu;
    EXPECT_EQ(roster().creationQueue.length(), queued) << c.menu;
    EXPECT_EQ(Var("tn_quota"), 5.0f) << c.menu;
    entry.flags |= kClientRemoteAccess;
  }
  // The slow frame that withdraws the rights closes the menu at once.
  control().commandingClient = player_;
  control().ShowMenu(ControlMenu);
  size_t mark = ShownCount();
  control().UpdateRemoteAccess();
  EXPECT_EQ(Open(), ControlMenu) << "the password still holds";
  // The client still sends the old password, so the next update finds a mismatch, takes the flag
  // away and closes the menu without waiting for a key.
  SetVar("tn_password", "Changed");
  control().UpdateRemoteAccess();
  EXPECT_EQ(entry.flags & kClientRemoteAccess, 0);
  EXPECT_EQ(Open(), 0);
  ASSERT_EQ(ShownSince(mark).size(), 1u);
  EXPECT_EQ(ShownSince(mark)[0].keys, 0);
  EXPECT_FALSE(Press("4"));
  EXPECT_EQ(Var("tn_quota"), 5.0f);
  // So does a wrong password in the user information.
  E().SetUserInfo(player_, "_tnpw", "Changed");
  // With the new password in the user information the same update grants the rights again, which
  // sets up the last case.
  control().UpdateRemoteAccess();
  ASSERT_NE(entry.flags & kClientRemoteAccess, 0);
  control().commandingClient = player_;
  control().ShowMenu(ControlMenu);
  E().SetUserInfo(player_, "_tnpw", "Guess");
  // This path checks one client's user information directly, and it has to close an open menu just
  // as the periodic update does.
  control().CheckClientPassword(player_, E().InfoBuffer(E().edicts.IndexOf(player_)).c_str());
  EXPECT_EQ(Open(), 0);
  EXPECT_FALSE(Press("4"));
  EXPECT_EQ(Var("tn_quota"), 5.0f);
}

// A page holds seven bots on keys 1 to 7, so fifteen bots make pages of 7, 7 and 1. Key 8 turns
// forward and key 9 back, and each is offered only where such a page exists.
TEST_F(Menus, TheBotRemovalPages) {
  control().commandingClient = player_;
  // No bot: the bots control menu instead.
  console_commands().ShowKickMenu(1);
  EXPECT_EQ(Open(), ControlMenu);
  EXPECT_EQ(control().kickMenuPage[E().edicts.IndexOf(player_)], 0);

  for (int i = 0; i < 15; ++i) {
    Bot* b = AddBot(("Bot" + std::to_string(i)).c_str(), i % 2);
    ASSERT_NE(b, nullptr);
    // Even numbers are terrorists and odd ones CTs, which is why Bot14 is listed with (T) and Bot1
    // with (CT).
    b->team = i % 2;
  }
  control().commandingClient = player_;
  struct Case {
    int32_t requested, page, keys;
  };
  // Page requests are clamped to the pages that exist: 0 becomes 1 and 9 becomes 3. In the masks
  // 127 is seven bots, 128 is More and 256 is Back, so the middle page has both and page 3 has a
  // single bot and Back.
  for (const Case& c : {Case{3, 3, 1536 + 256 + 1}, Case{0, 1, 1536 + 128 + 127}, Case{9, 3, 1536 + 256 + 1},
                        Case{2, 2, 1536 + 256 + 128 + 127}}) {
    size_t mark = ShownCount();
    console_commands().ShowKickMenu(c.requested);
    EXPECT_EQ(Open(), BotRemovalMenu) << c.requested;
    EXPECT_EQ(control().kickMenuPage[E().edicts.IndexOf(player_)], c.page) << c.requested;
    std::vector<Shown> shown = ShownSince(mark);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().keys, c.keys) << c.requested;
  }
  size_t mark = ShownCount();
  console_commands().ShowKickMenu(3);
  const std::string page3 = ShownSince(mark).back().text;
  EXPECT_EQ(page3, "\\yBot Removal Menu (3/3):\\w\n\n\\r1. \\wBot14 \\r(T)\\w\n\n\\r9. \\wBack\n\n\\r0. \\wExit");
  mark = ShownCount();
  console_commands().ShowKickMenu(1);
  std::string page1;  // in chunks after the closing message
  for (const Shown& m : ShownSince(mark)) page1 += m.text;
  EXPECT_NE(page1.find("\\r2. \\wBot1 \\y(CT)\\w\n"), std::string::npos) << page1;
  EXPECT_NE(page1.find("\\r8. \\wMore...\n"), std::string::npos);
  EXPECT_EQ(page1.find("Back"), std::string::npos);

  // Turning pages, kicking the only bot of the last page, and back to the control menu.
  SetVar("tn_quota", "5");
  EXPECT_TRUE(Press("8"));
  EXPECT_EQ(control().kickMenuPage[E().edicts.IndexOf(player_)], 2);
  EXPECT_TRUE(Press("8"));
  EXPECT_EQ(control().kickMenuPage[E().edicts.IndexOf(player_)], 3);
  EXPECT_TRUE(Press("8"));  // no page after the last: the menu stays closed
  EXPECT_EQ(Open(), 0);
  console_commands().ShowKickMenu(3);
  size_t log = E().log.Mark();
  EXPECT_TRUE(Press("1"));
  // The kick goes out as a server command that names the bot. The quota drops with it, from 5 to
  // 4, so that the place is not filled again.
  EXPECT_NE(E().log.Args("EngineServerCommand", log).at(0).find("Bot14"), std::string::npos);
  EXPECT_EQ(Var("tn_quota"), 4.0f);
  // Page 3 held just that bot, so the stored page falls back to 2. The menu is still open, and key
  // 10 leads to the control menu instead of closing.
  EXPECT_EQ(control().kickMenuPage[E().edicts.IndexOf(player_)], 2);
  EXPECT_TRUE(Press("10"));
  EXPECT_EQ(Open(), ControlMenu);
}

// Showing clears the no-draw effect on the three kinds of spawn entity and hiding sets it again.
// The ladder and the client start hidden too and must stay untouched.
TEST_F(Menus, TheSpawnPointsShowAndHideWithTheirModelsSetFirst) {
  Edict* start = Make("info_player_start");
  Edict* deathmatch = Make("info_player_deathmatch");
  const float at[3] = {64, 0, 0}, ladderMins[3] = {0, 0, 0}, ladderMaxs[3] = {8, 32, 256};
  Edict* vip = PlaceEntity(E(), "info_vip_start", at, at);
  Edict* ladder = PlaceEntity(E(), "func_ladder", ladderMins, ladderMaxs);
  ladder->v.effects = kEffectNoDraw;
  Edict* client = Human("Spawned");
  // A client that bears a spawn point's class name must not be taken for one, or enabling the
  // display would alter a player.
  client->v.classname = E().strings.Alloc("info_player_start");
  start->v.effects = deathmatch->v.effects = vip->v.effects = client->v.effects = kEffectNoDraw;
  size_t mark = E().log.Mark();
  Control::EnableDrawModels(true);
  Control::EnableDrawModels(true);
  for (Edict* e : {start, deathmatch, vip}) EXPECT_EQ(e->v.effects & kEffectNoDraw, 0);
  EXPECT_EQ(client->v.effects & kEffectNoDraw, kEffectNoDraw);
  EXPECT_EQ(ladder->v.effects & kEffectNoDraw, kEffectNoDraw);
  // The model is set on each call, also for points already visible: three entities times two calls
  // make six. Hiding sets none.
  EXPECT_EQ(E().log.Count("SetModel", mark), 6);
  vip->v.effects = 0;
  mark = E().log.Mark();
  Control::EnableDrawModels(false);
  for (Edict* e : {start, deathmatch, vip}) EXPECT_EQ(e->v.effects & kEffectNoDraw, kEffectNoDraw);
  EXPECT_EQ(E().log.Count("SetModel", mark), 0);
  // A map without one of the kinds is no matter.
  vip->free = 1;
  Control::EnableDrawModels(true);
  EXPECT_EQ(start->v.effects & kEffectNoDraw, 0);
}

// Each menu stores its choice in the control state and opens the next one, and the last key turns
// the stored choices into a request in the roster's creation queue.
TEST_F(Menus, TheAddAndFillFlowsQueueTheirRequests) {
  BotRoster& r = roster();
  control().ShowMenu(MainMenu);
  Press("1");
  Press("2");  // add a specific bot
  EXPECT_EQ(Open(), DifficultyMenu);
  Press("3");
  EXPECT_EQ(Open(), PersonalityMenu);
  Press("3");
  EXPECT_EQ(Open(), TeamMenu);
  Press("2");
  EXPECT_EQ(Open(), CTAppearanceMenu);
  Press("4");
  EXPECT_EQ(Open(), 0);
  ASSERT_EQ(r.creationQueue.length(), 1u);
  const BotRequest& a = r.creationQueue.front();
  EXPECT_TRUE(a.manual && a.difficultyGiven);
  // Keys map to values with different offsets: the appearance key is the model itself, team key 2
  // gives team 1, difficulty key 3 gives 2 and personality key 3 gives 1.
  EXPECT_EQ(a.model, 4);
  EXPECT_EQ(a.team, 1);
  EXPECT_EQ(a.personality, 1);
  EXPECT_EQ(a.difficulty, 2);
  EXPECT_TRUE(a.name.empty());

  // Auto-select queues at once, of a random team; the Halvorn game has its own appearance menus.
  control().ShowMenu(TeamMenu);
  Press("5");
  EXPECT_EQ(Open(), 0);
  ASSERT_EQ(r.creationQueue.length(), 2u);
  EXPECT_EQ(r.creationQueue.last().model, 5);
  EXPECT_EQ(r.creationQueue.last().team, -1);
  // With this flag the same team key opens another appearance menu, where key 6 is a model of its
  // own.
  game().flags.assign(static_cast<uint32_t>(GameFlag::Halvorn));
  control().ShowMenu(TeamMenu);
  Press("1");
  EXPECT_EQ(Open(), TerroristAppearanceHalvornMenu);
  Press("6");
  EXPECT_EQ(r.creationQueue.last().model, 6);
  EXPECT_EQ(r.creationQueue.last().team, 0);
  r.creationQueue.clear();

  // Filling: team 5 leaves the team variables alone; 1 and 2 clear both.
  control().ShowMenu(MainMenu);
  Press("3");
  EXPECT_EQ(Open(), TeamMenu);
  Press("5");
  EXPECT_EQ(control().menuFillTeam, 5);
  // These are the values the variables had before the key, so the check shows that neither was
  // written.
  EXPECT_EQ(Var("mp_limitteams"), 2.0f);
  EXPECT_EQ(Var("mp_autoteambalance"), 1.0f);
  EXPECT_EQ(Open(), DifficultyMenu);
  Press("10");  // key 0 ends the flow
  EXPECT_EQ(Open(), 0);
  // Leaving the flow with key 10 did not end fill mode. Key 1 therefore clears the two variables
  // and goes on to the difficulty instead of an appearance menu.
  control().ShowMenu(TeamMenu);
  Press("1");
  EXPECT_EQ(Var("mp_limitteams"), 0.0f);
  EXPECT_EQ(Var("mp_autoteambalance"), 0.0f);
  Press("5");
  Press("1");  // random personality
  // The team was chosen first in this flow, so the personality is the last question and its key
  // queues the bots at once.
  EXPECT_EQ(Open(), 0);
  EXPECT_GT(r.creationQueue.length(), 0u);

  // Quick add and remove all.
  r.creationQueue.clear();
  SetVar("tn_quota", "4");
  control().ShowMenu(ControlMenu);
  Press("1");
  EXPECT_EQ(r.creationQueue.length(), 1u);
  EXPECT_EQ(Open(), ControlMenu);
  Press("4");
  // Removing all also drops requests still waiting and sets the quota to 0. Otherwise bots would
  // keep joining after the removal.
  EXPECT_EQ(r.creationQueue.length(), 0u);
  EXPECT_EQ(Var("tn_quota"), 0.0f);
  EXPECT_EQ(Open(), 0);
}

TEST_F(Menus, FeaturesDebugAndTheEditorRole) {
  control().ShowMenu(FeaturesMenu);
  Press("7");
  EXPECT_EQ(Open(), 0);
  // Key 4 steps the debug level: 0 goes to 1, 3 to 2 and 2 to 3. The menu stays open so that the
  // key can be pressed again.
  for (auto [before, after] : {std::pair{"0", 1.0f}, std::pair{"3", 2.0f}, std::pair{"2", 3.0f}}) {
    SetVar("tn_debug", before);
    control().ShowMenu(FeaturesMenu);
    Press("4");
    EXPECT_EQ(Var("tn_debug"), after) << before;
    EXPECT_EQ(Open(), FeaturesMenu);
  }
  Edict* other = Human("Other");
  // The graph has one editor at a time. While another client holds the role, key 2 changes nothing
  // and shows the features menu again; once it is free, the player takes it and gets the first
  // graph page.
  graph().editor = other;
  Press("2");
  EXPECT_EQ(Open(), FeaturesMenu);
  EXPECT_EQ(graph().editor, other);
  graph().editor = nullptr;
  Press("2");
  EXPECT_EQ(graph().editor, player_);
  EXPECT_EQ(Open(), GraphPage1Menu);

  // The command menu is for the living.
  control().ShowMenu(FeaturesMenu);
  player_->v.health = 0.0f;
  size_t mark = Said();
  Press("5");
  EXPECT_EQ(Open(), 0);
  EXPECT_TRUE(Has(Replies(mark), "You're dead, and have no access to this menu"));
  player_->v.health = 100.0f;
  control().ShowMenu(FeaturesMenu);
  Press("5");
  EXPECT_EQ(Open(), CommandMenu);

  // End round: the game's own command where the game library has it, else the bots die.
  game().flags.assign(static_cast<uint32_t>(GameFlag::ReGameLib));
  control().ShowMenu(MainMenu);
  size_t log = E().log.Mark();
  Press("4");
  EXPECT_EQ(E().log.Args("EngineServerCommand", log), std::vector<std::string>{"\"endround\n\""});
  EXPECT_EQ(Open(), 0);
  // This variable takes precedence: the game flag is still set, yet no server command is sent and
  // the bots are killed instead.
  SetVar("tn_bots_kill_on_endround", "1");
  control().ShowMenu(MainMenu);
  log = E().log.Mark();
  mark = Said();
  Press("4");
  EXPECT_EQ(E().log.Count("EngineServerCommand", log), 0);
  EXPECT_TRUE(Has(Replies(mark), "All bots died..."));
  game().flags.assign(0);

  // Main menu: 5 to 9 show it again; fun modes set the variable and announce.
  control().ShowMenu(MainMenu);
  Press("9");
  EXPECT_EQ(Open(), MainMenu);
  control().ShowMenu(FunModeMenu);
  mark = Said();
  Press("7");
  EXPECT_STREQ(cv("fun_mode").text(), "imonmars");
  EXPECT_TRUE(Has(Replies(mark), "feel that Gravity..."));
  EXPECT_EQ(Open(), FunModeMenu);
  Press("9");
  EXPECT_EQ(Open(), FeaturesMenu);
}

// Adds a graph editor standing next to a node of its own, so that the keys of the node menus have
// a nearest node to act on.
class EditorMenus : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    Graph& g = graph();
    g.editor = player_;
    g.editFlags = kEditFlagEditor;
    // The count before the push is the index of the new node, here 8. The editor then stands 5
    // units from it.
    node_ = g.node_count();
    g.nodes.push(MakeNode(node_, 0, 0, 0));
    At(5, 0);
  }
  // Moves the player in the plane and leaves the height alone. The editor keys pick the node
  // nearest to this position.
  void At(float x, float y) {
    player_->v.origin[0] = x;
    player_->v.origin[1] = y;
  }
  int32_t Flags() { return graph().node(node_).flags; }
  int32_t node_ = -1;
};

// Each key toggles a flag on the nearest node. The two team flags exclude each other: key 2 on a
// CT node replaces that flag, and a second press clears it.
TEST_F(EditorMenus, NodeFlagKeys) {
  Graph& g = graph();
  g.nodes[node_].flags = CTOnly;
  control().ShowMenu(NodeFlagsMenu);
  Press("2");
  EXPECT_EQ(Flags(), TerroristOnly);
  EXPECT_EQ(Open(), NodeFlagsMenu);
  Press("2");
  EXPECT_EQ(Flags(), 0);
  Press("3");
  Press("3");
  EXPECT_EQ(Flags(), 0);
  Press("8");
  EXPECT_EQ(Flags(), Crouch);
  // The crouch flag moves the node as well: setting it lowers the origin by 18 units and clearing
  // it raises it again, so two presses restore the height exactly.
  EXPECT_EQ(g.node(node_).origin.z, -18.0f);
  Press("8");
  EXPECT_EQ(g.node(node_).origin.z, 0.0f);
  size_t mark = Said();
  // The sniper flag can be set only on a camp node, so key 5 is refused here and works after key 9
  // below.
  Press("5");
  EXPECT_TRUE(Has(Replies(mark), "Cannot assign sniper flag to node 8. This is not camp node."));
  Press("9");
  EXPECT_EQ(Flags(), Camp);
  EXPECT_EQ(Open(), CampDirectionsMenu);
  Press("2");  // the camp end at the editor's view
  EXPECT_EQ(Open(), CampDirectionsMenu);
  control().ShowMenu(NodeFlagsMenu);
  Press("5");
  EXPECT_EQ(Flags(), Camp | Sniper);
  // Clearing the camp flag leaves the sniper flag in place and stays in this menu, while setting
  // it led to the camp directions.
  Press("9");
  EXPECT_EQ(Flags(), Sniper);
  EXPECT_EQ(Open(), NodeFlagsMenu);
  for (const char* key : {"1", "4", "6", "7"}) Press(key);
  EXPECT_EQ(Flags(), Sniper | NoHostage | Lift | Goal | Rescue);

  // Nothing within 50 units: no change, the menu again.
  At(500, 500);
  const Node before = g.node(node_);
  for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    Press(key);
    EXPECT_EQ(Open(), NodeFlagsMenu) << key;
  }
  // Compares the whole node, so a change to its origin, radius or links would be noticed as well
  // as one to its flags.
  EXPECT_EQ(std::memcmp(&before, &g.node(node_), sizeof(Node)), 0);
}

TEST_F(EditorMenus, RadiusAutopathDebugGoalAndPathKeys) {
  Graph& g = graph();
  control().ShowMenu(NodeRadiusMenu);
  size_t mark = Said();
  Press("9");
  EXPECT_EQ(g.node(node_).radius, 128.0f);
  EXPECT_TRUE(Has(Replies(mark), "Node 8 has been set to radius 128.00."));
  EXPECT_EQ(Open(), NodeRadiusMenu);

  control().ShowMenu(AutoPathMenu);
  mark = Said();
  // Distance 0 switches autopathing off and has its own reply. The menu stays open, so key 7 can
  // set 250 right after it.
  Press("1");
  EXPECT_EQ(g.autoPathDistance, 0.0f);
  Press("7");
  EXPECT_EQ(g.autoPathDistance, 250.0f);
  std::vector<std::string> replies = Replies(mark);
  EXPECT_TRUE(Has(replies, "Autopathing is now disabled."));
  EXPECT_TRUE(Has(replies, "Autopath distance is set to 250.00."));
  EXPECT_EQ(Open(), AutoPathMenu);

  control().ShowMenu(DebugGoalMenu);
  mark = Said();
  Press("1");
  EXPECT_EQ(cv("debug_goal").int_value(), node_);
  // Too far from any node: key 1 then finds none and disables the debug goal instead of keeping
  // node 8.
  At(900, 900);
  Press("1");
  Press("3");
  replies = Replies(mark);
  EXPECT_TRUE(Has(replies, "Debug goal is set to node 8."));
  EXPECT_TRUE(Has(replies, "Cannot find the node. Debug goal is disabled."));
  EXPECT_TRUE(Has(replies, "Debug goal is disabled."));
  EXPECT_EQ(cv("debug_goal").int_value(), -1);

  // Page 1: a node of a kind, a path to the cached node, the node removed; page 2: auto placement and noclip.
  At(300, 0);
  control().ShowMenu(NodeTypeMenu);
  Press("8");
  ASSERT_EQ(g.node_count(), node_ + 2);
  EXPECT_EQ(g.node(node_ + 1).flags & Goal, Goal);
  Press("9");
  EXPECT_TRUE(g.learnJump);
  g.learnJump = false;
  // With no node faced, the path goes to the cached node. Key 4 should add a jump link from node
  // 9, where the player stands, to node 8.
  g.cachedNode = node_;
  g.facingNode = -1;
  control().ShowMenu(CreatePathMenu);
  Press("4");
  bool jump = false;
  for (const Link& l : g.node(node_ + 1).links) jump = jump || (l.index == node_ && l.flags == 1);
  EXPECT_TRUE(jump);
  control().ShowMenu(GraphPage1Menu);
  // Removes the node nearest to the player, the one just added, so the count returns to nine.
  Press("6");
  EXPECT_EQ(g.node_count(), node_ + 1);
  control().ShowMenu(GraphPage2Menu);
  mark = Said();
  // Both keys add their bit to the edit flags beside the editor bit, and noclip also changes the
  // player's move type. The second press of key 8 puts walking back.
  Press("2");
  Press("8");
  EXPECT_EQ(g.editFlags, kEditFlagEditor | kEditFlagAutoPlace | kEditFlagNoclip);
  EXPECT_EQ(player_->v.movetype, kMoveNoClip);
  Press("8");
  EXPECT_EQ(player_->v.movetype, kMoveWalk);
  replies = Replies(mark);
  EXPECT_TRUE(Has(replies, "Enabled auto nodes placement."));
  EXPECT_TRUE(Has(replies, "Noclip mode enabled."));
  EXPECT_TRUE(Has(replies, "Noclip mode disabled."));
  // Nodes without links fail the check: nothing is saved.
  control().ShowMenu(GraphPage2Menu);
  mark = Said();
  // Key 4 tries to save and key 7 just runs the check. Both report the errors, each with its own
  // text, and return to this page.
  Press("4");
  Press("7");
  replies = Replies(mark);
  EXPECT_TRUE(Has(replies, "Graph not saved. There are errors, see console..."));
  EXPECT_TRUE(Has(replies, "There are errors, see console"));
  EXPECT_EQ(Open(), GraphPage2Menu);
  control().ShowMenu(GraphPage1Menu);
  mark = Said();
  Press("1");
  EXPECT_EQ(g.editFlags & kEditFlagEditor, 0);
  EXPECT_TRUE(Has(Replies(mark), "Graph editor has been disabled."));
}

}  // namespace
}  // namespace bot::test
