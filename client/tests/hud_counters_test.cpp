// Money with its change line and blinking, the round timer with its blink, and the progress bar in its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/progress_bar.h"
#include "tests/testengine/drawn_text.h"
#include "tests/unit_fixture.h"

namespace {

using Strings = std::vector<std::string>;
// Bit 31 is the sign bit of a 32-bit int, so the constant is unsigned and is cast where it is
// stored in the weapon bits.
constexpr unsigned kSuit = 1u << 31;

// 640 x 480: digits 20 x 24, "dollar", "plus" and "minus" 18 x 24, "stopwatch" 24 x 24.
class HudCountersTest : public CUnitTest {
 protected:
  // Prepares files and variables, starts the HUD, then sets the globals that the counters read
  // when drawing. The clock stands at 10, so a round time or bar that arrives without another
  // clock setting counts from there. Money fading and blinking advance by frame time instead,
  // which starts at zero.
  void SetUp() override {
    CUnitTest::SetUp();
    std::string list = "14\n";
    for (int d = 0; d < 10; ++d)
      list += "number_" + std::to_string(d) + " 640 640hud7 " + std::to_string(d * 20) + " 0 20 24\n";
    list +=
        "dollar 640 640hud8 0 0 18 24\n"
        "plus 640 640hud8 18 0 18 24\n"
        "minus 640 640hud8 36 0 18 24\n";
    // The flag is read here, while the list is being built, so a derived fixture has to clear it
    // before calling this SetUp.
    if (stopwatch) list += "stopwatch 640 640hud8 54 0 24 24\n";
    engine.files.Add("sprites/hud.txt", list);
    // The three leading bytes are a UTF-8 byte order mark, which the reader has to get past before
    // the first token. Bot_Job is the entry that the progress caption test expects to see
    // translated.
    engine.files.Add("resource/dunmark_english.txt",
                     "\xEF\xBB\xBF\"lang\" { \"Language\" \"English\" \"Tokens\" { \"Bot_Job\" \"Graph analysis\" } }");
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    StartHud();
    capture.LearnDigits(engine);
    g_hud.m_weaponBits = static_cast<int>(kSuit);
    g_client.hiddenParts = 0;
    g_client.frameTime = 0.0;
    g_client.time = 10.0f;
    SpectatorState = {};
  }
  // The observer mode is global; left at 4 it would hide money and timer in whatever test runs
  // next.
  void TearDown() override { SpectatorState = {}; }
  // The additive sprite draws since the mark whose rectangle is `rect`, as "x, y".
  Strings SpriteAt(size_t mark, const std::string& rect) const {
    // Matches the rectangle as the end of the entry and returns what lies between the frame number
    // and the last comma: "0, 514, 408, 0 18 0 24" gives "514, 408". The sprite sheet is not
    // compared, so this works only while no other sprite shares the rectangle; the digits are 20
    // wide and the symbols 18 or 24.
    Strings out;
    for (const std::string& a : engine.log.Args("drawSpriteAdditive", mark)) {
      if (a.size() > rect.size() && a.compare(a.size() - rect.size(), rect.size(), rect) == 0) {
        size_t first = a.find(", ") + 2;
        out.push_back(a.substr(first, a.rfind(", ") - first));
      }
    }
    return out;
  }
  // The colours of the setSprite calls since the mark, without handles, a run of one colour counted once
  // (the digits set their sprite each).
  Strings SpriteColors(size_t mark) const {
    // Only neighbouring repeats are merged. A colour that comes back after another one is listed
    // again, so the result keeps the drawing order, such as change line first and account second.
    Strings out;
    for (const std::string& a : engine.log.Args("setSprite", mark)) {
      std::string colour = a.substr(a.find(", ") + 2);
      if (out.empty() || out.back() != colour) out.push_back(colour);
    }
    return out;
  }
  std::vector<DrawnRun> Digits(size_t mark) const { return capture.Runs(engine, mark); }
  static DrawnRun Run(int x, int y, const std::string& text, int r, int g, int b) {
    DrawnRun run;
    run.x = x, run.y = y, run.text = text, run.r = r, run.g = g, run.b = b;
    return run;
  }
  void Money(int32_t value) { engine.messages.Send("Money", CMessageBuilder().Long(value)); }
  // Draws one frame of the given length and returns the mark taken just before it, so the helpers
  // above see that frame alone. The clock is not moved, as the change line fades by frame time.
  size_t DrawMoney(double frameTime) {
    g_client.frameTime = frameTime;
    size_t mark = engine.log.Mark();
    g_hud.m_money.Draw(g_client.time);
    return mark;
  }

  bool stopwatch = true;
  CDrawnText capture;
};

constexpr const char* kDollar = "0 18 0 24";
constexpr const char* kPlus = "18 36 0 24";
constexpr const char* kMinus = "36 54 0 24";
constexpr const char* kWatch = "54 78 0 24";

// Places after the dollar start at 514 + 18 = 532. Three digits skip two of the five places and
// start at 572, and a single digit starts at 612. With six places the dollar moves to 494 and the
// digits begin at 512.
TEST_F(HudCountersTest, MoneyKeepsSixPlacesAtMostAndNothingBelowZero) {
  EXPECT_EQ(g_hud.m_money.m_iFlags & kHudDraw, 0) << "nothing before the first Money message";
  struct Case {
    std::vector<uint8_t> payload;
    int account;
    int dollarX;  // W - 7 x 18 = 514, one digit further left for six places
    int digitsX;  // right-aligned in the places after the dollar
    const char* digits;
  };
  // Spells out a 32-bit value in little-endian order. Going through unsigned keeps the shifts well
  // defined for negative amounts such as -5.
  auto le = [](int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return std::vector<uint8_t>{static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                                static_cast<uint8_t>(u >> 24)};
  };
  // Amounts above 999999 are cut to it and negative ones become 0. The last payload holds only the
  // two low bytes of 800; the incomplete value must be shown as 0, not as 800.
  const Case cases[] = {
      {le(800), 800, 514, 572, "800"},
      {le(99999), 99999, 514, 532, "99999"},
      {le(150000), 150000, 494, 512, "150000"},
      {le(1200000), 999999, 494, 512, "999999"},
      {le(-5), 0, 514, 612, "0"},
      {{0x20, 0x03}, 0, 514, 612, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    engine.messages.Send("Money", c.payload);
    EXPECT_EQ(g_hud.m_money.m_account, c.account);
    // The account is mirrored in a console variable after the limits are applied. A float holds
    // whole numbers of this size exactly, so plain equality is fine.
    EXPECT_EQ(engine.cvars.Float("dkcl_currentmoney"), static_cast<float>(c.account));
    EXPECT_NE(g_hud.m_money.m_iFlags & kHudDraw, 0);
    size_t mark = DrawMoney(6.0);  // the change line is gone: only the account
    EXPECT_EQ(SpriteAt(mark, kDollar), Strings{std::to_string(c.dollarX) + ", 408"});
    EXPECT_EQ(Digits(mark), (std::vector<DrawnRun>{Run(c.digitsX, 408, c.digits, 100, 62, 0)}));
  }
}

TEST_F(HudCountersTest, AGainShowsAGreenLineThatFadesOverFiveSeconds) {
  Money(1000);
  // One frame longer than the five seconds ends the change line of the first message, so the next
  // message shows its own difference of 300 and nothing left over.
  DrawMoney(6.0);
  Money(1300);
  // Right after: full green line above, the account green at full brightness.
  size_t mark = DrawMoney(0.0);
  // The line stands 36 above the account, at 408 - 36 = 372, and starts at the same x as the
  // dollar. The amount carries no sign of its own; the plus sprite gives it.
  EXPECT_EQ(SpriteAt(mark, kPlus), Strings{"514, 372"});
  EXPECT_EQ(SpriteColors(mark), (Strings{"0, 160, 0"}));
  EXPECT_EQ(Digits(mark), (std::vector<DrawnRun>{Run(572, 372, "300", 0, 160, 0), Run(552, 408, "1300", 0, 160, 0)}));
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (Strings{"518, 378, 2, 2, 0, 160, 0, 255", "518, 414, 2, 2, 0, 160, 0, 255"}));

  // Half way: the line at alpha 127, the account on its way back to the HUD colour at brightness 177.
  mark = DrawMoney(2.5);
  EXPECT_EQ(SpriteColors(mark), (Strings{"0, 79, 0", "88, 111, 0"}));
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (Strings{"518, 378, 2, 2, 0, 79, 0, 127", "518, 414, 2, 2, 88, 111, 0, 177"}));

  // Over: no line, the HUD colour at brightness 100.
  mark = DrawMoney(2.6);
  EXPECT_EQ(SpriteAt(mark, kPlus), Strings{});
  EXPECT_EQ(SpriteColors(mark), Strings{"100, 62, 0"});
  EXPECT_EQ(g_hud.m_money.m_lastChange, 0);
}

TEST_F(HudCountersTest, ALossShowsARedMinusLine) {
  Money(1000);
  DrawMoney(6.0);
  Money(400);
  size_t mark = DrawMoney(0.0);
  EXPECT_EQ(SpriteAt(mark, kMinus), Strings{"514, 372"});
  EXPECT_EQ(SpriteAt(mark, kPlus), Strings{});
  EXPECT_EQ(SpriteColors(mark), (Strings{"255, 16, 16"}));
  // The change line is drawn before the account, so its digits are the first run. The loss of 600
  // is shown as a positive number beside the minus sprite.
  EXPECT_EQ(Digits(mark)[0], Run(572, 372, "600", 255, 16, 16));
}

TEST_F(HudCountersTest, BlinkAcctBlinksRedInTheSecondHalfOfEachSecond) {
  Money(500);
  DrawMoney(6.0);
  engine.messages.Send("BlinkAcct", CMessageBuilder().Byte(2));
  Strings colours;
  // The blink time reaches 0.3, 0.6, 0.9 and 1.2. The frame that crosses one second is still red,
  // and the next blink starts from zero instead of keeping the extra 0.2. The at(0) throws if a
  // frame drew no sprite.
  for (int frame = 0; frame < 9; ++frame) colours.push_back(SpriteColors(DrawMoney(0.3)).at(0));
  const std::string hud = "100, 62, 0", red = "100, 6, 6";
  EXPECT_EQ(colours, (Strings{hud, red, red, red, hud, red, red, red, hud}));
  // The ninth frame would have the HUD colour in a third blink too, so this count is what proves
  // that blinking stopped after two.
  EXPECT_EQ(g_hud.m_money.m_blinkCount, 0);
}

// Each row departs from the shown state in one condition. Flag 4 and a missing suit hide both
// counters, 0x20 hides money and 0x10 the timer. Observer mode 4 hides both, while mode 3 leaves
// them up.
TEST_F(HudCountersTest, MoneyAndTimerHideForTheirHideFlagsWithoutSuitAndInFreeLook) {
  Money(500);
  engine.messages.Send("RoundTime", CMessageBuilder().Short(90));
  struct Case {
    const char* what;
    int hidden;
    bool suit;
    int mode;
    bool money;
    bool timer;
  };
  const Case cases[] = {
      {"shown", 0, true, 0, true, true},
      {"hide flag 4", 4, true, 0, false, false},
      {"hide flag 0x20", 0x20, true, 0, false, true},
      {"hide flag 0x10", 0x10, true, 0, true, false},
      {"no suit", 0, false, 0, false, false},
      {"observer mode 4", 0, true, 4, false, false},
      {"observer mode 3", 0, true, 3, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_client.hiddenParts = c.hidden;
    g_hud.m_weaponBits = c.suit ? static_cast<int>(kSuit) : 0;
    SpectatorState.mode = c.mode;
    size_t mark = engine.log.Mark();
    g_hud.m_money.Draw(10.0f);
    EXPECT_EQ(SpriteAt(mark, kDollar).size(), c.money ? 1u : 0u);
    mark = engine.log.Mark();
    g_hud.m_timer.Draw(10.0f);
    EXPECT_EQ(SpriteAt(mark, kWatch).size(), c.timer ? 1u : 0u);
  }
}

TEST_F(HudCountersTest, TheTimerShowsMinutesAndTwoPlacesOfSeconds) {
  EXPECT_EQ(g_hud.m_timer.m_iFlags & kHudDraw, 0);
  struct Case {
    int roundTime;
    float now;
    int minutesX;
    const char* minutes;
    const char* seconds;
  };
  // x = (640 - 24 - 80 - 10) / 2 = 263; minutes after the stopwatch, one place further right below ten.
  const Case cases[] = {
      {125, 10.0f, 307, "2", "05"},
      {754, 10.0f, 287, "12", "34"},
      {60, 10.5f, 307, "0", "59"},
      {30, 50.0f, 307, "0", "00"},  // over: never negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roundTime);
    // The end of the round is counted from the clock at the time of the message, so the clock goes
    // back to 10 before sending and moves to the case's time afterwards.
    g_client.time = 10.0f;
    engine.messages.Send("RoundTime", CMessageBuilder().Short(c.roundTime));
    EXPECT_NE(g_hud.m_timer.m_iFlags & kHudDraw, 0);
    g_client.time = c.now;
    size_t mark = engine.log.Mark();
    g_hud.m_timer.Draw(c.now);
    EXPECT_EQ(SpriteAt(mark, kWatch), Strings{"263, 444"});
    std::vector<DrawnRun> runs = Digits(mark);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, c.minutesX);
    EXPECT_EQ(runs[0].text, c.minutes);
    // The seconds start at 263 + 24 + 40 + 10 = 337, after the stopwatch, two minute places and
    // the gap for the colon. Their colour is compared with that of the minutes, not with a fixed
    // one, because the 0:00 row lies in the blinking range.
    EXPECT_EQ(runs[1], Run(337, 444, c.seconds, runs[0].r, runs[0].g, runs[0].b));
    EXPECT_EQ(engine.log.Args("fillRect", mark)[0].substr(0, 8), "332, 450");
    EXPECT_EQ(engine.log.Args("fillRect", mark)[1].substr(0, 8), "332, 462");
    EXPECT_EQ(g_hud.m_timer.m_endX, 377);
  }
  engine.messages.Send("ShowTimer");
  EXPECT_NE(g_hud.m_timer.m_iFlags & kHudDraw, 0);
}

TEST_F(HudCountersTest, TheLastTwentySecondsBlinkWithAHalfPeriodFromTheSecondsLeft) {
  struct Case {
    int left;
    float below;  // accumulated frame time that keeps the phase
    float above;  // and one that flips it
  };
  // seconds / 40 + 0.1: 0.475 at 0:15, 0.125 at 0:01, 0.6 at 0:20.
  for (const Case c : {Case{15, 0.47f, 0.48f}, Case{1, 0.12f, 0.13f}, Case{20, 0.59f, 0.61f}}) {
    SCOPED_TRACE(c.left);
    g_client.time = 10.0f;
    engine.messages.Send("RoundTime", CMessageBuilder().Short(c.left));
    // Phase and timer carry over from one Draw to the next, so both are cleared to start each case
    // in the HUD colour with a full half period ahead.
    g_hud.m_timer.m_blinkPhase = 0;
    g_hud.m_timer.m_blinkTimer = 0.0f;
    g_client.frameTime = c.below;
    size_t mark = engine.log.Mark();
    g_hud.m_timer.Draw(10.0f);
    EXPECT_EQ(SpriteColors(mark), Strings{"100, 62, 0"});
    // Frame times are summed, so only the difference is passed: 0.47 + 0.01 = 0.48 crosses the
    // 0.475 that belongs to fifteen seconds.
    g_client.frameTime = c.above - c.below;
    mark = engine.log.Mark();
    g_hud.m_timer.Draw(10.0f);
    EXPECT_EQ(SpriteColors(mark), Strings{"100, 6, 6"}) << "the red half";
  }
  // Above twenty seconds nothing blinks.
  engine.messages.Send("RoundTime", CMessageBuilder().Short(21));
  g_hud.m_timer.m_blinkPhase = 0;
  // Five seconds is far beyond any half period of the blinking range, so a timer that blinked at
  // twenty-one seconds would turn red here.
  g_client.frameTime = 5.0;
  size_t mark = engine.log.Mark();
  g_hud.m_timer.Draw(10.0f);
  EXPECT_EQ(SpriteColors(mark), Strings{"100, 62, 0"});
}

// Runs the timer with a sprite list that has no stopwatch, to show that a missing sprite costs its
// picture and its width but not the digits.
class HudTimerWithoutStopwatch : public HudCountersTest {
 protected:
  void SetUp() override {
    stopwatch = false;
    HudCountersTest::SetUp();
  }
};

TEST_F(HudTimerWithoutStopwatch, TheMissingSpriteIsReportedAndTheDigitsStillDraw) {
  EXPECT_EQ(g_hud.m_timer.m_stopwatch, -1);
  // No mark is used: the report is printed while SetUp starts the HUD, before the test body could
  // take one.
  Strings lines = engine.log.Args("conPrintf");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\"GetSpriteIndex: stopwatch sprite not found\n\""), lines.end());
  engine.messages.Send("RoundTime", CMessageBuilder().Short(125));
  size_t mark = engine.log.Mark();
  g_hud.m_timer.Draw(10.0f);
  // 125 seconds is 2:05, so one minute digit and two second digits are drawn.
  EXPECT_EQ(engine.log.Count("drawSpriteAdditive", mark), 3) << "the digits only";
  EXPECT_EQ(Digits(mark)[0].x, 295) << "(640 - 80 - 10) / 2, then one digit in for a single minute";
}

// The last argument switches the frame on, so the second box adds no lines. The four lines are
// shifted so that every corner pixel is drawn once: the top line takes the upper right corner, the
// left line the upper left, the right line the lower right and the bottom line the lower left.
TEST_F(HudCountersTest, DrawFramedBoxFillsAndFramesInOnePixelLines) {
  size_t mark = engine.log.Mark();
  DrawFramedBox(10, 20, 100, 30, 1, 2, 3, 153, true);
  DrawFramedBox(0, 0, 5, 5, 4, 5, 6, 7, false);
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark),
            (Strings{"10, 20, 100, 30, 1, 2, 3, 153", "0, 0, 5, 5, 4, 5, 6, 7"}));
  EXPECT_EQ(engine.log.Args("fillRect", mark),
            (Strings{"11, 20, 99, 1, 255, 140, 0, 255", "10, 20, 1, 29, 255, 140, 0, 255",
                     "109, 21, 1, 29, 255, 140, 0, 255", "10, 49, 99, 1, 255, 140, 0, 255"}));
}

// Four seconds from the clock at 10 end at 14. At 12 the bar is half full: the inside is 320 - 4 =
// 316 wide, so the fill is 158. The first four rectangles are the frame and the fifth is the fill.
TEST_F(HudCountersTest, ATimedBarFillsAndHidesOnTheFirstDrawingAfterItsTime) {
  CHudProgressBar& bar = g_hud.m_progressBar;
  engine.messages.Send("BarTime", CMessageBuilder().Short(4));
  EXPECT_NE(bar.m_iFlags & kHudDraw, 0);
  size_t mark = engine.log.Mark();
  bar.Draw(12.0f);
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark), Strings{"160, 320, 320, 10, 0, 0, 0, 153"});
  Strings rects = engine.log.Args("fillRect", mark);
  ASSERT_EQ(rects.size(), 5u);
  EXPECT_EQ(rects[4], "162, 322, 158, 6, 255, 140, 0, 255");
  // Exactly at the end the fraction is 1 and the bar is still drawn; only a later time hides it,
  // and that Draw paints nothing.
  bar.Draw(14.0f);
  EXPECT_NE(bar.m_iFlags & kHudDraw, 0) << "full, still up";
  mark = engine.log.Mark();
  bar.Draw(14.01f);
  EXPECT_EQ(bar.m_iFlags & kHudDraw, 0);
  EXPECT_EQ(engine.log.Count("fillRectBlend", mark), 0) << "never drawn past its frame";
}

// The percentage moves the start back in time. At 50 percent of 10 seconds, 5 count as already
// done, so a bar arriving at 20 ends at 25. Percentages outside 0 to 100 are limited: 150 ends at
// 20 and -20 runs the full time to 30.
TEST_F(HudCountersTest, BarTime2StartsAtItsPercentageAndFillsTheRest) {
  struct Case {
    int percent;
    float fractionNow;  // arriving at 20 with 10 seconds
    float hiddenAfter;
  };
  for (const Case c : {Case{50, 0.5f, 25.0f}, Case{0, 0.0f, 30.0f}, Case{150, 1.0f, 20.0f}, Case{-20, 0.0f, 30.0f}}) {
    SCOPED_TRACE(c.percent);
    CHudProgressBar& bar = g_hud.m_progressBar;
    g_client.time = 20.0f;
    engine.messages.Send("BarTime2", CMessageBuilder().Short(10).Short(c.percent));
    size_t mark = engine.log.Mark();
    bar.Draw(20.0f);
    EXPECT_NE(bar.m_iFlags & kHudDraw, 0) << "a part-done bar does not hide at once";
    EXPECT_FLOAT_EQ(bar.m_fraction, c.fractionNow);
    Strings rects = engine.log.Args("fillRect", mark);
    // The fill is sent even when its width is 0, so five rectangles are expected for an empty bar
    // as well.
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[4], "162, 322, " + std::to_string(static_cast<int>(316 * c.fractionNow)) + ", 6, 255, 140, 0, 255");
    bar.Draw(c.hiddenAfter + 0.05f);
    EXPECT_EQ(bar.m_iFlags & kHudDraw, 0);
  }
}

// The first byte selects the action: 1 opens the bar, 0 updates percentage and caption, 2 closes
// it. A lower percentage does not move the bar back, so 30 after 50 leaves the fraction at 0.5.
TEST_F(HudCountersTest, BotProgressKeepsTheLargerPercentageWithItsCaption) {
  CHudProgressBar& bar = g_hud.m_progressBar;
  engine.messages.Send("BotProgress", CMessageBuilder().Byte(1));
  engine.messages.Send("BotProgress", CMessageBuilder().Byte(0).Byte(50).String("#Bot_Job"));
  engine.messages.Send("BotProgress", CMessageBuilder().Byte(0).Byte(30).String("#Bot_Job"));
  EXPECT_FLOAT_EQ(bar.m_fraction, 0.5f);
  EXPECT_STREQ(bar.m_caption, "#Bot_Job");
  size_t mark = engine.log.Mark();
  // The clock is far past any bar time, yet the bar stays up, because its fraction comes from the
  // messages and not from time.
  bar.Draw(100.0f);
  EXPECT_EQ(CDrawnText::Texts(capture.Runs(engine, mark)), Strings{"Graph analysis"});
  EXPECT_EQ(capture.Runs(engine, mark)[0], Run(160, 240, "Graph analysis", 255, 160, 0));
  EXPECT_EQ(engine.log.Args("fillRectBlend", mark), Strings{"160, 252, 320, 16, 0, 0, 0, 153"});
  EXPECT_EQ(engine.log.Args("fillRect", mark).back(), "162, 254, 158, 12, 255, 140, 0, 255");

  engine.messages.Send("BotProgress", CMessageBuilder().Byte(0).Byte(70).String(std::string(300, 'c')));
  // The stored caption is cut to 255 characters.
  EXPECT_EQ(std::string(bar.m_caption), std::string(255, 'c'));
  // This compares addresses, not text: without a token to translate, the drawn text points at the
  // stored caption itself.
  EXPECT_EQ(bar.m_drawnText, bar.m_caption) << "a plain caption is drawn as it came";

  engine.messages.Send("BotProgress", CMessageBuilder().Byte(2));
  EXPECT_EQ(bar.m_iFlags & kHudDraw, 0);
  // Closing drops the pointer along with the caption, so a later bar cannot draw an old text.
  EXPECT_EQ(bar.m_drawnText, nullptr);
  EXPECT_STREQ(bar.m_caption, "");

  // A percentage cut off reads 255: above 1, the bar hides on its next drawing.
  engine.messages.Send("BotProgress", CMessageBuilder().Byte(0));
  bar.Draw(100.0f);
  EXPECT_EQ(bar.m_iFlags & kHudDraw, 0);
  EXPECT_EQ(bar.m_fraction, 0.0f);
}

}  // namespace
