// Health, damage, the kill feed, chat and a scanning title through the loaded library, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_fixture.h"

namespace {

class HudElementsRound : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    std::string list = "16\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    list +=
        "cross 640 640hud7 0 24 24 24\n"
        "d_skull 640 640hud1 0 0 32 16\n"
        "d_headshot 640 640hud1 32 0 24 16\n"
        "d_ak47 640 640hud1 0 16 48 16\n"
        "d_world 640 640hud1 0 32 32 16\n"
        "d_grenade 640 640hud1 0 64 32 16\n";
    engine.files.Add("sprites/hud.txt", list);
    engine.sprites.Add("sprites/640_pain.spr", 32, 16, 4);
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    engine.localPlayerIndex = 1;
    engine.SetPlayer(1, "Al");
    engine.SetPlayer(2, "Bob");
    engine.SetPlayer(3, "Cy");
    ASSERT_TRUE(lib.Start(engine));
    engine.messages.Send("InitHUD");
    engine.messages.Send("ResetHUD");
    Frame(3.0f);
  }

  // One frame with the suit: the engine calls of the given entries, "entry args".
  std::vector<std::string> Frame(float time, const std::vector<std::string>& entries = {}) {
    data.weaponBits = static_cast<int32_t>(1u << 31);
    EXPECT_EQ(lib.table.hudUpdateClientData(&data, time), 1);
    size_t mark = engine.log.Mark();
    EXPECT_EQ(lib.table.hudRedraw(time, 0), 1);
    std::vector<std::string> calls;
    for (size_t i = mark; i < engine.log.All().size(); ++i) {
      const CCall& call = engine.log.All()[i];
      for (const std::string& entry : entries)
        if (call.entry == entry) calls.push_back(call.entry + " " + call.args);
    }
    return calls;
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }
  static int CountWith(const std::vector<std::string>& calls, const std::string& prefix, const std::string& part) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 && c.find(part) != std::string::npos;
    return n;
  }
  static int CountPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  ClientDataRecord data{};
};

TEST_F(HudElementsRound, HealthTenIsRedAndOpaqueAndDamageFromTheRightLightsTheRightArrow) {
  engine.messages.Send("Health", CMessageBuilder().Byte(10));
  // Colour 250 0 0 at alpha 255; the cross at (24 / 2, 480 - 24 - 24 / 2).
  std::vector<std::string> calls = Frame(3.05f, {"setSprite", "drawSpriteAdditive"});
  EXPECT_TRUE(Has(calls, "drawSpriteAdditive 0, 12, 444, 0 24 24 48")) << ::testing::PrintToString(calls);
  EXPECT_EQ(CountWith(calls, "setSprite ", ", 250, 0, 0"), 3) << "the cross and the digits 1 and 0";

  // The view looks along +x from the origin, so (0, -400, 0) lies to the right.
  engine.messages.Send("Damage", CMessageBuilder().Byte(0).Byte(10).Long(0).Coord(0).Coord(-400).Coord(0));
  calls = Frame(3.1f, {"setSprite", "drawSpriteAdditive"});
  // Frame 1 of the 32 x 16 pain sprite at (320 + 2 x 32, 240 - 16 / 2), at full brightness.
  EXPECT_TRUE(Has(calls, "drawSpriteAdditive 1, 384, 232, null")) << ::testing::PrintToString(calls);
  // The direction's length comes from the fast inverse square root, a little short of 1: brightness 254.
  EXPECT_EQ(CountWith(calls, "setSprite ", ", 254, 254, 254"), 1) << ::testing::PrintToString(calls);
  EXPECT_EQ(CountPrefix(calls, "drawSpriteAdditive 1, "), 1);
  EXPECT_EQ(CountPrefix(calls, "drawSpriteAdditive 2, "), 0);
  EXPECT_EQ(CountPrefix(calls, "drawSpriteAdditive 3, "), 0);
  EXPECT_EQ(CountWith(calls, "drawSpriteAdditive 0, ", ", null"), 0) << "no front arrow";

  // Two per second: after half a second no arrow is left.
  for (float t = 3.2f; t < 3.45f; t += 0.1f) Frame(t);
  calls = Frame(3.6f, {"drawSpriteAdditive"});
  EXPECT_EQ(CountPrefix(calls, "drawSpriteAdditive 1, "), 0);
  EXPECT_EQ(engine.log.Violations(), 0);
}

TEST_F(HudElementsRound, FiveKillsPrintTheirLinesAndTheFeedKeepsTheLastFourForSixSeconds) {
  engine.cvars.Set("cl_killsound", "1");
  struct Kill {
    int killer, victim, headshot;
    const char* weapon;
    const char* line;
  } kills[] = {
      {1, 2, 0, "ak47", "Al killed Bob with ak47\n"},
      {2, 3, 1, "ak47", "*** Bob killed Cy with a headshot from ak47 ***\n"},
      {3, 3, 0, "grenade", "Cy killed self with grenade\n"},
      {0, 1, 0, "world", "Al died\n"},
      {1, 255, 0, "func_breakable", "Al killed a func_breakable\n"},
  };
  size_t mark = engine.log.Mark();
  for (const Kill& k : kills)
    engine.messages.Send("DeathMsg", CMessageBuilder().Byte(k.killer).Byte(k.victim).Byte(k.headshot).String(k.weapon));
  std::vector<std::string> lines = engine.log.Args("consolePrint", mark);
  ASSERT_EQ(lines.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i], std::string("\"") + kills[i].line + "\"");
  EXPECT_EQ(engine.log.Args("playSoundByName", mark), std::vector<std::string>{"\"buttons/bell1.wav\", 1"})
      << "only the local killer's kill of a player rings";

  // The first kill was pushed out. Rows: Bob killed Cy; Cy alone; Al alone (killed by the world); Al and no victim.
  for (float t : {3.1f, 6.0f, 9.0f}) {
    std::vector<std::string> texts;
    for (const std::string& c : Frame(t, {"drawConsoleString"})) texts.push_back(c.substr(c.rfind(", ") + 2));
    EXPECT_EQ(texts, (std::vector<std::string>{"\"Bob\"", "\"Cy\"", "\"Cy\"", "\"Al\"", "\"Al\""})) << t;
  }
  EXPECT_TRUE(Frame(9.2f, {"drawConsoleString"}).empty()) << "six seconds after the first draw the rows are gone";
  EXPECT_EQ(engine.log.Violations(), 0);
}

TEST_F(HudElementsRound, ChatLinesWrapAndScrollAndAHudTextScansOut) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += i ? " abcd" : "abcd";  // 99 bytes
  engine.messages.Send("SayText", CMessageBuilder().Byte(2).String("#Dunmark_Chat_All").String("").String(words));
  engine.messages.Send("HudText", CMessageBuilder().String("Hi"));
  const std::vector<std::string> chat = {"drawConsoleString"};

  // "Bob : " and 67 more characters pass W - 50 = 590; the break is the blank at byte 64 of the words, where
  // colour 1 is current. Top: 480 - 60 - 12 x 6 - 12.
  std::vector<std::string> expected = {
      "drawConsoleString 10, 336, \"Bob : \"",
      "drawConsoleString 58, 336, \"" + words.substr(0, 64) + "\"",
      "drawConsoleString 10, 348, \" \"",
      "drawConsoleString 18, 348, \"" + words.substr(65) + "\"",
  };
  std::vector<std::string> calls = Frame(3.1f, {"drawConsoleString", "drawCharacter"});
  std::vector<std::string> drawnChat, drawnTitle;
  for (const std::string& c : calls) (c.rfind("drawCharacter", 0) == 0 ? drawnTitle : drawnChat).push_back(c);
  EXPECT_EQ(drawnChat, expected);
  // The free text scans out: (-1, 0.7), one character per 0.01 s, flashing from 240 110 0 to 100 100 100 over
  // 0.25 s. At 0.1 s "H" is 0.09 s into its flash (blend 162), "i" 0.08 s (blend 172).
  EXPECT_EQ(drawnTitle, (std::vector<std::string>{"drawCharacter 312, 336, 72, 188, 105, 36",
                                                  "drawCharacter 320, 336, 105, 193, 106, 32"}));

  engine.messages.Send("SayText", CMessageBuilder().Byte(3).String("#Dunmark_Chat_All").String("").String("later"));
  calls = Frame(3.5f, {"drawConsoleString", "drawCharacter"});
  EXPECT_TRUE(Has(calls, "drawConsoleString 10, 360, \"Cy : \"")) << "the third line";
  EXPECT_TRUE(Has(calls, "drawCharacter 312, 336, 72, 99, 99, 99")) << "past its flash: colour 1";

  // Five seconds after the first line it scrolls away with its continuation.
  for (float t = 4.0f; t < 7.95f; t += 0.5f) Frame(t);
  calls = Frame(8.0f, chat);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"drawConsoleString 10, 336, \"Cy : \"", "drawConsoleString 50, 336, \"later\""}));
  // The title ends 2 x 0.01 + 1.5 + 5 s after it started at 3.
  EXPECT_EQ(Frame(9.5f, {"drawCharacter"}).size(), 2u);
  EXPECT_TRUE(Frame(9.6f, {"drawCharacter"}).empty());
  EXPECT_TRUE(Frame(13.0f, chat).empty()) << "the last line scrolled away too";
  EXPECT_EQ(engine.log.Violations(), 0);
}

}  // namespace
