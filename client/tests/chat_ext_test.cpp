// Chat capture through the test engine: the console echo, team colours, wrapping and the voice toggle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "extensions/chat_ext.h"
#include "extensions/text_ext.h"
#include "hud/player_records.h"
#include "tests/unit_fixture.h"

namespace {

// Checks how chat text is echoed to the console, coloured by team, wrapped to a width and stripped
// of colour codes, and how voice_toggle sets its cvar. Echo tests queue lines with
// ChatEcho_QueueLine, which normally holds them until Frame redraws the HUD, then compare the
// print calls logged since a mark. Team colours come from the shared player records, so tests
// change those records and then report the change through ChatColors_OnTeamInfo. A redraw also
// ends the period in which such a report can still recolour a line or snapshot.
class ChatExt : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.ext.Offer({"Con_EndLine"});
    StartHud();
    hide = ChatEcho_RegisterCvar();
    HUD_Redraw(1.0f, 0);  // a fresh frame generation for every test
    // Two different teams, so that a wrong sender shows up as a wrong colour: team 1 prints as ^1
    // and team 2 as ^5.
    g_hudPlayers[2].teamNumber = 1;
    g_hudPlayers[3].teamNumber = 2;
  }
  // Time moves on before the redraw, so the first frame is already later than the one in SetUp.
  void Frame() { HUD_Redraw(time += 0.1f, 0); }
  // The chat lines printed since the mark (the levelled line and the chat line both go through entry 40).
  std::vector<std::string> Echoed(size_t mark) const {
    // Debug lines are recognised by their "^5chat" tag, so a test's own chat text must not contain
    // it.
    std::vector<std::string> lines;
    for (const std::string& line : engine.log.Args("conPrintf", mark))
      if (line.find("^5chat") == std::string::npos) lines.push_back(line);
    return lines;
  }
  // The call log keeps string arguments in double quotes, with line breaks as they are.
  static std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

  CvarRecord* hide = nullptr;
  float time = 1.0f;
};

TEST_F(ChatExt, EchoIsHiddenByDefaultAndShownFromDebugLevelFive) {
  size_t mark = engine.log.Mark();
  ChatEcho_QueueLine(hide, "hello", 2);
  Frame();
  EXPECT_EQ(engine.log.Count("conPrintf", mark), 0);

  // The hide cvar is still at its default here: debug level 5 alone makes the line appear, after a
  // line giving its sender and team.
  engine.cvars.Set("orza_debug", "5");
  mark = engine.log.Mark();
  ChatEcho_QueueLine(hide, "hello", 2);
  Frame();
  std::vector<std::string> entries;
  for (const std::string& entry : engine.log.Entries(mark))
    if (entry == "conPrintf" || entry == "Con_EndLine") entries.push_back(entry);
  EXPECT_EQ(entries, (std::vector<std::string>{"conPrintf", "Con_EndLine", "conPrintf"}));
  EXPECT_EQ(
      engine.log.Args("conPrintf", mark),
      (std::vector<std::string>{Quoted("^3[^5orza^3]^7 ^5chat ^8| sender ^32^8, team ^31^7\n"), Quoted("^3hello\n")}));

  engine.cvars.Set("orza_debug", "0");
  engine.cvars.Set("orza_hide_saytext_console", "0");
  mark = engine.log.Mark();
  ChatEcho_QueueLine(hide, "a", 0);
  // A null cvar does not hide the line, and a sender number of 70 does not stop it either. The
  // null text that follows prints nothing, so three calls give two lines.
  ChatEcho_QueueLine(nullptr, "b", 70);
  ChatEcho_QueueLine(hide, nullptr, 2);
  Frame();
  EXPECT_EQ(engine.log.Args("conPrintf", mark), (std::vector<std::string>{Quoted("^3a\n"), Quoted("^3b\n")}));
  EXPECT_EQ(engine.log.Count("Con_EndLine", mark), 2) << "before every line";
}

TEST_F(ChatExt, TheThirtyThirdLineOfAFramePrintsTheFirstThirtyTwo) {
  engine.cvars.Set("orza_hide_saytext_console", "0");
  size_t mark = engine.log.Mark();
  for (int i = 0; i < 32; ++i) ChatEcho_QueueLine(hide, ("line " + std::to_string(i)).c_str(), 2);
  EXPECT_EQ(Echoed(mark).size(), 0u);
  // The queue holds 32 lines. One more prints those at once, without waiting for a redraw, and
  // then takes their place as the first line of the emptied queue.
  ChatEcho_QueueLine(hide, "line 32", 2);
  std::vector<std::string> printed = Echoed(mark);
  ASSERT_EQ(printed.size(), 32u);
  EXPECT_EQ(printed.front(), Quoted("^3line 0\n"));
  EXPECT_EQ(printed.back(), Quoted("^3line 31\n"));
  Frame();
  printed = Echoed(mark);
  ASSERT_EQ(printed.size(), 33u) << "nothing lost";
  EXPECT_EQ(printed.back(), Quoted("^3line 32\n"));
}

TEST_F(ChatExt, ATeamChangeLaterInTheSameFrameRecoloursTheLineAndItsSnapshot) {
  engine.cvars.Set("orza_hide_saytext_console", "0");
  size_t mark = engine.log.Mark();
  // The literal is split after the escape because B is a hex digit and would otherwise be read as
  // part of it.
  ChatEcho_QueueLine(hide,
                     "\x03"
                     "Bob\x01: hi",
                     2);
  ChatSenderColor* snapshot = ChatColors_SnapshotSender(2);
  EXPECT_TRUE(snapshot->pending);
  EXPECT_EQ(snapshot->color[0], 1.0f) << "team 1 until told otherwise";
  g_hudPlayers[2].teamNumber = 2;
  ChatColors_OnTeamInfo(2, 2);
  EXPECT_FALSE(snapshot->pending);
  EXPECT_EQ(snapshot->color[0], 0.6f);
  EXPECT_EQ(snapshot->color[2], 1.0f);
  Frame();
  // The colour is chosen when the line is printed, not when it is queued: the name comes out as ^5
  // for team 2 although the sender was on team 1 at the time. Byte 1 then returns to ^3.
  EXPECT_EQ(Echoed(mark), std::vector<std::string>{Quoted("^3^5Bob^3: hi\n")});

  // Once the sender's TeamInfo of this frame is in, later lines are not pending: a second change leaves them.
  mark = engine.log.Mark();
  // The report comes before the line this time, so the sender's colour is settled for the rest of
  // the frame and the later move to team 1 changes nothing.
  ChatColors_OnTeamInfo(2, 2);
  ChatEcho_QueueLine(hide,
                     "\x03"
                     "Bob",
                     2);
  ChatSenderColor* settled = ChatColors_SnapshotSender(2);
  EXPECT_FALSE(settled->pending);
  g_hudPlayers[2].teamNumber = 1;
  ChatColors_OnTeamInfo(2, 1);
  EXPECT_EQ(settled->color[0], 0.6f);
  Frame();
  EXPECT_EQ(Echoed(mark), std::vector<std::string>{Quoted("^3^5Bob\n")});

  // A snapshot from an earlier frame keeps its colour; so does one of another sender.
  ChatSenderColor* old = ChatColors_SnapshotSender(3);
  ChatSenderColor* other = ChatColors_SnapshotSender(3);
  Frame();
  EXPECT_FALSE(old->pending) << "the frame clears every pending flag";
  // Both snapshots were taken before the redraw, so this change comes too late for them and they
  // keep the 0.6 of team 2.
  g_hudPlayers[3].teamNumber = 1;
  ChatColors_OnTeamInfo(3, 1);
  EXPECT_EQ(old->color[0], 0.6f);
  EXPECT_EQ(other->color[0], 0.6f);
  // Player numbers 0 and 65 must be tolerated, and a snapshot for -3 gets the neutral 0.8 and is
  // never pending.
  ChatColors_OnTeamInfo(0, 1);
  ChatColors_OnTeamInfo(65, 1);
  ChatSenderColor* none = ChatColors_SnapshotSender(-3);
  EXPECT_FALSE(none->pending);
  EXPECT_EQ(none->color[0], 0.8f);
}

TEST_F(ChatExt, ControlBytesAndColourCodesWithAndWithoutHudColored) {
  engine.cvars.Set("orza_hide_saytext_console", "0");
  struct Case {
    int sender;
    int team;
    const char* text;
    const char* plain;    // hud_colored 0
    const char* colored;  // hud_colored 1
  };
  // Every line opens with ^3. In the text byte 1 adds ^3, byte 3 the sender's team colour and byte
  // 4 ^2, while byte 2 adds nothing. So the first row starts with ^3 twice, then has ^1 for the
  // name and ^3 again after it. A line break already in the text is not doubled, and ^x stays in
  // both modes because x is not a digit.
  const Case cases[] = {
      {2, 1,
       "\x01*DEAD* \x03"
       "Ann\x01 :  ^2gg^x",
       "^3^3*DEAD* ^1Ann^3 :  gg^x\n", "^3^3*DEAD* ^1Ann^3 :  ^2gg^x\n"},
      {3, 2,
       "\x02\x03"
       "Ben\x04 ok\n",
       "^3^5Ben^2 ok\n", "^3^5Ben^2 ok\n"},
      {4, 4,
       "\x03"
       "Cy^9",
       "^3^2Cy\n", "^3^2Cy^9\n"},
      {5, 3,
       "\x03"
       "Di",
       "^3^8Di\n", "^3^8Di\n"},
      {0, 0, "\x03server", "^3^8server\n", "^3^8server\n"},
      {2, 1, "\x02", "^3\n", "^3\n"},
  };
  for (const char* colored : {"0", "1"}) {
    engine.cvars.Set("hud_colored", colored);
    for (const Case& c : cases) {
      // A sender without a player record, for which HudPlayer returns null, simply gets no team.
      if (HudPlayerRecord* record = HudPlayer(c.sender)) record->teamNumber = static_cast<int16_t>(c.team);
      size_t mark = engine.log.Mark();
      ChatEcho_QueueLine(hide, c.text, c.sender);
      Frame();
      EXPECT_EQ(Echoed(mark), std::vector<std::string>{Quoted(*colored == '1' ? c.colored : c.plain)})
          << c.text << " hud_colored " << colored;
    }
  }
}

TEST_F(ChatExt, TheEchoIsCutAtAWholeElement) {
  engine.cvars.Set("orza_hide_saytext_console", "0");
  engine.cvars.Set("hud_colored", "1");
  struct Case {
    std::string text;
    std::string expected;
  };
  // "^3" opens the line; 1036 bytes hold it with its line break.
  const std::string euro = "\xE2\x82\xAC";
  std::vector<Case> cases;
  // Each control byte grows to two bytes: 2 + 513 x 2 is 1028, and two euro signs of three bytes
  // make 1034. A third would reach 1037 before the line break, so it is dropped whole.
  cases.push_back({std::string(513, '\x01') + euro + euro + euro, "^3" + [] {
                     std::string s;
                     for (int i = 0; i < 513; ++i) s += "^3";
                     return s;
                   }() + euro + euro + "\n"});
  // The queue itself keeps at most 1023 bytes of text. Here the caret would be the last of them,
  // cut off from its digit, so it goes too; the last row is exactly 1023 bytes and survives
  // complete.
  cases.push_back({std::string(1022, 'a') + "^1", "^3" + std::string(1022, 'a') + "\n"});  // queued without half a pair
  cases.push_back({std::string(1022, 'a') + euro, "^3" + std::string(1022, 'a') + "\n"});
  cases.push_back({"^1" + std::string(1021, 'a'), "^3^1" + std::string(1021, 'a') + "\n"});
  for (const Case& c : cases) {
    size_t mark = engine.log.Mark();
    ChatEcho_QueueLine(hide, c.text.c_str(), 2);
    Frame();
    std::vector<std::string> printed = Echoed(mark);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], Quoted(c.expected));
    // The two quotes added by the log are not part of the printed line.
    EXPECT_LE(printed[0].size() - 2, 1036u);
  }
  // A colour pair that would straddle the limit is dropped whole.
  std::string straddle(516, '\x01');  // 2 + 1032 bytes of "^3"
  straddle += "x^5y";                 // x at 1035, then no room for "^5"
  size_t mark = engine.log.Mark();
  ChatEcho_QueueLine(hide, straddle.c_str(), 2);
  Frame();
  // The opening code and 516 more take 1034 bytes; x and the line break fill the limit of 1036
  // exactly.
  std::string expected = "^3";
  for (int i = 0; i < 516; ++i) expected += "^3";
  expected += "x\n";
  EXPECT_EQ(Echoed(mark), std::vector<std::string>{Quoted(expected)});
}

TEST_F(ChatExt, WrappingCountsGlyphsAndNeverBreaksBeforeTheFirst) {
  for (int16_t& w : engine.screen.charWidths) w = 10;
  engine.screen.charWidths[0xC3] = 4;
  engine.screen.charWidths[0xA9] = 6;  // "é" is one glyph of 10
  struct Case {
    const char* text;
    int width;
    int split;
    int color;
  };
  // The split is a byte offset into the text, and 0 means that all of it fits. In "ab cd" the
  // widths add up to 10, 20, 30 and 40; c passes 35, so the line breaks at the blank, byte 2. For
  // three é at width 25 the third glyph overflows, and the split is 4 because each takes two
  // bytes.
  const Case cases[] = {
      {"ab cd", 35, 2, 0},   // the blank is the last break
      {"abcdef", 25, 2, 0},  // no blank: the glyph that overflows
      {"abc", 5, 1, 0},      // never before the first glyph
      {" abc", 15, 1, 0},    // a leading blank is no break
      {"abc", 30, 0, 0},     // fits exactly
      {"\x03"
       "ab",
       15, 2, 3},  // control bytes take no width, 3 is the colour
      {"\x04"
       "a\x02"
       "b c",
       35, 4, 4},  // 2 leaves the colour
      {"a\x01 b\x03"
       "cd",
       35, 2, 1},           // the break keeps the colour it had
      {"^1abc", 15, 3, 0},  // "^digit" is no glyph
      {"^xab", 15, 1, 0},   // a caret before a letter is measured
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 25, 4, 0},
      {"a\xC3", 14, 0, 0},  // a lead byte at the end is one short glyph
      {"", 10, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects 77, so a split that fails to report its colour is caught.
    char color = 77;
    EXPECT_EQ(ChatLine_SplitAtWidth(c.text, c.width, &color), c.split) << c.text;
    if (c.split) {
      EXPECT_EQ(color, c.color) << c.text;
    }
  }

  // hud_textmode measures with the HUD's own width table (taken at video start), not the engine's text size.
  engine.screen.charWidths['b'] = 100;
  char color = 0;
  EXPECT_EQ(ChatLine_SplitAtWidth("abc", 20, &color), 1);
  engine.cvars.Set("hud_textmode", "1");
  EXPECT_EQ(ChatLine_SplitAtWidth("abc", 20, &color), 2) << "8 pixels each at video start";
  EXPECT_EQ(ChatLine_SplitAtWidth(nullptr, 20, &color), 0);
}

// hud_colored is still off here, so codes are removed. The cut applies to what is left: the
// leading ^1 does not count towards the 2047 bytes. Null comes back as null.
TEST_F(ChatExt, StrippingKeepsACaretBeforeALetterAndCutsAt2047Bytes) {
  EXPECT_STREQ(ConsoleColors_StripIfPlain("^abc^1d"), "^abcd");
  std::string longText = "^1" + std::string(3000, 'z');
  EXPECT_EQ(std::strlen(ConsoleColors_StripIfPlain(longText.c_str())), 2047u);
  EXPECT_EQ(ConsoleColors_StripIfPlain(nullptr), nullptr);
  EXPECT_FALSE(ConsoleColors_KeepCodes());
  engine.cvars.Set("hud_colored", "1");
  EXPECT_TRUE(ConsoleColors_KeepCodes());
}

TEST_F(ChatExt, VoiceToggleFlipsOrSetsVoiceEnable) {
  size_t mark = engine.log.Mark();
  ASSERT_TRUE(engine.commands.Run("voice_toggle"));
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{Quoted("^3[^5orza^3]^7 ^5Voice ^8| ^7voice_enable ^1is not available^7\n")});
  EXPECT_EQ(engine.log.Count("playSoundByName", mark), 0);

  // Registered only after the failed attempt, with the HUD already running: the command has to
  // find the cvar when it is run.
  engine.cvars.Register("voice_enable", "0", 0);
  struct Step {
    const char* command;
    float value;
    const char* sound;
    const char* state;
  };
  // The steps share one cvar, so their order matters. Without an argument the value flips, 0 to 1
  // and back. With one it is set to 0 or 1: 7 gives 1 both times, with the sound and message
  // repeated, and abc gives 0.
  const Step steps[] = {
      {"voice_toggle", 1, "fvox/activated.wav", "^2ON"},      {"voice_toggle", 0, "fvox/deactivated.wav", "^1OFF"},
      {"voice_toggle 7", 1, "fvox/activated.wav", "^2ON"},    {"voice_toggle 7", 1, "fvox/activated.wav", "^2ON"},
      {"voice_toggle 0", 0, "fvox/deactivated.wav", "^1OFF"}, {"voice_toggle abc", 0, "fvox/deactivated.wav", "^1OFF"}};
  for (const Step& step : steps) {
    mark = engine.log.Mark();
    ASSERT_TRUE(engine.commands.Run(step.command));
    EXPECT_EQ(engine.cvars.Float("voice_enable"), step.value) << step.command;
    EXPECT_EQ(engine.log.Args("playSoundByName", mark),
              std::vector<std::string>{std::string("\"").append(step.sound).append("\", 1")});
    EXPECT_EQ(engine.log.Args("conPrintf", mark),
              std::vector<std::string>{Quoted("^3[^5orza^3]^7 ^5Voice ^8| " + std::string(step.state) + "^7\n")});
  }
}

}  // namespace
