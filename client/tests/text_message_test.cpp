// TextMsg to its five destinations, the key expansion, and the train and armour elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/localize.h"
#include "hud/hud_text.h"
#include "hud/text_message.h"
#include "tests/hud_text_fixture.h"

namespace {

// Drives the HUD's text, train and armour elements from outside: a test sends server messages
// through the test engine, redraws where needed, and compares the calls the engine logged. The log
// keeps growing, so each check takes a mark first and looks only at calls after it. Each fixture
// prepares the engine, calls Start() and then works on global HUD state. Expected positions rest
// on the 640 by 480 screen and 8-pixel characters that the engine's Reset sets.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Offers a small dictionary and reads results from two places: console output from the engine's
// log, and chat from the global line arrays.
class TextMessages : public CHudTextTest {
 protected:
  void SetUp() override {
    CHudTextTest::SetUp();
    engine.gameDirectory = "corvel";
    // The file name begins with the game directory set above, and both are in place before
    // Start().
    engine.files.Add("resource/corvel_english.txt",
                     "lang { Language English Tokens {\n"
                     "Radio_fmt \"%s1 (RADIO): %s2\"\n"
                     "Fire \"Fire in the hole!\"\n"
                     "Dict \"from the dictionary\"\n"
                     "Key \"the key\"\n"
                     "} }");
    Start();
  }
  void Send(int destination, const std::vector<std::string>& texts) {
    // Each text ends in its own 0 byte, so an empty string still fills an argument's place, while
    // an empty list sends the destination alone.
    CMessageBuilder message;
    message.Byte(destination);
    for (const std::string& t : texts) message.String(t);
    EXPECT_EQ(engine.messages.Send("TextMsg", message), 1);
  }
  std::vector<std::string> Printed(size_t mark) const { return engine.log.Args("consolePrint", mark); }
  // The chat area's lines, top to bottom, and the newest of them.
  static std::vector<std::string> ChatLines() {
    std::vector<std::string> lines;
    // Lines fill from index 0 without gaps, so the first empty one ends the list.
    for (int i = 0; i < kChatLines && chatLines[i][0]; ++i) lines.push_back(chatLines[i]);
    return lines;
  }
  static std::string NewestChatLine() {
    std::vector<std::string> lines = ChatLines();
    return lines.empty() ? "" : lines.back();
  }
  // The newest line's sender colour: null for a line without a player.
  static const float* NewestChatColor() {
    // An empty chat area also gives null, so a test expecting null should check the line's text as
    // well.
    int i = static_cast<int>(ChatLines().size()) - 1;
    return i < 0 ? nullptr : chatLineColors[i];
  }
};

TEST_F(TextMessages, EachDestinationGetsTheFilledText) {
  size_t mark = engine.log.Mark();
  Send(1, {"Hello %s1", "world"});
  Send(2, {"Hello %s1\r%s2", "world", "#Dict"});
  EXPECT_EQ(Printed(mark), (std::vector<std::string>{Quoted("\x01Hello world\n"), Quoted("Hello world\n#Dict\n")}))
      << "notify leads with byte 1; the second argument is never looked up; returns become newlines";

  Send(3, {"Chat %s1", "#Fire"});
  // The literal is split because a hex escape takes every hex digit after it: in one piece, the C
  // of "Chat" would join the \x02.
  EXPECT_EQ(NewestChatLine(),
            "\x02"
            "Chat Fire in the hole!");
  EXPECT_EQ(NewestChatColor(), nullptr);

  mark = engine.log.Mark();
  Send(4, {"Centre"});
  // The 48 is six letters at 8 pixels each, which puts x at 296.
  EXPECT_EQ(engine.log.Args("drawConsoleString", mark), std::vector<std::string>{"296, 160, \"Centre\""})
      << "((640 - 48) / 2, 480 / 3)";
  EXPECT_EQ(engine.log.Args("centerPrint", mark), std::vector<std::string>{Quoted("Centre")});
  EXPECT_TRUE(Printed(mark).empty());

  mark = engine.log.Mark();
  // The player number comes ahead of the format, so %s1 is "Bob". Here %s2 is looked up, unlike
  // under destination 2 above.
  Send(5, {"3", "#Radio_fmt", "Bob", "#Fire"});
  EXPECT_EQ(NewestChatLine(),
            "\x02"
            "Bob (RADIO): Fire in the hole!");
  ASSERT_NE(NewestChatColor(), nullptr) << "player 3's line takes his team colour";

  std::vector<std::string> lines = ChatLines();
  mark = engine.log.Mark();
  // 0 and 6 lie just outside the five destinations, and 255 is the largest a byte can hold.
  for (int other : {0, 6, 255}) Send(other, {"dropped"});
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(engine.log.Count("centerPrint", mark), 0);
  EXPECT_EQ(ChatLines(), lines);
}

TEST_F(TextMessages, ARadioPlayerOutsideOneTo64IsNoPlayer) {
  // 0 and 65 are the nearest values outside the range, and "x" is no number at all. The text is
  // still shown in each case; only the sender's colour is missing.
  for (const char* number : {"0", "65", "255", "-3", "x"}) {
    Send(5, {number, "%s1 says", "Ann"});
    EXPECT_EQ(NewestChatLine(),
              "\x02"
              "Ann says")
        << number;
    EXPECT_EQ(NewestChatColor(), nullptr) << number;
  }
  // The upper end belongs to the range.
  Send(5, {"64", "%s1", "Zed"});
  EXPECT_NE(NewestChatColor(), nullptr);
}

TEST_F(TextMessages, EngineRecordsReplaceKeysAndANegativeFirstIntegerRedirects) {
  engine.hud.AddTitle("Round", "Round %s1 of %s3");
  engine.hud.AddTitle("Through", "#Dict");
  engine.hud.AddTitle("Centered", "Bomb planted", -2);
  // This record leads on to a dictionary key, so the argument "#Arg" takes two steps: first
  // "#Key", then "the key".
  engine.hud.AddTitle("Arg", "#Key");
  size_t mark = engine.log.Mark();
  // The format comes from the record and skips %s2, so the empty second argument only holds the
  // place that makes "9" the third.
  Send(2, {"#Round", "#Arg", "", "9"});
  Send(2, {"#Through"});
  // The record's -2 overrides the 4 in the message and sends the text to destination 2, which adds
  // the newline seen below.
  Send(4, {"#Centered"});
  // Found in neither the records nor the dictionary, both keys stay as written, including their #.
  Send(2, {"#NoRecord %s1", "#NoKeyEither"});
  EXPECT_EQ(Printed(mark), (std::vector<std::string>{Quoted("Round the key of 9\n"), Quoted("from the dictionary\n"),
                                                     Quoted("Bomb planted\n"), Quoted("#NoRecord #NoKeyEither\n")}));
  EXPECT_EQ(engine.log.Count("centerPrint", mark), 0) << "destination 4 became the console";
}

TEST_F(TextMessages, JoinKeysWithoutANameAreDroppedAndHiddenOnesGoToTheConsole) {
  size_t mark = engine.log.Mark();
  // A name of blanks alone counts as missing, just like the absent one in the next message.
  Send(1, {"#Game_join_ct", " \t"});
  Send(1, {"#Game_join_ct"});
  EXPECT_TRUE(Printed(mark).empty());
  // The key has no text and no %s1, so "Bob" never shows; his name only decides that the line is
  // printed.
  Send(1, {"#Game_join_ct", "Bob"});
  // With the setting at 0, "#Game_connected" loses its leading byte 1 and goes to the console
  // only, while "#Other" keeps it.
  engine.cvars.Set("orza_con_info", "0");
  Send(1, {"#Game_connected", "Ann"});
  Send(1, {"#Other", "Ann"});
  EXPECT_EQ(Printed(mark), (std::vector<std::string>{Quoted("\x01#Game_join_ct\n"), Quoted("#Game_connected\n"),
                                                     Quoted("\x01#Other\n")}));
}

TEST_F(TextMessages, ArgumentsLoseANewlineAndPlainColourCodes) {
  size_t mark = engine.log.Mark();
  // The colour code and the line ends go before the text is filled in, so the brackets close
  // directly after each word.
  Send(2, {"[%s1][%s2]", "^1red\n", "two\r"});
  Send(2, {});
  // The 511 characters are "over " and 506 of the 3000 letters; the 2 in the check below counts
  // the quotes of the log.
  Send(2, {"over %s1", std::string(3000, 'a')});
  std::vector<std::string> printed = Printed(mark);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0], Quoted("[red][two]\n"));
  EXPECT_EQ(printed[1], Quoted("")) << "a message that ends after its destination";
  EXPECT_EQ(printed[2].size(), 2u + 511u) << "the output keeps to its 512 bytes, with no room for a newline";
}

TEST_F(TextMessages, CentreTextInHudTextModeUsesThePendingColourOnce) {
  engine.cvars.Set("hud_textmode", "1");
  // Scaled by 255 and cut to whole numbers, these give the 127, 63 and 255 of the drawn run.
  pendingTextColor[0] = 0.5f;
  pendingTextColor[1] = 0.25f;
  pendingTextColor[2] = 1.0f;
  size_t mark = engine.log.Mark();
  Send(4, {"Hi %s1", "you"});
  EXPECT_EQ(Drawn(mark), (std::vector<DrawnRun>{Run(296, 160, "Hi you", 127, 63, 255)}));
  // Back at 1, so the next centre text does not inherit the colour.
  EXPECT_EQ(pendingTextColor[0], 1.0f);
  EXPECT_EQ(pendingTextColor[1], 1.0f);
  EXPECT_EQ(engine.log.Args("centerPrint", mark), std::vector<std::string>{Quoted("Hi you")});
  // The filter goes by the text's first form: plain words are held back, a # key passes even
  // without a record for it.
  engine.cvars.Set("orza_hide_amxx_centermsg", "1");
  mark = engine.log.Mark();
  Send(4, {"plugin text"});
  EXPECT_EQ(engine.log.Count("centerPrint", mark), 0) << "a plain server text is hidden by the filter";
  Send(4, {"#Centre"});
  EXPECT_EQ(engine.log.Count("centerPrint", mark), 1) << "a key is not";
}

TEST_F(TextMessages, ExpansionKeepsTheRestOnlyAfterAnEngineRecord) {
  engine.hud.AddTitle("Use", "E");
  engine.hud.AddTitle("Deep", "#Dict");
  // A record's text replaces only the key, so " now" survives.
  EXPECT_STREQ(ExpandTextKeys("Press #Use now"), "Press E now");
  // A dictionary text ends the result, so " now" is lost.
  EXPECT_STREQ(ExpandTextKeys("Press #Key now"), "Press the key");
  // The record leads to a dictionary key, and that last step decides: the rest is dropped here
  // too.
  EXPECT_STREQ(ExpandTextKeys("Press #Deep now"), "Press from the dictionary");
  // The key ends at the full stop. Found nowhere, it stays without its #, and what follows is
  // dropped.
  EXPECT_STREQ(ExpandTextKeys("Say #Nothing_Here. more"), "Say Nothing_Here") << "_ lies between Z and a";
  // A second # ends the first key, so both are replaced and the "!" stays.
  EXPECT_STREQ(ExpandTextKeys("#Use#Use!"), "EE!");
  char small[8];
  // Eight bytes hold seven characters and the closing 0. The cut falls in the kept rest here, and
  // inside the inserted text in the next check.
  EXPECT_STREQ(ExpandTextKeysInto("#Use and more text", small, sizeof small), "E and m");
  EXPECT_STREQ(ExpandTextKeysInto("Press #Key", small, sizeof small), "Press t");
  std::string longKey = "#" + std::string(400, 'k');
  EXPECT_EQ(std::string(ExpandTextKeys(longKey.c_str())), std::string(255, 'k')) << "keys are cut at 255";
  std::string longText(3000, 'x');
  // Plain text is limited as well: 1023 characters and the closing 0 make 1024 bytes.
  EXPECT_EQ(std::string(ExpandTextKeys(longText.c_str())).size(), 1023u);
}

TEST_F(TextMessages, TrainShowsPositionMinusOne) {
  size_t mark = engine.log.Mark();
  // A message without its byte gives position 255. That is not 0, so the element turns on and the
  // redraw below shows frame 254.
  engine.messages.Send("Train");
  EXPECT_TRUE(g_hud.m_train.m_iFlags & kHudDraw);
  EXPECT_EQ(g_hud.m_train.m_position, 255);
  HUD_Redraw(2.0f, 0);
  EXPECT_EQ(engine.log.Args("loadSprite", mark), std::vector<std::string>{Quoted("sprites/640_train.spr")});
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).back(), "254, 217, 440, null")
      << "x = 640 / 3 + 16 / 4, y = 480 - 24 - 16";
  // Position 0 switches the element off, so the frame number never goes below 0.
  engine.messages.Send("Train", CMessageBuilder().Byte(0));
  EXPECT_FALSE(g_hud.m_train.m_iFlags & kHudDraw);
  // Position 3 draws frame 2, from the sprite loaded by the first redraw.
  engine.messages.Send("Train", CMessageBuilder().Byte(3));
  mark = engine.log.Mark();
  HUD_Redraw(3.0f, 0);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark).back(), "2, 217, 440, null");
  EXPECT_EQ(engine.log.Count("loadSprite", mark), 0) << "the handle is kept until the next video start";
}

// Starts each test with bit 31 of the weapon bits set, without which the armour is not drawn.
class Battery : public CHudTextTest {
 protected:
  void SetUp() override {
    CHudTextTest::SetUp();
    Start();
    g_hud.m_weaponBits = static_cast<int>(1u << 31);
  }
  void Armour(int value) { engine.messages.Send("Battery", CMessageBuilder().Short(value)); }
  // The armour number drawn by a redraw at `time`.
  std::vector<DrawnRun> Frame(float time) {
    size_t mark = engine.log.Mark();
    HUD_Redraw(time, 0);
    // Set again after the redraw, so that each following frame starts with the bit in place.
    g_hud.m_weaponBits = static_cast<int>(1u << 31);
    return Drawn(mark);
  }
};

TEST_F(Battery, AChangeFadesFrom100At20ASecond) {
  // Sets the HUD's clock to 1.0 before the first value arrives, so that the fade is measured from
  // there.
  HUD_Redraw(1.0f, 0);
  Armour(40);
  Frame(1.0f);
  Armour(100);
  EXPECT_EQ(g_hud.m_battery.m_fade, 100.0f);
  // Half a second at 20 a second takes 10 off the fade.
  std::vector<DrawnRun> drawn = Frame(1.5f);
  EXPECT_FLOAT_EQ(g_hud.m_battery.m_fade, 90.0f);
  // alpha int(90 / 100 x 128 + 100) = 215 on the HUD colour 255 160 0.
  EXPECT_EQ(drawn, (std::vector<DrawnRun>{Run(128 + 24, 444, "100", 215, 134, 0)}));
  // Another 4.5 seconds take off the remaining 90 and end exactly at 0.
  Frame(6.0f);
  EXPECT_EQ(g_hud.m_battery.m_fade, 0.0f);
  // Alpha 100 turns the green 160 into 160 x 100 / 255 = 62.7, cut to 62.
  EXPECT_EQ(Frame(7.0f), (std::vector<DrawnRun>{Run(152, 444, "100", 100, 62, 0)})) << "alpha 100 once faded";
}

TEST_F(Battery, TheEmptySpriteIsCutByTheMissingArmour) {
  HUD_Redraw(1.0f, 0);
  Armour(40);
  size_t mark = engine.log.Mark();
  HUD_Redraw(1.0f, 0);
  // The last four numbers are left, right, top and bottom in the sprite, so 24 to 64 is a height
  // of 40 rows.
  std::vector<std::string> sprites = engine.log.Args("drawSpriteAdditive", mark);
  ASSERT_GE(sprites.size(), 2u);
  EXPECT_EQ(sprites[0], "0, 128, 444, 48 72 24 64") << "the full sprite whole";
  // With 40 armour, 60 % of the rows is 24: y moves from 444 to 468 and the top from 24 to 48,
  // which leaves 16 rows.
  EXPECT_EQ(sprites[1], "0, 128, 468, 0 24 48 64") << "the empty one from 60 % of 40 rows down";
  engine.messages.Send("ArmorType", CMessageBuilder().Byte(1));
  mark = engine.log.Mark();
  HUD_Redraw(1.0f, 0);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark)[0], "0, 128, 444, 72 96 24 64") << "the helmet";
  // Sent as FF FF and read back as a signed 16-bit number.
  Armour(-1);
  EXPECT_EQ(g_hud.m_battery.m_armorType, 0) << "a negative value resets the type";
  // A missing byte reads as 255, as with the train. The type is stored as it came, and drawing
  // falls back to the plain suit.
  engine.messages.Send("ArmorType");
  EXPECT_EQ(g_hud.m_battery.m_armorType, 255);
  mark = engine.log.Mark();
  HUD_Redraw(1.0f, 0);
  EXPECT_EQ(engine.log.Args("drawSpriteAdditive", mark)[0], "0, 128, 444, 48 72 24 64")
      << "an unknown type draws the plain suit";
  engine.messages.Send("Battery");
  EXPECT_EQ(g_hud.m_battery.m_armor, -1) << "a short message reads as -1";
}

TEST_F(Battery, NothingWithoutTheSuitOrWhileTheHealthPartIsHidden) {
  Armour(50);
  // Takes the suit away after the value has arrived, so only the drawing is under test.
  g_hud.m_weaponBits = 0;
  size_t mark = engine.log.Mark();
  HUD_Redraw(1.0f, 0);
  EXPECT_TRUE(Drawn(mark).empty());
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 0);
  g_hud.m_weaponBits = static_cast<int>(1u << 31);
  g_client.hiddenParts = 8;
  mark = engine.log.Mark();
  HUD_Redraw(1.0f, 0);
  // rfind with position 0 tests the start of the text alone: frame 0 at x 128 is where the armour
  // sprites are drawn.
  for (const std::string& a : engine.log.Args("drawSpriteAdditive", mark))
    EXPECT_NE(a.rfind("0, 128, ", 0), 0u) << "only the flashlight draws: " << a;
  // Put back by hand, so that the hidden part does not carry over into a later test.
  g_client.hiddenParts = 0;
}

TEST_F(Battery, ServerValuesOf1000AndMoreDrawAs999) {
  // 1500 fits the 16-bit field, so the limit to three digits comes from the element, not from the
  // message.
  Armour(1500);
  std::vector<DrawnRun> drawn = Frame(1.0f);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].text, "999");
}

}  // namespace

namespace {

// Every handler of these elements, on each prefix of a full message and on over-long texts.
TEST_F(TextMessages, MessagesCutAtEveryByteAndOverlongTextsStayInTheirBuffers) {
  std::string longText(3000, 'w');
  // The values sit at or past the limits: players 64, 65 and 255, the largest 16-bit number, and
  // texts longer than the buffers they are copied to.
  const std::vector<std::pair<std::string, CMessageBuilder>> messages = {
      {"TextMsg", CMessageBuilder().Byte(1).String("#Key %s1 %s2").String("#Fire").String("b").String("c").String("d")},
      {"TextMsg", CMessageBuilder().Byte(4).String(longText).String(longText)},
      {"TextMsg", CMessageBuilder().Byte(5).String("255").String(longText).String(longText).String("%s1")},
      {"ScoreInfo", CMessageBuilder().Byte(64).Short(10).Short(2).Short(1)},
      {"TeamInfo", CMessageBuilder().Byte(65).String("CT")},
      {"TeamInfo", CMessageBuilder().Byte(1).String(longText)},
      {"TeamScore", CMessageBuilder().String(longText).Short(3)},
      {"Train", CMessageBuilder().Byte(9)},
      {"Battery", CMessageBuilder().Short(32767)},
      {"ArmorType", CMessageBuilder().Byte(1)},
  };
  // The scoreboard is held open so that the redraws below also draw the scores and team names just
  // received.
  engine.commands.Run("+showscores");
  g_hud.m_weaponBits = static_cast<int>(1u << 31);
  for (const auto& [name, message] : messages) {
    const std::vector<uint8_t>& bytes = message.Bytes();
    // Runs up to and including the full size, so the last round sends the complete message and the
    // redraw after the loop works on its values.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      // Send copies the prefix to a heap block of exactly its length, so a memory checker can
      // catch a handler that reads beyond the cut.
      ASSERT_EQ(engine.messages.Send(name, prefix), 1) << name << " cut at " << cut;
    }
    HUD_Redraw(2.0f, 0);
  }
  for (const std::string& line : ChatLines()) EXPECT_LE(line.size(), 511u);
  // Player 1 got the 3000-letter team name; the last of its 16 bytes must still be the closing 0.
  EXPECT_EQ(g_hudPlayers[1].teamName[15], '\0');
  EXPECT_EQ(engine.log.Violations(), 0);
  engine.commands.Run("-showscores");  // the held key would outlive the test
}

}  // namespace
