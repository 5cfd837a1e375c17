// HUD text: escapes, colour codes, code pages, both alignments, scaled characters, the number drawers and the copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud_text.h"
#include "tests/hud_text_fixture.h"

namespace {

using Runs = std::vector<DrawnRun>;

// Starts the HUD before each test, so the tests can call the text functions directly. They compare
// two views of the same text: the returned positions or widths, and the runs or raw drawer calls
// logged after a mark. Characters are 8 wide unless a test changes a width.
class HudText : public CHudTextTest {
 protected:
  void SetUp() override {
    CHudTextTest::SetUp();
    Start();
  }
};

// The visible text is eight characters, so it ends at 10 + 64 = 74 whether or not colours are
// applied. With hud_colored at 0 the codes are still removed, but the caller's colour stays and
// the two runs join into one.
TEST_F(HudText, ColourCodesFollowHudColoredAndTakeNoRoom) {
  for (const char* colored : {"1", "0"}) {
    engine.cvars.Set("hud_colored", colored);
    size_t mark = engine.log.Mark();
    int end = HudDrawText(10, 20, 0, "^1red ^7gold", 1, 2, 3, 0.0f);
    EXPECT_EQ(end, 10 + 8 * 8) << colored;
    EXPECT_EQ(HudTextWidth("^1red ^7gold", 0.0f), 64) << colored;
    if (colored[0] == '1') {
      EXPECT_EQ(Drawn(mark), (Runs{Run(10, 20, "red ", 255, 0, 0), Run(42, 20, "gold", 240, 180, 24)}));
    } else {
      EXPECT_EQ(Drawn(mark), (Runs{Run(10, 20, "red gold", 1, 2, 3)}));
    }
  }
  engine.cvars.Set("hud_colored", "1");
  size_t mark = engine.log.Mark();
  // 8 & 7 = 0 picks the grey entry and 9 & 7 = 1 the red one, the same entry that ^1 picks above.
  HudDrawText(0, 0, 0, "^8a^9b^x", 1, 2, 3, 0.0f);
  EXPECT_EQ(Drawn(mark), (Runs{Run(0, 0, "a", 100, 100, 100), Run(8, 0, "b^x", 255, 0, 0)}))
      << "a digit picks entry (code & 7); ^ before a letter is drawn";
}

// The four known escapes set a colour and take no width. An unknown one such as \q is treated
// differently by each function: left drawing drops only the backslash, right drawing drops both
// characters, and measuring counts both. A width from HudTextWidth therefore doesn't match what is
// drawn for such text.
TEST_F(HudText, EscapesChangeTheColourAndTheBackslashQCaseIsThreeWays) {
  struct Case {
    const char* escape;
    int r, g, b;
  };
  for (const Case& c :
       {Case{"\\d", 128, 128, 128}, Case{"\\r", 255, 16, 16}, Case{"\\w", 255, 255, 255}, Case{"\\y", 255, 160, 0}}) {
    std::string text = std::string(c.escape) + "word";
    size_t mark = engine.log.Mark();
    HudDrawText(5, 6, 0, text.c_str(), 1, 2, 3, 0.0f);
    EXPECT_EQ(Drawn(mark), (Runs{Run(5, 6, "word", c.r, c.g, c.b)})) << c.escape;
    EXPECT_EQ(HudTextWidth(text.c_str(), 0.0f), 32) << c.escape;
  }
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(0, 0, 0, "\\qX", 1, 2, 3, 0.0f), 16);
  EXPECT_EQ(CDrawnText::Texts(Drawn(mark)), std::vector<std::string>{"qX"});
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawTextRight(100, 0, 0, "\\qX", 1, 2, 3, 0.0f), 92);
  EXPECT_EQ(Drawn(mark), (Runs{Run(92, 0, "X", 1, 2, 3)}));
  EXPECT_EQ(HudTextWidth("\\qX", 0.0f), 24) << "backslash, q and X";
  mark = engine.log.Mark();
  HudDrawText(0, 0, 0, "a\\", 1, 2, 3, 0.0f);
  EXPECT_EQ(CDrawnText::Texts(Drawn(mark)), std::vector<std::string>{"a\\"}) << "a final backslash is drawn";
}

TEST_F(HudText, LeftTextStopsAtTheRightLimitAndTheNewline) {
  size_t mark = engine.log.Mark();
  // The third character would end at 24, past the limit of 20, so it is left out whole and the
  // returned x is the end of the second, 16.
  EXPECT_EQ(HudDrawText(0, 0, 20, "abc", 1, 2, 3, 0.0f), 16);
  EXPECT_EQ(CDrawnText::Texts(Drawn(mark)), std::vector<std::string>{"ab"});
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(0, 0, 0, "abc\ndef", 1, 2, 3, 0.0f), 24) << "a limit of 0 is none; a newline ends";
  EXPECT_EQ(CDrawnText::Texts(Drawn(mark)), std::vector<std::string>{"abc"});
  EXPECT_EQ(HudTextWidth("abc\ndef", 0.0f), 24);
}

TEST_F(HudText, BackslashRMovesTheRestToTheRight) {
  // The gap for \R is measured in widths of M, so M gets a width unlike the other characters: 200
  // - 10 x 12 = 80. HUD_VidInit follows the change of width before anything is drawn.
  engine.screen.charWidths['M'] = 12;
  HUD_VidInit();
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(10, 0, 200, "ab\\Rcd", 1, 2, 3, 0.0f), 80 + 16);
  EXPECT_EQ(Drawn(mark), (Runs{Run(10, 0, "ab", 1, 2, 3), Run(80, 0, "cd", 1, 2, 3)})) << "200 - 10 x width of M";
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(10, 0, 200, "ab\\R\\w", 1, 2, 3, 0.0f), 96) << "the character after R is plain";
  EXPECT_EQ(CDrawnText::Texts(Drawn(mark)), (std::vector<std::string>{"ab", "\\w"}));

  engine.cvars.Set("hud_colored", "1");
  mark = engine.log.Mark();
  // The return value is the end of the part placed from the left limit, 50 + 2 x 8 = 66, and not
  // the left edge of the part that ends at 300.
  EXPECT_EQ(HudDrawTextRight(300, 0, 50, "ab^1\\Rcd", 1, 2, 3, 0.0f), 66);
  EXPECT_EQ(Drawn(mark), (Runs{Run(284, 0, "ab", 1, 2, 3), Run(50, 0, "cd", 255, 0, 0)}))
      << "the part before \\R ends at the right x, the rest starts at the left limit in the colour at \\R";
  EXPECT_EQ(HudTextWidth("ab\\Rcd", 0.0f), 32);
}

TEST_F(HudText, RightTextPlacesFromTheEndAndStopsAtTheLeftLimit) {
  engine.cvars.Set("hud_colored", "1");
  size_t mark = engine.log.Mark();
  // Placing runs backwards from 100: f at 92, e at 84, and d would start at 76, left of the limit
  // of 80. The colour code stands before the letters that fit, yet it still applies to them, so
  // colours have to be resolved in reading order before placing.
  EXPECT_EQ(HudDrawTextRight(100, 7, 80, "ab^2cdef", 1, 2, 3, 0.0f), 84);
  EXPECT_EQ(Drawn(mark), (Runs{Run(84, 7, "ef", 0, 255, 0)}));
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawTextRight(100, 7, 0, "a\nb", 1, 2, 3, 0.0f), 76) << "a newline is a character here";
  EXPECT_EQ(engine.log.Count("drawCharacter", mark), 3);
  // A text longer than the inline records is placed whole.
  std::string wide(600, 'w');
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawTextRight(10000, 0, 0, wide.c_str(), 1, 2, 3, 0.0f), 10000 - 600 * 8);
  EXPECT_EQ(engine.log.Count("drawCharacter", mark), 600);
}

TEST_F(HudText, Utf8OnTheCyrillicPageMeasuresTheConvertedCharacterAndDrawsTheBytes) {
  // The bytes D0 96 decode to U+0416, which is C6 on the Cyrillic page. The three widths differ so
  // that the result shows which character was measured: 11 for the converted one, 5 + 7 = 12 for
  // the two raw bytes.
  engine.screen.charWidths[0xC6] = 11;
  engine.screen.charWidths[0xD0] = 5;
  engine.screen.charWidths[0x96] = 7;
  HUD_VidInit();
  Charsets("cp1251", "utf-8");
  EXPECT_EQ(HudTextWidth("\xD0\x96", 0.0f), 11);
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(0, 0, 0, "\xD0\x96", 1, 2, 3, 0.0f), 12) << "each byte advances by what the drawer gives";
  EXPECT_EQ(engine.log.Args("drawCharacter", mark),
            (std::vector<std::string>{"0, 0, 208, 1, 2, 3", "5, 0, 150, 1, 2, 3"}));
  mark = engine.log.Mark();
  // The start comes from the measured width, 100 - 11 = 89, while the second byte follows at 89 +
  // 5 = 94. The drawn text thus ends at 101, one past the right x.
  EXPECT_EQ(HudDrawTextRight(100, 0, 0, "\xD0\x96", 1, 2, 3, 0.0f), 89);
  EXPECT_EQ(engine.log.Args("drawCharacter", mark),
            (std::vector<std::string>{"89, 0, 208, 1, 2, 3", "94, 0, 150, 1, 2, 3"}));

  Charsets("cp1252", "utf-8");
  engine.screen.charWidths[0xFE] = 13;
  HUD_VidInit();
  EXPECT_EQ(HudTextWidth("\xC3\xBE", 0.0f), 13) << "U+00FE";
  EXPECT_EQ(HudTextWidth("\xC3\xBF", 0.0f), 8) << "U+00FF is ?";
  Charsets("cp1252", "");
  EXPECT_EQ(HudTextWidth("\xC3\xBE", 0.0f), 16) << "without the UTF-8 switch every byte is a character";
}

// A code point without a place on the page becomes a question mark, so the result is always a
// drawable character in these cases. The Cyrillic block is mapped by offset: U+0410 gives C0 and
// U+044F gives FF.
TEST_F(HudText, CodePageConversion) {
  struct Case {
    int codepoint, cp1251, cp1252;
  };
  const Case cases[] = {{'A', 'A', 'A'},     {0x0410, 0xC0, '?'},  {0x044F, 0xFF, '?'}, {0x0401, 0xA8, '?'},
                        {0x2116, 0xB9, '?'}, {0x20AC, 0x88, '?'},  {0x0098, '?', 0x98}, {0x00FE, '?', 0xFE},
                        {0x00FF, '?', '?'},  {0x00A0, 0xA0, 0xA0}, {0x0452, 0x90, '?'}};
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeToCp1251(c.codepoint), c.cp1251) << std::hex << c.codepoint;
    EXPECT_EQ(UnicodeToCp1252(c.codepoint), c.cp1252) << std::hex << c.codepoint;
  }
  // The decoder keeps its state between bytes, so the order of these calls matters. It answers 0
  // until a sequence is complete: E2 82 AC gives 0x2000 + 0x80 + 0x2C = 0x20AC on the third byte.
  Utf8Decoder d;
  EXPECT_EQ(d.PutByte(0xE2), 0);
  EXPECT_EQ(d.PutByte(0x82), 0);
  EXPECT_EQ(d.PutByte(0xAC), 0x20AC);
  EXPECT_EQ(d.PutByte(0xF0), 0);
  EXPECT_EQ(d.PutByte(0xC3), 0) << "a lead byte inside a sequence closes it without a result";
  EXPECT_EQ(d.PutByte('a'), 'a') << "and is not started as a new sequence";
  EXPECT_EQ(d.PutByte(0x80), 0) << "a lone continuation byte starts nothing";
  EXPECT_EQ(d.PutByte(0xFF), 0);
  EXPECT_EQ(d.PutByte('b'), 'b');
}

// Two advances are in play. Text at a scale other than 1 steps by its own rounded width, 12 here,
// and ignores the drawer's result. HudDrawCharacter, and text at scale 1, use what the mobile
// drawer returns divided by the HUD scale, 8 / 2 = 4.
TEST_F(HudText, ScaledCharactersGoThroughTheMobileDrawerWithTheScaledAdvance) {
  g_client.hudScale = 2.0f;
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(0, 0, 0, "ab", 1, 2, 3, 1.5f), 24) << "advance int(8 x 1.5 + 0.5) each";
  EXPECT_EQ(engine.log.Args("mobileApi.drawScaledCharacter", mark),
            (std::vector<std::string>{"0, 0, 97, 1, 2, 3, 1.5", "12, 0, 98, 1, 2, 3, 1.5"}));
  EXPECT_EQ(engine.log.Count("drawCharacter", mark), 0);
  EXPECT_EQ(HudTextWidth("ab", 1.5f), 24);
  EXPECT_EQ(HudDrawCharacter(0, 0, 'a', 1, 2, 3, 1.5f), 4) << "the mobile result divided by the HUD scale";
  EXPECT_EQ(HudDrawCharacter(0, 0, 'a', 1, 2, 3, 0.0f), 8);
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawText(0, 0, 0, "ab", 1, 2, 3, 1.0f), 8) << "scale 1 keeps the drawer's advance (8 / 2)";
  // g_bridge is global and outlives the test, so the flag is put back at the end.
  int savedFlag = g_bridge.mobileFlag;
  g_bridge.mobileFlag = 0;
  mark = engine.log.Mark();
  EXPECT_EQ(HudDrawCharacter(0, 0, 'a', 1, 2, 3, 1.5f), 8);
  EXPECT_EQ(engine.log.Count("drawCharacter", mark), 1) << "without the mobile interface the engine draws";
  g_bridge.mobileFlag = savedFlag;
}

// The cases show the flags as bits: 1 draws a value of zero, 2 reserves two digit places and 4
// reserves three. Values are right-aligned in the reserved places, so 7 with flags 5 skips two
// places and ends after the third. Values above 999 are drawn as 999, and negative ones draw
// nothing.
TEST_F(HudText, NumberDrawersPlaceDigitsByTheirFlags) {
  struct Case {
    int flags, value;
    const char* text;
    int firstOffset;  // digit places right of x
    int end;          // places after x
  };
  const Case cases[] = {
      {5, 7, "7", 2, 3},     {0, 0, "", 0, 0},  {1, 0, "0", 0, 1},      {5, 0, "0", 2, 3},
      {3, 0, "0", 1, 2},     {2, 5, "5", 1, 2}, {2, 45, "45", 0, 2},    {4, 45, "45", 1, 3},
      {0, 345, "345", 0, 3}, {0, -4, "", 0, 0}, {5, 1000, "999", 0, 3}, {5, 32767, "999", 0, 3},
  };
  for (const Case& c : cases) {
    size_t mark = engine.log.Mark();
    EXPECT_EQ(HudDrawNumber(100, 50, c.flags, c.value, 9, 8, 7), 100 + c.end * kDigitWidth) << c.value;
    Runs runs = Drawn(mark);
    if (!*c.text) {
      EXPECT_TRUE(runs.empty()) << c.value;
    } else {
      EXPECT_EQ(runs, (Runs{Run(100 + c.firstOffset * kDigitWidth, 50, c.text, 9, 8, 7)})) << c.value;
    }
  }
  size_t mark = engine.log.Mark();
  EXPECT_EQ(HudDrawLongNumber(10, 0, 1234567, 1, 1, 1), 10 + 7 * kDigitWidth);
  EXPECT_EQ(HudDrawLongNumber(10, 30, -5, 1, 1, 1), 10 + kDigitWidth);
  EXPECT_EQ(Drawn(mark), (Runs{Run(10, 0, "1234567", 1, 1, 1), Run(10, 30, "0", 1, 1, 1)}));
  mark = engine.log.Mark();
  // The third argument chooses leading zeros and the fourth the field width in digits. Without
  // zeros 42 still ends at the field's right edge, so it starts at 100 + 2 x 20 = 140. With 12345
  // in two places the right edge stays at 140 and the start moves left to 40.
  EXPECT_EQ(HudDrawNumberDigits(100, 0, true, 4, 42, 1, 1, 1), 100 + 4 * kDigitWidth);
  EXPECT_EQ(HudDrawNumberDigits(100, 30, false, 4, 42, 1, 1, 1), 100 + 4 * kDigitWidth);
  EXPECT_EQ(HudDrawNumberDigits(100, 60, true, 2, 12345, 1, 1, 1), 100 + 2 * kDigitWidth);
  EXPECT_EQ(Drawn(mark), (Runs{Run(100, 0, "0042", 1, 1, 1), Run(140, 30, "42", 1, 1, 1),
                               Run(100 - 3 * kDigitWidth, 60, "12345", 1, 1, 1)}))
      << "a value longer than its field runs left of x";
}

// The last two arguments are the opposite corner, not a width and height: 3 and 4 appear unchanged
// as vertex coordinates. Texture coordinates and vertices go round the corners in the same order.
TEST_F(HudText, TriFillRectIsOneTexturedQuad) {
  size_t mark = engine.log.Mark();
  TriFillRect(1.0f, 2.0f, 3.0f, 4.0f);
  std::vector<std::string> entries = engine.log.Entries(mark);
  EXPECT_EQ(entries.front(), "triangleApi.beginPrimitive");
  EXPECT_EQ(engine.log.Args("triangleApi.beginPrimitive", mark), std::vector<std::string>{"2"});
  EXPECT_EQ(engine.log.Args("triangleApi.setTexCoord", mark),
            (std::vector<std::string>{"0, 0", "0, 1", "1, 1", "1, 0"}));
  EXPECT_EQ(engine.log.Args("triangleApi.vertexFromFloats", mark),
            (std::vector<std::string>{"1, 2, 0", "1, 4, 0", "3, 4, 0", "3, 2, 0"}));
  EXPECT_EQ(entries.back(), "triangleApi.endPrimitive");
}

// Both functions return the length the full result would have had, so a return value equal to or
// above the size tells the caller that text was cut. Appending "defgh" to "abc" gives 3 + 5 = 8 in
// a buffer of 8, and the last letter is lost to the terminator.
TEST(BoundedCopies, CopyAndAppendNeverPassTheSize) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(StrCopyBounded(buffer, "hello", 0), 5u);
  EXPECT_EQ(buffer[0], 'x') << "size 0 writes nothing";
  EXPECT_EQ(StrCopyBounded(buffer, "hello", 1), 5u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'x') << "size 1 writes only the zero byte";
  EXPECT_EQ(StrCopyBounded(buffer, "hello world", sizeof buffer), 11u);
  EXPECT_STREQ(buffer, "hello w");

  char joined[8] = "abc";
  EXPECT_EQ(StrAppendBounded(joined, "defgh", sizeof joined), 8u);
  EXPECT_STREQ(joined, "abcdefg");
  // With no zero byte inside the size there is no end to append at. The buffer stays untouched,
  // still without a terminator, and the size counts as the existing length: 4 + 2 = 6.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(StrAppendBounded(full, "xy", sizeof full), 6u) << "no terminator within the size: size + source";
  EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);
  char empty[1] = {'\0'};
  EXPECT_EQ(StrAppendBounded(empty, "xy", 1), 2u);
  EXPECT_EQ(empty[0], '\0');
}

}  // namespace
