// Title messages: slot rules, the three effects' colours, line placement, the game title and caller records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hud/hud.h"
#include "hud/hud_random.h"
#include "hud/title_messages.h"
#include "tests/unit_fixture.h"

namespace {

// Drives the HUD's title element through the scripted engine. A test registers titles with Title,
// sends a user message, then moves the HUD clock and draws, and compares either the occupied slots
// or the logged draw calls. A message starts at the clock's value when it is sent, so m_time has
// to be right before the send as well as at the draw. Expected colours are written as the integer
// arithmetic that gives them, so a rounding difference fails a test. The element lives in the
// global g_hud, so the fixture empties it around each test.
struct Rgb {
  int r, g, b;
};

class TitleMessages : public CUnitTest {
 protected:
  // The dictionary, sprite list and charset variables are in place before StartHud, so whatever
  // start-up reads finds them. The clock is set last: a title sent without moving it starts at 10
  // s, and the draw times in the tests are offsets from that.
  void SetUp() override {
    CUnitTest::SetUp();
    engine.gameDirectory = "corvel";
    engine.files.Add("resource/corvel_english.txt",
                     "lang { Language English Tokens {\nDict \"from the dictionary\"\n} }");
    engine.files.Add("sprites/hud.txt",
                     "2\n"
                     "title_tharn 640 640title 0 0 64 32\n"
                     "title_wisk 640 640title 64 0 32 32\n");
    engine.cvars.Set("con_charset", "");
    engine.cvars.Set("cl_charset", "");
    StartHud();
    g_hud.m_message.Reset();
    g_hud.m_time = 10.0f;
  }
  // Slots can hold pointers to engine records or to a test's own locals, so they are emptied
  // before the next test starts.
  void TearDown() override { g_hud.m_message.Reset(); }

  // A scripted engine title with every field set.
  HudTitleMessage& Title(const std::string& name, const std::string& text, int effect, float x, float y, float fadeIn,
                         float fadeOut, float hold, float fx, Rgb c1 = {200, 100, 0}, Rgb c2 = {0, 0, 200}) {
    // The reference is to the engine's own record, so a test can compare its address with a slot
    // or change a field after registering it.
    HudTitleMessage& t = engine.hud.AddTitle(name, text, effect);
    t.x = x;
    t.y = y;
    t.fadeIn = fadeIn;
    t.fadeOut = fadeOut;
    t.holdTime = hold;
    t.fxTime = fx;
    // Each channel is narrowed to a byte, so callers must stay within 0 to 255. Alpha is fixed at
    // 255.
    const uint8_t a[4] = {static_cast<uint8_t>(c1.r), static_cast<uint8_t>(c1.g), static_cast<uint8_t>(c1.b), 255};
    const uint8_t b[4] = {static_cast<uint8_t>(c2.r), static_cast<uint8_t>(c2.g), static_cast<uint8_t>(c2.b), 255};
    std::memcpy(t.color1, a, 4);
    std::memcpy(t.color2, b, 4);
    return t;
  }
  void HudText(const std::string& text) {
    EXPECT_EQ(engine.messages.Send("HudText", CMessageBuilder().String(text)), 1);
  }
  // Empty slots are skipped and slot order is kept, so an index into the result equals the slot
  // number only while no lower slot is empty.
  std::vector<HudTitleMessage*> Shown() const {
    std::vector<HudTitleMessage*> shown;
    for (HudTitleMessage* m : g_hud.m_message.m_messages)
      if (m) shown.push_back(m);
    return shown;
  }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> texts;
    for (HudTitleMessage* m : Shown()) texts.push_back(m->text);
    return texts;
  }
  // The characters one draw of the element puts on screen: "x, y, character, r, g, b".
  std::vector<std::string> DrawAt(float time) {
    g_hud.m_time = time;
    // The mark limits the result to calls logged by this one draw, so earlier frames do not have
    // to be cleared.
    size_t mark = engine.log.Mark();
    EXPECT_EQ(g_hud.m_message.Draw(time), 1);
    return engine.log.Args("drawCharacter", mark);
  }
  // Must match the log's text exactly, since the results are compared as strings: 'A' at 312, 240
  // in black is "312, 240, 65, 0, 0, 0". The cast keeps bytes above 127 from printing as negative
  // numbers.
  static std::string Char(int x, int y, char c, Rgb rgb) {
    return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(static_cast<unsigned char>(c)) + ", " +
           std::to_string(rgb.r) + ", " + std::to_string(rgb.g) + ", " + std::to_string(rgb.b);
  }
};

using Chars = std::vector<std::string>;

// Sent at 10 s with one second per character, A starts at 11 s and B at 12 s. The draws step
// through the time before the first character, A's flash, the fade-out from 13 s and the removal
// after 14 s.
TEST_F(TitleMessages, ScanOutShowsEachCharacterInTurnFlashesAndFadesOut) {
  // Two characters, one second apart; a flash of two seconds; held one second, faded over one.
  Title("Scan", "AB", 2, -1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 2.0f);
  HudText("Scan");
  ASSERT_EQ(Shown().size(), 1u);
  // Centred: (640 - 16) / 2; 0.5 x 480.
  EXPECT_EQ(DrawAt(10.5f), (Chars{Char(312, 240, 'A', {0, 0, 0}), Char(320, 240, 'B', {0, 0, 0})}))
      << "no character has started yet: both black";
  // A started 0.5 s ago: blend int(255 - (0.5 / 2 x 255 + 0.5)) = 190 towards colour 2.
  EXPECT_EQ(DrawAt(11.5f), (Chars{Char(312, 240, 'A', {(65 * 200) >> 8, (65 * 100) >> 8, (190 * 200) >> 8}),
                                  Char(320, 240, 'B', {0, 0, 0})}));
  // Fade-out from 2 x 1 + 1 = 3 s: blend int(0.5 x 255) = 127 towards black.
  const Rgb faded{(128 * 200) >> 8, (128 * 100) >> 8, 0};
  // Both characters are past their flash and share one fade, so they have the same colour: 128 x
  // 200 >> 8 = 100 and 128 x 100 >> 8 = 50.
  EXPECT_EQ(DrawAt(13.5f), (Chars{Char(312, 240, 'A', faded), Char(320, 240, 'B', faded)}));
  EXPECT_EQ(DrawAt(14.0f).size(), 2u) << "still shown at start + 2 + 1 + 1";
  EXPECT_NE(g_hud.m_message.m_iFlags & kHudDraw, 0);
  // The draw that finds the title past its end also does the clean-up: it empties the slot and, as
  // no other slot is in use, clears the draw flag.
  EXPECT_TRUE(DrawAt(14.25f).empty());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(g_hud.m_message.m_iFlags & kHudDraw, 0) << "nothing drawn: the element stops drawing";
}

TEST_F(TitleMessages, FadeAndFlickerEffects) {
  // Sent at 10 s, this fades in until 12 s, holds until 13 s and fades out until 15 s.
  Title("Fade", "A", 0, 0.0f, 0.0f, 2.0f, 2.0f, 1.0f, 0.0f);
  HudText("Fade");
  EXPECT_EQ(DrawAt(11.0f), Chars{Char(0, 0, 'A', {(128 * 200) >> 8, (128 * 100) >> 8, 0})}) << "blend 127 fading in";
  // Full strength is a weight of 255, and the shift divides by 256, so 200 and 100 come out as 199
  // and 99.
  EXPECT_EQ(DrawAt(12.5f), Chars{Char(0, 0, 'A', {(255 * 200) >> 8, (255 * 100) >> 8, 0})}) << "held";
  EXPECT_EQ(DrawAt(14.0f), Chars{Char(0, 0, 'A', {(128 * 200) >> 8, (128 * 100) >> 8, 0})}) << "blend 127 fading out";
  EXPECT_EQ(DrawAt(15.0f).size(), 1u) << "the end is start + fade-in, then hold and fade-out";
  EXPECT_TRUE(DrawAt(15.01f).empty());

  // The flicker draws each character in colour 2 first when the generator's draw modulo 100 is below 10.
  Title("Flicker", "A", 1, 0.5f, 0.5f, 1.0f, 1.0f, 5.0f, 0.0f, {200, 100, 0}, {0, 0, 200});
  // The clock moves before the send so that the title starts at 20 s. At 22 s it is past its
  // fade-in and held until 26 s, which leaves the random draw as the one thing that differs
  // between the two checks.
  g_hud.m_time = 20.0f;
  HudText("Flicker");
  const std::string steady = Char(320, 240, 'A', {(255 * 200) >> 8, (255 * 100) >> 8, 0});
  HudRandomSeed(0);  // first draw (0 x 1103515245 + 12345) >> 16 = 0
  // A flicker adds a call instead of changing the colour: the same cell is drawn in colour 2 and
  // then again in the steady colour, in that order.
  EXPECT_EQ(DrawAt(22.0f), (Chars{Char(320, 240, 'A', {0, 0, 200}), steady}));
  HudRandomSeed(1);  // first draw 16838: 38, no flicker
  EXPECT_EQ(DrawAt(22.0f), Chars{steady});
}

TEST_F(TitleMessages, ScanOutWithoutFadeOutKeepsColourOneUntilItsEnd) {
  // One character at one second plus one second of hold puts the fade time at 12 s, and a fade-out
  // of 0 puts the end there too. The draws lie just before, on and just after that moment, where
  // no fraction of a fade exists.
  Title("Hard", "A", 2, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.5f);
  HudText("Hard");
  const std::string full = Char(0, 0, 'A', {(255 * 200) >> 8, (255 * 100) >> 8, 0});
  EXPECT_EQ(DrawAt(11.9f), Chars{full}) << "past the flash, before the fade time";
  EXPECT_EQ(DrawAt(12.0f), Chars{full}) << "the end time itself";
  EXPECT_TRUE(DrawAt(12.01f).empty()) << "removed at once";
}

// Free texts share one place on the screen, so a different free text replaces the one before it.
// Titles with their own positions can stand side by side and are compared by distance.
TEST_F(TitleMessages, SlotRules) {
  HudText("Hello");
  HudText("Hello");
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Hello"}) << "the same free text is shown once";
  EXPECT_STREQ(Shown()[0]->name, "Custom");
  EXPECT_EQ(Shown()[0]->effect, 2);
  EXPECT_EQ(Shown()[0]->color1[0], 100);
  EXPECT_EQ(Shown()[0]->color2[1], 110);
  EXPECT_FLOAT_EQ(Shown()[0]->y, 0.7f);
  EXPECT_FLOAT_EQ(Shown()[0]->holdTime, 5.0f);

  HudText("#Nowhere");
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Nowhere"})
      << "an unknown key is shown without its #, in the place of the text before";
  HudText("#Dict");
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"from the dictionary"});

  g_hud.m_message.Reset();
  // Near2 is 0.00005 from Near1 and replaces it. Far is 0.00015 from Near2, over the limit, so
  // both stay.
  Title("Near1", "one", 0, 0.1f, 0.2f, 1, 1, 1, 0);
  Title("Near2", "two", 0, 0.10005f, 0.2f, 1, 1, 1, 0);
  Title("Far", "three", 0, 0.1002f, 0.2f, 1, 1, 1, 0);
  HudText("Near1");
  HudText("Near2");
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"two"}) << "within 0.0001 the new message replaces the old";
  // Near2 went into slot 1 while Near1 still held slot 0, which was then emptied. Far takes the
  // first free slot, so it is listed ahead of the older message.
  HudText("Far");
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"three", "two"})) << "the slot the replaced message left";

  HudText("");
  Title("Empty", "", 0, 0.5f, 0.5f, 1, 1, 1, 0);
  HudText("Empty");
  EXPECT_EQ(Shown().size(), 2u) << "no text shows nothing";
}

TEST_F(TitleMessages, ANamedTitleSentAgainMovesItsStartAndTheNextDrawMendsTheTime) {
  HudTitleMessage& rep = Title("Rep", "rep", 0, 0.3f, 0.3f, 1, 1, 5, 0);
  HudText("Rep");
  ASSERT_EQ(Shown(), std::vector<HudTitleMessage*>{&rep}) << "the engine's own record is shown";
  g_hud.m_time = 11.0f;
  HudText("Rep");
  ASSERT_EQ(Shown().size(), 1u);
  // The resend reuses slot 0 but leaves its start later than the clock, which is still at 11.
  EXPECT_FLOAT_EQ(g_hud.m_message.m_startTimes[0], 11.25f);
  // The repaired start is 10.95, back in the past, so the title counts as running again.
  DrawAt(11.0f);
  // Start later than now: now + last draw (11, the arrival) - start + 0.2.
  EXPECT_FLOAT_EQ(g_hud.m_message.m_startTimes[0], 11.0f + 11.0f - 11.25f + 0.2f);
}

TEST_F(TitleMessages, SixteenSlotsAndTheSeventeenthIsDropped) {
  // Texts differ and the y steps of 0.05 are far above the 0.0001 replacement distance, so no
  // title displaces another and each needs its own slot.
  for (int i = 0; i < 17; ++i)
    Title(std::string("T").append(std::to_string(i)), std::string("text ").append(std::to_string(i)), 0, 0.0f,
          i * 0.05f, 1, 1, 5, 0);
  for (int i = 0; i < 17; ++i) HudText(std::string("T").append(std::to_string(i)));
  std::vector<std::string> texts = ShownTexts();
  ASSERT_EQ(texts.size(), 16u);
  // The last slot still holds T15's text, so T16 did not overwrite it.
  EXPECT_EQ(texts.back(), "text 15");
}

TEST_F(TitleMessages, RingRecordsAShownSlotHoldsAreNeverTakenAgain) {
  // Engine records named "Custom" are copied into the ring; 15 of them fill slots 0 to 14.
  for (int i = 0; i < 16; ++i)
    Title(std::string("C").append(std::to_string(i)), std::string("custom ").append(std::to_string(i)), 0, 0.0f,
          i * 0.05f, 1, 1, 5, 0)
        .name = "Custom";
  // The engine still finds these titles as C0 to C14; just the name field inside each record was
  // changed, and that field decides whether a record is copied.
  for (int i = 0; i < 15; ++i) HudText(std::string("C").append(std::to_string(i)));
  HudText("C0");  // a copy that is not shown: the same text is already there
  // The repeated C0 used up a ring record without showing it, so this copy has to find one that
  // none of the 15 shown slots holds.
  HudText("C15");
  std::vector<std::string> texts = ShownTexts();
  ASSERT_EQ(texts.size(), 16u);
  // A record taken while still shown would turn an earlier slot's text into "custom 15", so each
  // text is compared and not just the count.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texts[i], "custom " + std::to_string(i));
  for (HudTitleMessage* m : Shown()) EXPECT_NE(m, engine.hud.Title("C0"));
}

TEST_F(TitleMessages, AnEngineTitleWhoseTextIsAKeyIsShownExpanded) {
  HudTitleMessage& keyed = Title("Keyed", "#Dict", 0, 0.5f, 0.5f, 1, 1, 1, 0);
  // The # is not part of the title's name: the lookup still finds Keyed. Its text is a key as
  // well, so a second lookup gives the words shown.
  HudText("#Keyed");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0], &keyed);
  EXPECT_STREQ(Shown()[0]->text, "from the dictionary");
  EXPECT_STREQ(Shown()[0]->name, "Custom");
  // The expansion goes into a separate record. Writing it into the engine's title would lose the
  // key for later sends.
  EXPECT_STREQ(keyed.text, "#Dict");
}

TEST_F(TitleMessages, HintsAreGreenScanOutsHeldByTheirLength) {
  // The expected hold is the length divided by 25, with a minimum of 1: 50 gives 2, 40 gives 1.6,
  // and 10 gives 0.4, raised to 1. #Spec_Duck is an exception, held for 6 s although its 10
  // characters would give 1.
  struct Case {
    std::string text;
    bool withHint;
    float hold;
  } cases[] = {
      {std::string(50, 'h'), true, 2.0f}, {std::string(10, 'h'), true, 1.0f},  {std::string(40, 'h'), true, 1.6f},
      {"#Spec_Duck", true, 6.0f},         {std::string(75, 'h'), false, 3.0f},  // ends before its hint byte: 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CMessageBuilder message;
    message.String(c.text);
    // Without the byte the read runs past the message and yields 255, which is not zero, so the
    // text still counts as a hint.
    if (c.withHint) message.Byte(1);
    EXPECT_EQ(engine.messages.Send("HudTextPro", message), 1);
    // There is no reset between cases: each hint replaces the one before it, so one slot stays in
    // use.
    ASSERT_EQ(Shown().size(), 1u);
    const HudTitleMessage& m = *Shown()[0];
    EXPECT_FLOAT_EQ(m.holdTime, c.hold);
    EXPECT_EQ(m.effect, 2);
    EXPECT_EQ(std::vector<int>(m.color1, m.color1 + 4), (std::vector<int>{40, 255, 40, 200}));
    EXPECT_EQ(std::vector<int>(m.color2, m.color2 + 4), (std::vector<int>{0, 255, 0, 200}));
    EXPECT_FLOAT_EQ(m.fadeOut, 0.7f);
    EXPECT_FLOAT_EQ(m.fxTime, 0.07f);
  }
  engine.messages.Send("HudTextPro", CMessageBuilder().String("plain").Byte(0));
  EXPECT_FLOAT_EQ(Shown()[0]->holdTime, 5.0f) << "hint 0 keeps the free text's defaults";

  g_hud.m_message.Reset();
  EXPECT_EQ(
      engine.messages.Send("HudTextArgs", CMessageBuilder().String("with %s1").Byte(1).Byte(9).String("a").String("b")),
      1);
  EXPECT_EQ(ShownTexts(), std::vector<std::string>{"with %s1"}) << "the arguments are read and left out";
}

TEST_F(TitleMessages, LinePlacementAndClamps) {
  CHudMessage& m = g_hud.m_message;
  // The screen is 640 by 480. A position of -1 centres: (640 - 100) / 2 = 270, and for LineY (480
  // - 24) / 2 = 228.
  EXPECT_EQ(m.LineX(-1.0f, 100, 100), 270);
  // 0.75 x 640 - 150 = 330. Using this line's own width of 100 would give 380, and lines of one
  // message would not share a left edge.
  EXPECT_EQ(m.LineX(-0.25f, 100, 150), 330) << "from the right edge, by the widest line";
  EXPECT_EQ(m.LineX(0.9f, 100, 100), 540) << "pulled back inside the right edge";
  // A result left of the screen becomes 0; LineY does the same at the top.
  EXPECT_EQ(m.LineX(-2.0f, 10, 10), 0);
  EXPECT_EQ(m.LineY(-1.0f, 24), 228);
  EXPECT_EQ(m.LineY(-0.25f, 24), 336);
  EXPECT_EQ(m.LineY(0.99f, 24), 456);
  EXPECT_EQ(m.LineY(-3.0f, 24), 0);

  // The last line's width does not enter the widest: both lines start at 0.5 x 640 - 16.
  Title("Two", "AB\nCDE", 0, -0.5f, 0.0f, 0, 1, 5, 0);
  // The widest counted line is AB, 16 wide. If CDE's 24 were counted, both lines would start at
  // 296.
  HudText("Two");
  Chars drawn = DrawAt(11.0f);
  ASSERT_EQ(drawn.size(), 5u);
  const Rgb c{(255 * 200) >> 8, (255 * 100) >> 8, 0};
  EXPECT_EQ(drawn[0], Char(304, 0, 'A', c));
  EXPECT_EQ(drawn[2], Char(304, 12, 'C', c));

  // A line longer than 511 bytes: the byte after the 511th is skipped and the rest starts the next line. The
  // first line, wider than the screen, starts at its left edge and shows the 80 characters that fit.
  g_hud.m_message.Reset();
  Title("Long", std::string(511, 'a') + "bcc\nd", 0, 0.0f, 0.0f, 0, 1, 5, 0);
  HudText("Long");
  Chars expected;
  for (int i = 0; i < 80; ++i) expected.push_back(Char(8 * i, 0, 'a', c));
  // The b is the skipped byte. The forced break has already begun the second line, so the d after
  // the newline falls on a third, which is not expected to be drawn.
  expected.push_back(Char(0, 12, 'c', c));
  expected.push_back(Char(8, 12, 'c', c));
  EXPECT_EQ(DrawAt(11.0f), expected);
  // Pulling the line back inside the right edge would give 640 - 700 = -60, and centring gives
  // -30, so the left edge has to win over both.
  EXPECT_EQ(m.LineX(0.5f, 700, 700), 0) << "wider than the screen";
  EXPECT_EQ(m.LineX(-1.0f, 700, 700), 0);
}

TEST_F(TitleMessages, TheGameTitleFadesInHoldsAndFadesOut) {
  Title("GAMETITLE", "", 0, -1.0f, -1.0f, 1.0f, 1.0f, 2.0f, 0.0f, {200, 100, 50});
  // The GAMETITLE record supplies the timing, colour and place; the message itself carries no
  // data. Sent at 10 s, it fades in until 11, holds until 13 and fades out until 14.
  EXPECT_EQ(engine.messages.Send("GameTitle"), 1);
  g_hud.m_message.VidInit();
  const std::string h1 = std::to_string(GetSpriteHandle(g_hud.m_message.m_titleSprite1));
  const std::string h2 = std::to_string(GetSpriteHandle(g_hud.m_message.m_titleSprite2));
  auto frame = [&](float time) {
    g_hud.m_time = time;
    size_t mark = engine.log.Mark();
    g_hud.m_message.Draw(time);
    // The setSprite calls are listed before the draws whatever order they were made in, so the
    // comparison does not check how the two kinds interleave.
    std::vector<std::string> calls = engine.log.Args("setSprite", mark);
    for (const std::string& d : engine.log.Args("drawSpriteAdditive", mark)) calls.push_back(d);
    return calls;
  };
  // Side by side, 64 + 32 wide, centred: x (640 - 96) / 2, y (480 - 32) / 2.
  EXPECT_EQ(frame(10.5f), (std::vector<std::string>{h1 + ", 100, 50, 25", h2 + ", 100, 50, 25",
                                                    "0, 272, 224, 0 64 0 32", "0, 336, 224, 64 96 0 32"}));
  EXPECT_EQ(frame(12.0f)[0], h1 + ", 200, 100, 50");
  EXPECT_EQ(frame(13.5f)[0], h1 + ", 100, 50, 25");
  EXPECT_TRUE(frame(14.01f).empty());
  // Ending the title puts its time back to 0 and, with no text slot in use, stops the element
  // drawing.
  EXPECT_EQ(g_hud.m_message.m_gameTitleTime, 0.0f);
  EXPECT_EQ(g_hud.m_message.m_iFlags & kHudDraw, 0);
}

TEST_F(TitleMessages, AddRecordShowsTheCallersRecordOrACopyOfACustomOne) {
  HudTitleMessage director{};
  director.effect = 0;
  director.name = "Director";
  director.text = "director text";
  director.holdTime = 5.0f;
  // The slot keeps the caller's pointer, so the record must outlive its display. This one is a
  // local, and TearDown clears the slots before anything draws again.
  g_hud.m_message.AddRecord(&director);
  g_hud.m_message.AddRecord(&director);
  EXPECT_EQ(Shown(), (std::vector<HudTitleMessage*>{&director, &director})) << "no duplicate checks";
  EXPECT_NE(g_hud.m_message.m_iFlags & kHudDraw, 0);

  std::string text = "owned by the caller";
  HudTitleMessage custom = director;
  custom.name = "Custom";
  custom.text = text.c_str();
  g_hud.m_message.AddRecord(&custom);
  // The string changes after the call. A copy that kept just the text pointer would no longer read
  // the old words, so the text itself must have been copied.
  text.assign("gone");
  ASSERT_EQ(Shown().size(), 3u);
  EXPECT_NE(Shown()[2], &custom);
  EXPECT_STREQ(Shown()[2]->text, "owned by the caller");
  EXPECT_FLOAT_EQ(g_hud.m_message.m_startTimes[2], 10.0f);
}

}  // namespace
