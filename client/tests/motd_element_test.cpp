// The message-of-the-day element driven by "MOTD" messages from the test engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extensions/ext_lookup.h"
#include "extensions/motd.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "tests/ext_fixture.h"

namespace {

// Sends raw "MOTD" messages through the test engine and looks at what the global g_hud.m_motd then
// holds, draws, prints and saves. A test first sets its cvars and withdraws exports, then calls
// Begin, which starts the client and installs this fixed clock so that the names of saved files
// are known. Chunk delivers a piece of a message, and Frame runs one think and one redraw at a
// given time. Output is read from the engine's log after a mark taken just before the step under
// test. In std::tm, years count from 1900 and months from 0.
std::tm FixedClock() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  return t;
}

class MotdElementTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    // mkdtemp writes the final name over the X's, so this has to be an array that can be written
    // to.
    char folder[] = "/tmp/hudclient_motd_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    std::filesystem::create_directory(root_ / "dunmark");
    // Everything is offered first and single exports are withdrawn afterwards; the other way
    // round, the offer would include them again.
    engine.ext.OfferAll();
    // Lines through the engine's console print, behind the layer tag.
    engine.ext.Withdraw({"ORZA_DPrintf"});
    engine.ext.fileSystem.root = root_.string();
    engine.levelName = "maps/de_dust.bsp";
  }
  void TearDown() override {
    Motd_SetClock(nullptr);
    std::filesystem::remove_all(root_);
  }
  // Separate from SetUp, because tests set cvars and withdraw exports before the client starts.
  // Motd_Close removes a page that an earlier test left in the global g_hud.
  void Begin() {
    Start(/*mobile=*/true);
    g_hud.m_motd.OnInitHUD();
    Motd_Close();
    Motd_SetClock(FixedClock);
  }
  // The flag byte is 1 on the last chunk. The raw text gets no terminator, so the message ends
  // with the text's last byte.
  int Chunk(bool last, const std::string& text) {
    return engine.messages.Send("MOTD", CMessageBuilder().Byte(last ? 1 : 0).Raw(text));
  }
  std::string Read(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Printed(size_t mark) {
    std::vector<std::string> out;
    for (const std::string& line : engine.log.Args("conPrintf", mark))
      if (line.find("MOTD") != std::string::npos) out.push_back(line);
    return out;
  }
  // The text box's background among other elements' blended fills.
  std::vector<std::string> Boxes(size_t mark) {
    std::vector<std::string> out;
    // The suffix is a black fill of alpha 153 and is 14 characters long. Without the size test,
    // size() - 14 would wrap round to a huge offset for a shorter string.
    for (const std::string& args : engine.log.Args("fillRectBlend", mark))
      if (args.size() > 14 && args.compare(args.size() - 14, 14, ", 0, 0, 0, 153") == 0) out.push_back(args);
    return out;
  }
  void Frame(float time) {
    engine.time = time;
    g_hud.Think();  // as the engine's client-data update runs it
    HUD_Redraw(time, 0);
  }

  std::filesystem::path root_;
};

TEST_F(MotdElementTest, ChunksAssembleAndTheLastShowsTheMessage) {
  Begin();
  EXPECT_TRUE(engine.messages.Has("MOTD"));
  Chunk(false, "one ");
  // The length of 11 keeps the zero byte inside the string. That byte ends the chunk's text, as
  // byte 255 does below.
  Chunk(false, std::string("two\0ignored", 11));
  EXPECT_FALSE(g_hud.m_motd.m_open);
  EXPECT_TRUE(g_hud.m_motd.m_receiving);
  Chunk(true, "three\xFFtail");
  EXPECT_TRUE(g_hud.m_motd.m_open);
  EXPECT_EQ(g_hud.m_motd.m_pageKind, 1);
  EXPECT_EQ(g_hud.m_motd.m_panel->m_text, "one twothree");
  EXPECT_TRUE(g_hud.m_motd.m_iFlags & kHudDraw);

  // A new message replaces the shown one; an empty message ends one.
  Chunk(false, "new");
  EXPECT_FALSE(g_hud.m_motd.m_open);
  // A message with no bytes, not even the flag, counts as the last chunk and shows what was
  // received.
  engine.messages.Send("MOTD", std::vector<uint8_t>{});
  EXPECT_TRUE(g_hud.m_motd.m_open);
  EXPECT_EQ(g_hud.m_motd.m_panel->m_text, "new");

  // A chunk carries at most 2047 bytes.
  Chunk(true, std::string(3000, 'z'));
  EXPECT_EQ(g_hud.m_motd.m_panel->m_text, std::string(2047, 'z'));
}

// Each message sits in a buffer of exactly its size, so a read past its end shows under the sanitizer.
TEST_F(MotdElementTest, MessageEndsTerminatorsAndTheLargestSizes) {
  Begin();
  const std::string text254 = std::string(253, 'q') + "!";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string shown;
  } cases[] = {
      {"text up to the message's end, no terminator", {1, 'a', 'b', 'c'}, "abc"},
      {"a flag byte alone", {1}, ""},
      {"255 bytes: the flag and 254 text bytes",
       [&] {
         std::vector<uint8_t> b(text254.begin(), text254.end());
         b.insert(b.begin(), 1);
         return b;
       }(),
       text254},
      {"255 bytes ending in byte 255",
       [&] {
         std::vector<uint8_t> b(text254.begin(), text254.end() - 1);
         b.insert(b.begin(), 1);
         b.push_back(255);
         return b;
       }(),
       text254.substr(0, 253)},
      {"byte 255 stops the text", {1, 'x', 255, 'y'}, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.size() > 200) {
      EXPECT_EQ(c.bytes.size(), 255u);
    }
    engine.messages.Send("MOTD", c.bytes);
    EXPECT_FALSE(g_hud.m_motd.m_receiving);
    EXPECT_TRUE(g_hud.m_motd.m_open);
    EXPECT_EQ(g_hud.m_motd.m_panel->m_text, c.shown);
  }
  // Unterminated chunks that are not the last still join up.
  engine.messages.Send("MOTD", std::vector<uint8_t>{0, 'a'});
  engine.messages.Send("MOTD", std::vector<uint8_t>{0, 'b'});
  engine.messages.Send("MOTD", std::vector<uint8_t>{1, 'c'});
  EXPECT_EQ(g_hud.m_motd.m_panel->m_text, "abc");
}

TEST_F(MotdElementTest, LevelChangeAndHideCloseTheMessage) {
  Begin();
  Chunk(true, "hello");
  ASSERT_TRUE(g_hud.m_motd.m_open);
  Frame(1.0f);
  EXPECT_TRUE(g_hud.m_motd.m_open) << "same level";
  engine.levelName = "";
  Frame(1.1f);
  EXPECT_TRUE(g_hud.m_motd.m_open) << "an empty level name changes nothing";
  engine.levelName = "maps/de_aztec.bsp";
  Frame(1.2f);
  EXPECT_FALSE(g_hud.m_motd.m_open);

  Chunk(true, "again");
  ASSERT_TRUE(g_hud.m_motd.m_open);
  // Works both ways: the next frame closes a shown page, and a page that arrives later does not
  // open.
  engine.cvars.Set("cl_hide_motd", "1");
  Frame(2.0f);
  EXPECT_FALSE(g_hud.m_motd.m_open);
  Chunk(true, "hidden");
  EXPECT_FALSE(g_hud.m_motd.m_open) << "hidden on arrival";
}

TEST_F(MotdElementTest, TextModeRefusesADeclaredHtmlPage) {
  engine.cvars.Set("orza_motd_type", "0");
  Begin();
  Chunk(true, "<!DOCTYPE HTML><p>x</p>");
  EXPECT_FALSE(g_hud.m_motd.m_open);
  Chunk(true, "line one\nlonger line two\n3");
  EXPECT_TRUE(g_hud.m_motd.m_open);
  EXPECT_EQ(g_hud.m_motd.m_pageKind, 0);
  EXPECT_EQ(g_hud.m_motd.m_lineCount, 3);
  // The second line has 15 characters. The last line counts without a newline after it, which
  // makes three.
  EXPECT_EQ(g_hud.m_motd.m_longestLine, 15);
}

TEST_F(MotdElementTest, TheTextBoxIsFilledFramedAndScrolls) {
  engine.cvars.Set("orza_motd_type", "0");
  engine.ext.Withdraw({"ORZA_Glyphs_HudCharWidth"});
  Begin();
  // 640 x 480, "M" 8 wide: two lines, the longest 10 bytes.
  Chunk(true, "0123456789\nab");
  size_t mark = engine.log.Mark();
  // The fill reaches 5 px past the text on each side: 280 - 5 = 275 and 80 + 10 = 90.
  Frame(1.0f);
  // x = (640 - 80) / 2 = 280, r = 360, h = 26, t = (480 - 26) / 2 = 227.
  EXPECT_EQ(Boxes(mark), std::vector<std::string>{"275, 222, 90, 36, 0, 0, 0, 153"});
  // Four edges one pixel thick, each one pixel short of its side, so that every corner belongs to
  // one edge: (275, 222) to the left one, (364, 222) to the top one.
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (std::vector<std::string>{"276, 222, 89, 1, 255, 140, 0, 255", "275, 222, 1, 35, 255, 140, 0, 255",
                                      "364, 223, 1, 35, 255, 140, 0, 255", "275, 257, 89, 1, 255, 140, 0, 255"}));
  EXPECT_TRUE(g_hud.m_motdBits & 2);

  // 40 lines of 13 = 520 > 380: the box is 380 high at 30 and the scroll moves.
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "line\n";
  tall += "end";
  Chunk(true, tall);
  mark = engine.log.Mark();
  Frame(2.0f);
  // x = (640 - 32) / 2 = 304, r = 336; s = 0: y = 37 > 34, s = -1.
  EXPECT_EQ(Boxes(mark), std::vector<std::string>{"299, 25, 42, 390, 0, 0, 0, 153"});
  EXPECT_FLOAT_EQ(g_hud.m_motd.m_scroll, -1.0f);
  // Far past the end of the text. The next frame takes back a third of the 810 px gap, not the
  // whole of it.
  g_hud.m_motd.m_scroll = -1000.0f;
  Frame(3.0f);
  // y = -963; 533 - 963 < 380: s += (480 - 533 + 963 - 100) / 3 = 270.
  EXPECT_FLOAT_EQ(g_hud.m_motd.m_scroll, -1000.0f + 270.0f);

  // The scoreboard key holds the box back.
  g_hud.m_motd.m_scoreboardHeld = true;
  mark = engine.log.Mark();
  Frame(4.0f);
  EXPECT_TRUE(Boxes(mark).empty());
  // The bit is set while the box is drawn and cleared while the box is held back.
  EXPECT_FALSE(g_hud.m_motdBits & 2);
  g_hud.m_motd.m_scoreboardHeld = false;
}

TEST_F(MotdElementTest, OversizeKeepsWhatFittedAndDropsTheRestOfThatMessage) {
  Begin();
  const std::string chunk(2047, 'a');
  // 4 MB is 4194304 bytes and 2049 x 2047 = 4194303, so one byte is left over. The single "x"
  // below would therefore fit by size, and it has to be refused because a chunk before it was
  // lost.
  const size_t fit = kMotdMaxBytes / 2047;  // 2049 chunks fit
  for (size_t i = 0; i < fit; ++i) Chunk(false, chunk);
  // Marked after the chunks that fit: the two refused ones give one line between them.
  size_t mark = engine.log.Mark();
  Chunk(false, chunk);
  Chunk(false, "x");  // short enough, but after a gap
  Chunk(true, "");
  ASSERT_TRUE(g_hud.m_motd.m_open);
  // The page gets the whole message (one byte more would be the spliced "x") and keeps its first 64 KiB.
  EXPECT_EQ(g_hud.m_motd.m_panel->m_receivedBytes, fit * 2047);
  EXPECT_EQ(MotdNav().lastText, std::string(MotdPanel::kMaxText, 'a'));
  const std::vector<std::string> lines = Printed(mark);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], Fmt("^3[^5orza^3]^7 ^5MOTD ^8| ^3larger than ^34 MB^8, the rest is dropped^7\n"));
  // The next message starts afresh.
  Chunk(true, "small");
  EXPECT_EQ(g_hud.m_motd.m_panel->m_text, "small");
}

TEST_F(MotdElementTest, DumpCutsLinesAtCharacterStartsAboveDebugLevelTwo) {
  Begin();
  engine.cvars.Set("orza_debug", "2");
  size_t mark = engine.log.Mark();
  Chunk(true, "quiet");
  EXPECT_TRUE(Printed(mark).empty());

  engine.cvars.Set("orza_debug", "3");
  std::string accented;
  for (int i = 0; i < 600; ++i) accented += "\xC3\xA9";
  mark = engine.log.Mark();
  Chunk(true, "a" + accented + "\r\nend");
  std::vector<std::string> lines = Printed(mark);
  // The heading, two parts of the long line, the short line and the closing line. The carriage
  // return before the newline is not printed.
  ASSERT_EQ(lines.size(), 5u);
  const std::string tag = "^3[^5orza^3]^7 ";
  EXPECT_EQ(lines[0], Fmt(tag + "^5MOTD ^8---- ^2from the server^8: ^3" + std::to_string(1 + 1200 + 5) +
                          " ^8bytes, ^3HTML ^8mode ----^7\n"));
  // 900 bytes would cut an accented letter in two: the line ends one byte earlier.
  EXPECT_EQ(lines[1], Fmt(tag + "^5MOTD ^8| ^7a" + accented.substr(0, 898) + "^7\n"));
  EXPECT_EQ(lines[2], Fmt(tag + "^5MOTD ^8| ^7" + accented.substr(898) + "^7\n"));
  EXPECT_EQ(lines[3], Fmt(tag + "^5MOTD ^8| ^7end^7\n"));
  EXPECT_EQ(lines[4], Fmt(tag + "^5MOTD ^8----^7\n"));

  // 70000 bytes: 65536 printed in 72 lines of 900 and one of 736, then the rest is counted.
  for (int i = 0; i < 34; ++i) Chunk(false, std::string(2000, 'x'));
  mark = engine.log.Mark();
  Chunk(true, std::string(2000, 'x'));
  lines = Printed(mark);
  ASSERT_EQ(lines.size(), 1u + 73u + 1u + 1u);
  EXPECT_EQ(lines[73], Fmt(tag + "^5MOTD ^8| ^7" + std::string(736, 'x') + "^7\n"));
  // The digits after the caret read as colour code 3 followed by 70000 - 65536 = 4464.
  EXPECT_EQ(lines[74], Fmt(tag + "^5MOTD ^8| ... ^34464 ^3more bytes not printed^7\n"));
}

TEST_F(MotdElementTest, SavedMessagesGoToDatedFilesWithAByteOrderMark) {
  engine.cvars.Set("orza_motd_save", "1");
  Begin();
  const std::string path = "motd_cache/02_01_2026/03_04_05.html";
  size_t mark = engine.log.Mark();
  Chunk(true, "first");
  const std::string tag = "^3[^5orza^3]^7 ";
  // The day's folder does not exist yet and the save does not make it here, so the attempt is
  // reported as failed.
  EXPECT_EQ(Printed(mark), std::vector<std::string>{Fmt(tag + "^5MOTD ^8| ^1not saved ^8to ^7" + path + "^7\n")});

  std::filesystem::create_directories(root_ / "motd_cache/02_01_2026");
  mark = engine.log.Mark();
  Chunk(true, "\xD0\x96 second");
  EXPECT_EQ(Printed(mark), std::vector<std::string>{Fmt(tag + "^5MOTD ^8| ^2saved ^8to ^7" + path + "^7\n")});
  EXPECT_EQ(Read(path), "\xEF\xBB\xBF\xD0\x96 second");

  mark = engine.log.Mark();
  engine.messages.Send("MOTD", std::vector<uint8_t>{1});
  EXPECT_TRUE(Printed(mark).empty()) << "an empty message is not saved";
}

TEST_F(MotdElementTest, ATeamMenuJustBeforeThePageWaitsForItToClose) {
  engine.ext.Withdraw({"MenuFactory"});  // the HUD's numbered menu
  engine.localPlayerIndex = 1;
  Begin();
  // Record 1 is the local player's. Team 0 stands for a player without a team, in contrast to team
  // 2 further down.
  g_hudPlayers[1].teamNumber = 0;
  engine.time = 10.0f;
  g_hud.m_menu.ShowMenuById(2);
  EXPECT_TRUE(g_hud.m_menu.m_menuShown);
  engine.time = 11.0f;
  Chunk(true, "welcome");
  EXPECT_FALSE(g_hud.m_menu.m_menuShown) << "closed for the page";
  Frame(11.5f);
  EXPECT_FALSE(g_hud.m_menu.m_menuShown);
  Motd_Close();
  Frame(12.0f);
  EXPECT_TRUE(g_hud.m_menu.m_menuShown) << "back once the page closed";

  // A player with a team keeps his menu.
  g_hud.m_menu.Close();
  g_hud.m_motd.OnInitHUD();
  g_hudPlayers[1].teamNumber = 2;
  engine.time = 20.0f;
  g_hud.m_menu.ShowMenuById(2);
  engine.time = 21.0f;
  Chunk(true, "welcome");
  EXPECT_TRUE(g_hud.m_menu.m_menuShown);

  // Two seconds later the menu is no longer tied to the page.
  g_hud.m_menu.Close();
  Motd_Close();
  g_hud.m_motd.OnInitHUD();
  g_hudPlayers[1].teamNumber = 0;
  engine.time = 30.0f;
  g_hud.m_menu.ShowMenuById(2);
  // 2.5 s after the menu, which is too late to tie the two together; the 1 s gap above was close
  // enough.
  engine.time = 32.5f;
  Chunk(true, "late");
  EXPECT_TRUE(g_hud.m_menu.m_menuShown);

  // A team menu while the page is up waits.
  g_hud.m_menu.Close();
  // Menu 26 is held back as a team menu too, and here the order is turned round: page first, menu
  // second.
  g_hud.m_menu.ShowMenuById(26);
  EXPECT_FALSE(g_hud.m_menu.m_menuShown);
  Motd_Close();
  Frame(40.0f);
  EXPECT_TRUE(g_hud.m_menu.m_menuShown);
  // The menu is part of the global HUD and would stay open for the next test.
  g_hud.m_menu.Close();
}

TEST_F(MotdElementTest, ConsoleColourAndKeysByName) {
  Begin();
  MotdColor c = MotdPanel_ConsoleColor();
  EXPECT_EQ(std::vector<int>({c.r, c.g, c.b}), std::vector<int>({255, 180, 0}));
  engine.cvars.Set("con_color", "10 300 -5");
  c = MotdPanel_ConsoleColor();
  // The parts are limited to the range 0 to 255: 300 becomes 255 and -5 becomes 0.
  EXPECT_EQ(std::vector<int>({c.r, c.g, c.b}), std::vector<int>({10, 255, 0}));
  engine.cvars.Set("con_color", "bad");
  c = MotdPanel_ConsoleColor();
  // Text that does not parse gives the default, not black.
  EXPECT_EQ(std::vector<int>({c.r, c.g, c.b}), std::vector<int>({255, 180, 0}));

  engine.ext.keynum = 9;
  engine.ext.keyHeld = 1;
  EXPECT_EQ(MotdInput_KeyHeldByName("TAB"), 1);
  engine.ext.keyHeld = 0;
  EXPECT_EQ(MotdInput_KeyHeldByName("TAB"), 0);
  // -1 means that the state is unknown: no name, no key number for the name, or no export to ask.
  // It has to be told apart from 0, which means not held.
  EXPECT_EQ(MotdInput_KeyHeldByName(""), -1);
  engine.ext.keynum = -1;
  EXPECT_EQ(MotdInput_KeyHeldByName("TAB"), -1);
  engine.ext.keynum = 9;
  engine.ext.Withdraw({"Key_IsHeld"});
  // Drops the lookups made so far, so that the withdrawn export is looked for again.
  ExtLookup_Forget();
  EXPECT_EQ(MotdInput_KeyHeldByName("TAB"), -1);
}

}  // namespace

namespace {

TEST_F(MotdElementTest, TheScoreboardKeyPushesTheEnginesTeamMenuAsideAndBack) {
  engine.ext.Withdraw({"ORZA_GameMenuOpen"});
  engine.localPlayerIndex = 1;
  engine.keyBindings["+showscores"] = "TAB";
  Begin();
  ASSERT_NE(g_bridge.gameMenu, nullptr);
  g_hudPlayers[1].teamNumber = 1;
  engine.ext.keynum = 9;
  engine.ext.keyHeld = 0;
  g_hud.m_menu.ShowMenuById(2);
  ASSERT_TRUE(engine.gameMenu.open);
  Frame(1.0f);
  EXPECT_TRUE(engine.gameMenu.open) << "not held";

  // Stands for the key bound to +showscores. One frame with it held closes the menu and suspends
  // the page.
  engine.ext.keyHeld = 1;
  Frame(2.0f);
  EXPECT_FALSE(engine.gameMenu.open);
  EXPECT_TRUE(GameMenu_ScoreboardHeld());
  EXPECT_TRUE(Motd_IsSuspended());
  Frame(3.0f);
  EXPECT_FALSE(engine.gameMenu.open) << "still held";

  engine.ext.keyHeld = 0;
  // Marked before the release, so that the log shows the reopening and not the first opening.
  size_t mark = engine.log.Mark();
  Frame(4.0f);
  EXPECT_FALSE(GameMenu_ScoreboardHeld());
  EXPECT_TRUE(engine.gameMenu.open) << "back on release";
  // Spectating offered (no mirrored team yet) and a team in the record: options 1 + 4.
  EXPECT_EQ(engine.log.Args("GameMenuObject::OpenMenu", mark), std::vector<std::string>{"2, 5, 0"});
}

// The key's state is unknown here, and unknown does not count as held; otherwise the menu would
// close with no release to bring it back.
TEST_F(MotdElementTest, WithoutTheKeyStateTheMenuStays) {
  engine.ext.Withdraw({"ORZA_GameMenuOpen", "Key_IsHeld"});
  engine.localPlayerIndex = 1;
  Begin();
  g_hudPlayers[1].teamNumber = 1;
  g_hud.m_menu.ShowMenuById(2);
  ASSERT_TRUE(engine.gameMenu.open);
  Frame(1.0f);
  EXPECT_TRUE(engine.gameMenu.open);
  EXPECT_FALSE(GameMenu_ScoreboardHeld());
}

}  // namespace
