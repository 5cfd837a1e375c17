// The chat area: formats and the dead-chat rule, wrapping, pushing out, scrolling, freezing and coloured runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/say_text.h"
#include "hud/spectator_state.h"
#include "tests/unit_fixture.h"

namespace {

// Sends chat messages or prints lines directly, then compares the five stored rows, their sender
// colours, the scroll time and the calls one draw makes. The rows and the scroll time are globals
// shared with the element, so tests clear them through OnInitHUD between scenarios and move time
// by hand through DrawAt. Every test starts at 10 seconds, with a living user and player 2, Bob,
// in team 1; the streamer fixture adds name substitution on top of that.
class SayText : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    engine.SetPlayer(2, "Bob");
    StartHud();
    SpectatorState = {};
    g_hud.m_health.m_iHealth = 100;
    g_hud.m_time = 10.0f;
    g_hudPlayers[2].teamNumber = 1;
  }
  void TearDown() override { SpectatorState = {}; }

  void Say(int sender, const std::vector<std::string>& texts) {
    CMessageBuilder message;
    message.Byte(sender);
    for (const std::string& t : texts) message.String(t);
    EXPECT_EQ(engine.messages.Send("SayText", message), 1);
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int i = 0; i < kChatLines; ++i) lines.push_back(chatLines[i]);
    return lines;
  }
  // Rows fill from the top, so the last one before the first empty row is the newest. An empty
  // chat gives an empty string.
  static std::string Newest() {
    std::string newest;
    for (int i = 0; i < kChatLines && chatLines[i][0]; ++i) newest = chatLines[i];
    return newest;
  }
  void Print(const std::string& text, int player = -1) {
    g_hud.m_sayText.PrintLine(text.c_str(), static_cast<int>(text.size()), player);
  }
  // One draw of the element: what it hands the engine, in order.
  std::vector<std::string> DrawAt(float time) {
    g_hud.m_time = time;
    size_t mark = engine.log.Mark();
    EXPECT_EQ(g_hud.m_sayText.Draw(time), 1);
    std::vector<std::string> calls;
    // Only text and colour calls are kept, so other engine calls made during the draw cannot
    // disturb the comparison.
    for (size_t i = mark; i < engine.log.All().size(); ++i) {
      const CCall& call = engine.log.All()[i];
      if (call.entry == "drawConsoleString" || call.entry == "setTextColor" || call.entry == "drawCharacter")
        calls.push_back(call.entry + " " + call.args);
    }
    return calls;
  }
};

// Health 0 stands for a dead user and a nonzero spectator mode for a watching one. The same
// dead-chat message is dropped at health 100 in mode 0, and shown once either value changes.
TEST_F(SayText, FormatsTheDeadChatRuleAndTheSendersName) {
  struct Case {
    const char* what;
    std::vector<std::string> texts;
    int health;
    int spectatorMode;
    // Some expected lines are split right after an escape because a hex escape takes every hex
    // digit that follows: "\x03Bob" in one piece would read the B as part of the number.
    std::string line;  // "" when dropped
  } cases[] = {
      {"all chat, name from the engine",
       {"#Dunmark_Chat_All", "", "hello"},
       100,
       0,
       "\x03"
       "Bob : \x01hello"},
      {"dead chat to the living", {"#Dunmark_Chat_AllDead", "Bob", "boo"}, 100, 0, ""},
      {"dead chat to the dead",
       {"#Dunmark_Chat_AllDead", "Bob", "boo"},
       0,
       0,
       "\x03*DEAD* Bob: \x01"
       "boo"},
      {"dead chat to a spectator",
       {"#Dunmark_Chat_AllDead", "Bob", "boo"},
       100,
       1,
       "\x03*DEAD* Bob: \x01"
       "boo"},
      {"spectator chat", {"#Dunmark_Chat_Spec", "Bob", "hi"}, 0, 0, "\x03(Spectator) Bob : \x03hi"},
      {"team chat with a place",
       {"#Dunmark_Chat_T_Loc", "Bob", "go", "Bombsite A"},
       100,
       0,
       "\x03*(Terrorist) Bob @ Bombsite A : \x01go"},
      {"name change", {"#Dunmark_Name_Change", "Bob", "Robert"}, 100, 0, "\x03* Bob changed name to Robert"},
      {"spectator list item", {"#Spec_PlayerItem", "Bob"}, 100, 0, "Bob"},
      {"plain text is its own format", {"%s1 says %s2", "x", "y"}, 100, 0, "x says y"},
      {"an unknown key too", {"#Unknown %s1", "a"}, 100, 0, "#Unknown a"},
      {"plain text with no arguments", {"just text"}, 100, 0, "just text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the row left by the case before, so a dropped message leaves Newest empty instead of
    // showing the previous line.
    g_hud.m_sayText.OnInitHUD();
    g_hud.m_health.m_iHealth = c.health;
    SpectatorState.mode = c.spectatorMode;
    Say(2, c.texts);
    EXPECT_EQ(Newest(), c.line);
  }
}

TEST_F(SayText, NoPlayerOutsideOneTo64) {
  Say(65, {"#Dunmark_Chat_All", "", "hi"});
  EXPECT_EQ(Newest(), "\x03 : \x01hi") << "no name for player 65";
  // A sender outside the range leaves the row without a colour pointer, while the next message, in
  // row 1, gets one from player 2.
  EXPECT_EQ(chatLineColors[0], nullptr);
  Say(2, {"#Dunmark_Chat_All", "", "hi"});
  EXPECT_NE(chatLineColors[1], nullptr);
}

TEST_F(SayText, ALongLineWrapsAtItsLastBlankWithTheColourByteAndTheSendersColour) {
  // W - 50 = 590 pixels, 8 per character: the third "b" passes it; the last blank before it is at byte 72, where
  // colour 4 is current.
  Print("\x01" + std::string(70, 'a') + "\x04 bbbb cccc", 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"\x01" + std::string(70, 'a') + "\x04",
                                               " \x04"
                                               "bbbb cccc",
                                               "", "", ""}));
  EXPECT_NE(chatLineColors[0], nullptr);
  EXPECT_EQ(chatLineColors[1], chatLineColors[0]) << "the continuation keeps the sender's colour";

  // A text of many lines becomes as many lines as it needs; a word longer than the width breaks where it passes.
  g_hud.m_sayText.OnInitHUD();
  Print(std::string(100, 'x'));
  // 73 characters are 584 pixels, the most that fit in 590. The blank that opens a continuation
  // uses one of those places, leaving 72 for text.
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(73, 'x'), " " + std::string(27, 'x'), "", "", ""}));
}

TEST_F(SayText, ASixthLinePushesOutTheTopAndContinuationsGoWithIt) {
  for (int i = 1; i <= 6; ++i) Print("line " + std::to_string(i));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"line 2", "line 3", "line 4", "line 5", "line 6"}));

  g_hud.m_sayText.OnInitHUD();
  Print(std::string(80, 'a'));  // two lines
  for (const char* text : {"b", "c", "d"}) Print(text);
  // The 80 letters took two rows of 73 and 7, so the chat is full here. Making room for one row
  // frees two, which is why the last stays empty until "f".
  Print("e");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "c", "d", "e", ""})) << "the continuation left with its line";
  Print("f");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"b", "c", "d", "e", "f"})) << "in the order they came";

  // A text needing more than the five lines keeps its last five: 73 bytes, then 72 after each blank.
  g_hud.m_sayText.OnInitHUD();
  // Seven rows are needed: 73 + 5 x 72 + 67 = 500. The first two are pushed out, leaving four full
  // rows and the 67.
  Print(std::string(500, 'z'));
  const std::string full = " " + std::string(72, 'z');
  EXPECT_EQ(Lines(), (std::vector<std::string>{full, full, full, full, " " + std::string(67, 'z')}));
  // It leaves whole when its time comes, and an older text leaves whole for it.
  Print("next");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"next", "", "", "", ""}));
}

TEST_F(SayText, TheTopLineScrollsAwayAndAFrozenChatNeitherDrawsNorScrolls) {
  Print("one");
  Print("two");
  EXPECT_FLOAT_EQ(chatScrollTime, 15.0f) << "a new top line scrolls after hud_saytext_time";
  DrawAt(14.9f);
  EXPECT_EQ(Lines()[0], "one");
  // The line leaves when the clock reaches the scroll time, not only once it has passed it. The
  // next one then gets five seconds of its own.
  DrawAt(15.0f);
  EXPECT_EQ(Lines()[0], "two");
  EXPECT_FLOAT_EQ(chatScrollTime, 20.0f);

  engine.cvars.Set("hud_saytext_internal", "0");
  EXPECT_TRUE(DrawAt(30.0f).empty());
  EXPECT_EQ(Lines()[0], "two") << "frozen";
  engine.cvars.Set("hud_saytext_internal", "1");
  // The scroll due at 20 was held back while frozen and happens on the first draw afterwards. It
  // empties the top row but leaves the draw flag set until the next scroll time, 35.
  DrawAt(30.0f);
  EXPECT_EQ(Lines()[0], "");
  EXPECT_NE(g_hud.m_sayText.m_iFlags & kHudDraw, 0);
  DrawAt(35.0f);
  EXPECT_EQ(g_hud.m_sayText.m_iFlags & kHudDraw, 0) << "the scroll time came with an empty top line";

  // A clock that went back pulls the scroll time in.
  Print("three");
  // A scroll time further ahead than one interval is cut to now plus the interval: 40 + 5 = 45.
  // Otherwise the line would stay until 1000.
  chatScrollTime = 1000.0f;
  DrawAt(40.0f);
  EXPECT_FLOAT_EQ(chatScrollTime, 45.0f);
}

TEST_F(SayText, EachColourRunIsOneTextDraw) {
  Print(
      "\x03"
      "Bob : \x01hi \x02x \x04green",
      2);
  // Each run starts where the last ended: "Bob : " is 6 characters, so 10 + 48 = 58. The second
  // run also counts 6, byte 2 included, and ends at 106.
  const float* team = GetClientTeamColor(2);
  // Top: H - 60 - 12 x 6, less orza_chat_span_top 12.
  std::vector<std::string> expected = {
      "setTextColor 1, 0.7, 0",
      "setTextColor " + Fmt(team[0]) + ", " + Fmt(team[1]) + ", " + Fmt(team[2]),
      "drawConsoleString 10, 336, \"Bob : \"",
      "setTextColor 1, 0.7, 0",
      "drawConsoleString 58, 336, \"hi \x02x \"",
      "setTextColor 0, 1, 0",
      "drawConsoleString 106, 336, \"green\"",
  };
  EXPECT_EQ(DrawAt(10.0f), expected) << "three runs, three draws; byte 2 is text";

  // In HUD text mode the colour waits in pendingTextColor for the next run, and a line is 13 pixels.
  engine.cvars.Set("hud_textmode", "1");
  g_hud.m_sayText.OnInitHUD();
  Print("\x04go");
  std::vector<std::string> drawn = DrawAt(10.0f);
  // Two calls for two letters also shows that this mode makes no setTextColor call. The row height
  // moves the top: 480 - 60 - 13 x 6 - 12 = 330.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], "drawCharacter 10, 330, 103, 0, 255, 0");
  EXPECT_EQ(drawn[1], "drawCharacter 18, 330, 111, 0, 255, 0");
}

class StreamerSayText : public SayText {
 protected:
  void SetUp() override {
    engine.Reset();
    // The extension is offered before the base set-up starts the HUD, and the variable is switched
    // on after it, followed by one redraw. The clock then goes back to the 10 seconds the other
    // tests start from.
    engine.ext.Offer({"ORZA_SetStreamerNames"});
    engine.localPlayerIndex = 1;
    engine.SetPlayer(1, "Me");
    SayText::SetUp();
    engine.cvars.Set("orza_streamer_mode", "1");
    HUD_Redraw(2.0f, 0);
    g_hud.m_time = 10.0f;
  }
};

TEST_F(StreamerSayText, TheSendersNameAndNamesInTheTextGetTheirSubstitutes) {
  Say(2, {"#Dunmark_Chat_All", "Bob", "hi Bob and Me"});
  EXPECT_EQ(Newest(), "\x03Player 2 : \x01hi Player 2 and Me") << "the user's own name is kept";
  // "Robert" belongs to no player the engine knows, so a search for known names could not find it;
  // the name-change format has its second argument replaced as well.
  Say(2, {"#Dunmark_Name_Change", "Bob", "Robert"});
  EXPECT_EQ(Newest(), "\x03* Player 2 changed name to Player 2") << "both names of a name change";
  Say(2, {"#Spec_PlayerItem", "Bob"});
  EXPECT_EQ(Newest(), "Player 2") << "not a chat key: only the line's own replacement";
}

}  // namespace
