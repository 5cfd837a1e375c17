// The crosshair, the glyph hooks under every subset of the engine's glyph functions, the UI sound block and the game
// menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "extensions/crosshair_ext.h"
#include "extensions/game_menu_ext.h"
#include "extensions/motd.h"
#include "extensions/sound_block.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/ext_fixture.h"

namespace {

using Crosshair = CExtTest;

// The drawing as a list: "mode 4", "color 1 0 0 1", "rect l t r b".
std::vector<std::string> Drawing(const CCallLog& log, size_t from) {
  // Walks the call log from the mark in logged order. Mode and colour calls become entries at
  // once, while vertices are held back until their primitive ends, so a colour always stands
  // before the rectangles it applies to.
  std::vector<std::string> out;
  std::vector<std::string> vertices;
  // Turns the logged commas into spaces and rejoins the words with single ones, so "1, 0, 0, 1"
  // reads "1 0 0 1" and the expected lists need not follow the log's punctuation.
  auto plain = [](std::string args) {
    for (char& c : args)
      if (c == ',') c = ' ';
    std::istringstream in(args);
    std::string word, joined;
    while (in >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
  };
  for (size_t i = from; i < log.All().size(); ++i) {
    const CCall& call = log.All()[i];
    if (call.entry == "triangleApi.selectRenderMode") out.push_back("mode " + call.args);
    if (call.entry == "triangleApi.setColor") out.push_back("color " + plain(call.args));
    if (call.entry == "triangleApi.vertexFromFloats") vertices.push_back(plain(call.args));
    // A rectangle is reported for exactly four vertices. The first and third must be opposite
    // corners, here left top and right bottom; a quad begun at another corner would print
    // different numbers although it covers the same pixels.
    if (call.entry == "triangleApi.endPrimitive" && vertices.size() == 4) {
      std::istringstream a(vertices[0]), b(vertices[2]);
      float x1, y1, z, x2, y2;
      a >> x1 >> y1 >> z;
      b >> x2 >> y2;
      std::ostringstream rect;
      rect << "rect " << x1 << " " << y1 << " " << x2 << " " << y2;
      out.push_back(rect.str());
      vertices.clear();
    }
    // Drops what a primitive with another vertex count left behind, since otherwise its vertices
    // would be counted with the next quad.
    if (call.entry == "triangleApi.beginPrimitive") vertices.clear();
  }
  return out;
}

// Must print the same text as the rect entry in Drawing. Whole pixel positions come out alike from
// the int here and the float there; a fractional position would show up as a mismatch.
std::string Rect(int l, int t, int r, int b) {
  return "rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
}

// The outline ring as the crosshair's outline operation fills it.
std::vector<std::string> Ring(int l, int t, int r, int b, int w) {
  // Top and bottom strips span the corners, and the side strips fill just the height between them,
  // so no pixel is covered twice, which would show at half alpha. For the bar 312 240 317 241 and
  // width 1 the top strip is 311 239 318 240 and the left one 311 240 312 241. The order counts,
  // because lists are compared.
  return {Rect(l - w, t - w, r + w, t), Rect(l - w, b, r + w, b + w), Rect(l - w, t, l, b), Rect(r, t, r + w, b)};
}

// One row of the table. Thickness and outline are texts because they go in as cvars, so "nan" and
// "-3" can be tried; gap and length are in HUD units, while expected holds screen pixels. An empty
// expected list means that nothing may be drawn.
struct CrosshairCase {
  const char* name;
  const char* thickness;
  const char* outline;
  int vidWidth, vidHeight;
  float gap;
  int length;
  int translucent;
  std::vector<std::string> expected;
};

// Bars are listed left, right, top, bottom. With centre 320, gap 4 and length 5 the left bar runs
// from 320 - 4 - 5 + 1 = 312 to 317, and the right one from 324 to 329 when the width is odd.
std::vector<CrosshairCase> CrosshairCases() {
  // 640 x 480 on a 640 HUD: one pixel per unit, centre (320, 240); gap 4, length 5.
  std::vector<CrosshairCase> cases;
  // The half-alpha row counts towards the width, which makes it 2 and therefore even: the right
  // bar starts at 325 and the bottom one at 245, not at 324 and 244.
  cases.push_back({"1.5: one full row and one at half alpha",
                   "1.5",
                   "0",
                   640,
                   480,
                   4.0f,
                   5,
                   0,
                   {"mode 4", "color 1 0 0 1", Rect(312, 240, 317, 241), "color 1 0 0 0.5", Rect(312, 241, 317, 242),
                    "color 1 0 0 1", Rect(325, 240, 330, 241), "color 1 0 0 0.5", Rect(325, 241, 330, 242),
                    "color 1 0 0 1", Rect(320, 232, 321, 237), "color 1 0 0 0.5", Rect(321, 232, 322, 237),
                    "color 1 0 0 1", Rect(320, 245, 321, 250), "color 1 0 0 0.5", Rect(321, 245, 322, 250), "mode 0"}});
  // A fraction of 0.97 is taken as a whole row, so no 0.5 alpha entry appears. This row also sets
  // the translucent flag, which selects mode 5 in place of 4.
  cases.push_back({"1.97: two full rows, even width, the far bars start one pixel further",
                   "1.97",
                   "0",
                   640,
                   480,
                   4.0f,
                   5,
                   1,
                   {"mode 5", "color 1 0 0 1", Rect(312, 240, 317, 242), "color 1 0 0 1", Rect(325, 240, 330, 242),
                    "color 1 0 0 1", Rect(320, 232, 322, 237), "color 1 0 0 1", Rect(320, 245, 322, 250), "mode 0"}});
  // The fraction 0.03 is too small to give a partial row, and the width stays 1, so the far bars
  // keep their odd-width start of 324 and 244.
  cases.push_back({"1.03: one row",
                   "1.03",
                   "0",
                   640,
                   480,
                   4.0f,
                   5,
                   0,
                   {"mode 4", "color 1 0 0 1", Rect(312, 240, 317, 241), "color 1 0 0 1", Rect(324, 240, 329, 241),
                    "color 1 0 0 1", Rect(320, 232, 321, 237), "color 1 0 0 1", Rect(320, 244, 321, 249), "mode 0"}});
  // An even width of 4 puts one row before the centre row and two after it: 239 to 243 across, and
  // likewise 319 to 323 for the upright bars.
  cases.push_back({"4: even width around the two middle rows",
                   "4",
                   "0",
                   640,
                   480,
                   4.0f,
                   5,
                   0,
                   {"mode 4", "color 1 0 0 1", Rect(312, 239, 317, 243), "color 1 0 0 1", Rect(325, 239, 330, 243),
                    "color 1 0 0 1", Rect(319, 232, 323, 237), "color 1 0 0 1", Rect(319, 245, 323, 250), "mode 0"}});
  // 1280 video pixels over 640 HUD units give a scale of 2: 2.3 * 2 = 4.6 rounds to 5 and 3 * 2 =
  // 6. Around the centre (640, 480) the left bar runs from 640 - 5 - 6 + 1 = 630 to 636.
  cases.push_back({"double video size: gap 2.3 gives 5 pixels, length 3 gives 6",
                   "1",
                   "0",
                   1280,
                   960,
                   2.3f,
                   3,
                   0,
                   {"mode 4", "color 1 0 0 1", Rect(630, 480, 636, 481), "color 1 0 0 1", Rect(645, 480, 651, 481),
                    "color 1 0 0 1", Rect(640, 470, 641, 476), "color 1 0 0 1", Rect(640, 485, 641, 491), "mode 0"}});
  // Outline 1.5: a full black ring of 1 and a half-alpha ring of 1 outside it, per bar, before the bars.
  const int bars[4][4] = {{312, 240, 317, 241}, {324, 240, 329, 241}, {320, 232, 321, 237}, {320, 244, 321, 249}};
  // All four bars get their outlines before the first bar is drawn, so no outline can cover a
  // neighbouring bar.
  std::vector<std::string> outlined = {"mode 4"};
  for (const auto& b : bars) {
    outlined.push_back("color 0 0 0 1");
    for (const std::string& r : Ring(b[0], b[1], b[2], b[3], 1)) outlined.push_back(r);
    outlined.push_back("color 0 0 0 0.5");
    // The half-alpha ring is built around the bar grown by 1 on each side, which is the outer edge
    // of the full ring. For the first bar that is 311 239 318 242, so the two rings touch without
    // overlapping.
    for (const std::string& r : Ring(b[0] - 1, b[1] - 1, b[2] + 1, b[3] + 1, 1)) outlined.push_back(r);
  }
  // The render mode is selected a second time between the outlines and the bars, and the log shows
  // it even though the mode is the same.
  outlined.push_back("mode 4");
  for (const auto& b : bars) {
    outlined.push_back("color 1 0 0 1");
    outlined.push_back(Rect(b[0], b[1], b[2], b[3]));
  }
  outlined.push_back("mode 0");
  cases.push_back({"outline 1.5", "1", "1.5", 640, 480, 4.0f, 5, 0, outlined});
  // Outline 2.97 counts as 3 whole pixels and no partial ring.
  std::vector<std::string> whole = {"mode 4"};
  for (const auto& b : bars) {
    whole.push_back("color 0 0 0 1");
    for (const std::string& r : Ring(b[0], b[1], b[2], b[3], 3)) whole.push_back(r);
  }
  whole.push_back("mode 4");
  for (const auto& b : bars) {
    whole.push_back("color 1 0 0 1");
    whole.push_back(Rect(b[0], b[1], b[2], b[3]));
  }
  whole.push_back("mode 0");
  cases.push_back({"outline 2.97", "1", "2.97", 640, 480, 4.0f, 5, 0, whole});
  // NaN thickness is the low bound 0.5: no full row, only the half-alpha one; a NaN gap is 0.
  cases.push_back({"NaN thickness and gap",
                   "nan",
                   "-3",
                   640,
                   480,
                   NAN,
                   5,
                   0,
                   {"mode 4", "color 1 0 0 1", "color 1 0 0 0.5", Rect(316, 240, 321, 241), "color 1 0 0 1",
                    "color 1 0 0 0.5", Rect(320, 240, 325, 241), "color 1 0 0 1", "color 1 0 0 0.5",
                    Rect(320, 236, 321, 241), "color 1 0 0 1", "color 1 0 0 0.5", Rect(320, 240, 321, 245), "mode 0"}});
  // Without a video width there is no pixel scale. The empty list also demands that no render mode
  // is selected, not merely that no rectangle appears.
  cases.push_back({"no video size draws nothing", "1", "0", 0, 480, 4.0f, 5, 0, {}});
  return cases;
}

TEST_F(Crosshair, RectanglesColoursAndModesForATableOfThicknessesAndOutlines) {
  for (const CrosshairCase& c : CrosshairCases()) {
    SCOPED_TRACE(c.name);
    // gtest calls SetUp once for the whole test, so the loop calls it again for each row of the
    // table.
    SetUp();
    Start(/*mobile=*/true);
    engine.cvars.Set("orza_crosshair_thickness", c.thickness);
    engine.cvars.Set("orza_crosshair_outline", c.outline);
    g_client.vidWidth = c.vidWidth;
    g_client.vidHeight = c.vidHeight;
    // The HUD width is what the video width is divided by to get pixels per unit.
    g_client.screenInfo.width = 640;
    // An arbitrary texture number; the bindTexture check below looks for it to prove that the bars
    // use the white texture.
    g_hud.m_whiteTexture = 77;
    size_t mark = engine.log.Mark();
    // The 0..255 colour is logged as 0..1, so 255, 0, 0, 255 becomes "1 0 0 1". Red tells the bars
    // from the black outline.
    CrosshairExt_Draw(c.length, c.gap, 255, 0, 0, 255, c.translucent);
    EXPECT_EQ(Drawing(engine.log, mark), c.expected);
    // A row that draws nothing makes none of these state calls. The others must make each of them
    // once per crosshair, not once per bar, hence the lists of one.
    if (!c.expected.empty()) {
      EXPECT_EQ(engine.log.Args("triangleApi.setBrightness", mark), std::vector<std::string>{"1"});
      EXPECT_EQ(engine.log.Args("triangleApi.setCulling", mark), std::vector<std::string>{"1"});
      EXPECT_EQ(engine.log.Args("renderApi.selectTextureUnit", mark), std::vector<std::string>{"0"});
      EXPECT_EQ(engine.log.Args("renderApi.bindTexture", mark), std::vector<std::string>{"0, 77"});
    }
  }
}

TEST_F(Crosshair, HugeValuesStayOnTheScreenBoundsWithoutOverflow) {
  Start(/*mobile=*/true);
  engine.cvars.Set("orza_crosshair_thickness", "1e30");
  engine.cvars.Set("orza_crosshair_outline", "inf");
  g_client.vidWidth = 640;
  g_client.vidHeight = 480;
  g_client.screenInfo.width = 640;
  size_t mark = engine.log.Mark();
  // Neither value can be scaled or added to the centre as an int without overflowing, so they have
  // to be limited to the reach first.
  CrosshairExt_Draw(2147483647, 3e38f, 255, 255, 255, 128, 0);
  std::vector<std::string> drawing = Drawing(engine.log, mark);
  // Thickness 10 (half 4, even), outline 5, gap and length at the reach of 640 + 480 pixels.
  const std::string leftBar = Rect(320 - 1120 - 1120 + 1, 236, 320 - 1120 + 1, 246);
  // The bar lies at -1919 to -799, far left of the screen. The limits keep the numbers finite;
  // they don't clip the bar to the visible area.
  const std::vector<std::string> leftRing = Ring(320 - 1120 - 1120 + 1, 236, 320 - 1120 + 1, 246, 5);
  ASSERT_GT(drawing.size(), 2u);
  // Entry 0 is the mode and entry 1 the outline colour, so the four strips of the left bar's ring
  // are entries 2 to 5.
  EXPECT_EQ(std::vector<std::string>(drawing.begin() + 2, drawing.begin() + 6), leftRing);
  EXPECT_NE(std::find(drawing.begin(), drawing.end(), leftBar), drawing.end());
  EXPECT_EQ(drawing.back(), "mode 0");
}

using Glyphs = CExtTest;

// Widths: the HUD's table 8, the engine's width 7, its scaled width 9, its code-point width 12, its advance 11.
TEST_F(Glyphs, EverySubsetOfTheGlyphFunctionsAndTheFontSwitch) {
  // Functions in one group are offered together or not at all. Bit g of the mask offers groups[g],
  // so 16 masks times three font settings give 48 runs.
  const std::vector<std::vector<std::string>> groups = {
      {"ORZA_Glyphs_TextScale", "ORZA_Glyphs_SetElement"},
      {"ORZA_Glyphs_DrawHudChar", "ORZA_Glyphs_HudCharWidthScaled"},
      {"ORZA_Glyphs_HudCharWidth"},
      {"ORZA_Glyphs_HudWidth"},
  };
  for (int mask = 0; mask < 16; ++mask) {
    // The null entry leaves the font cvar unset, which must act like "0".
    for (const char* fonts : {static_cast<const char*>(nullptr), "0", "1"}) {
      SCOPED_TRACE("groups " + std::to_string(mask) + " fonts " + (fonts ? fonts : "none"));
      SetUp();
      for (int g = 0; g < 4; ++g)
        if (mask & (1 << g)) engine.ext.Offer(groups[g]);
      if (fonts) engine.cvars.Set("orza_ttf_fonts", fonts);
      Start(/*mobile=*/true);
      // These follow the order of groups: bit 0 for scale and element, bit 1 for drawing and
      // scaled width, bit 2 for the plain width, bit 3 for the code-point width.
      const bool element = mask & 1, draw = mask & 2, width = mask & 4, codepoint = mask & 8;
      const bool fontsOn = fonts && fonts[0] == '1';
      // The engine's glyphs need both its draw function and the font switch; either one alone
      // leaves the HUD's own drawing.
      const bool truetype = draw && fontsOn;
      const int base = width ? 7 : 8;

      EXPECT_EQ(Glyphs_UseTrueType(1.5f), truetype);
      EXPECT_FALSE(Glyphs_UseTrueType(1.0f)) << "scale 1 never takes the engine's glyphs";
      EXPECT_FALSE(Glyphs_UseTrueType(0.0f));
      EXPECT_FALSE(Glyphs_UseTrueType(NAN));
      // Without the engine's glyphs the width is scaled by hand and rounded: 8 * 1.5 + 0.5 = 12.5
      // gives 12, and 7 * 1.5 + 0.5 = 11.
      EXPECT_EQ(Glyphs_CharAdvance('A', 1.5f), truetype ? 9 : static_cast<int>(base * 1.5f + 0.5f));
      EXPECT_EQ(Glyphs_CharAdvance('A', 1.0f), base);
      EXPECT_EQ(Glyphs_CharAdvance(0, 1.5f), 0);
      Glyphs_SetPendingCodepoint(233);
      EXPECT_EQ(Glyphs_CharAdvance('?', 1.0f), codepoint ? 12 : base) << "a ? standing for e acute";
      // 65 is plain ASCII, so the question mark is taken as a real one and keeps its normal width
      // even where the code-point query exists.
      Glyphs_SetPendingCodepoint(65);
      EXPECT_EQ(Glyphs_CharAdvance('?', 1.0f), base);
      // The -1 shows whether the hook wrote to the variable: when it declines to draw, the advance
      // must stay untouched.
      int advance = -1;
      EXPECT_EQ(Glyphs_DrawHudChar(1, 2, 'A', 3, 4, 5, 2.0f, &advance), truetype);
      EXPECT_EQ(advance, truetype ? 11 : -1);
      // SetElement returns the element that was set before. The first call finds 0; the second
      // gets back the 3, or 0 when the engine has no such function.
      EXPECT_EQ(Glyphs_SetElement(3), 0);
      EXPECT_EQ(Glyphs_SetElement(0), element ? 3 : 0) << "the caller restores what it was given";
      EXPECT_EQ(Glyphs_TextScale(9), element ? 1.5f : 1.0f);
      // The wider limit depends on the font switch alone, even when the engine offers no draw
      // function.
      EXPECT_EQ(Glyphs_MaxMessageWidth(300), fontsOn ? 480 : 300);
      size_t mark = engine.log.Mark();
      // The ordinary HUD drawing goes through the same hook; 66 is 'B', and the position, colour
      // and scale must arrive unchanged.
      HudDrawCharacter(5, 6, 'B', 7, 8, 9, 1.5f);
      EXPECT_EQ(engine.log.Args("ORZA_Glyphs_DrawHudChar", mark),
                truetype ? std::vector<std::string>{"5, 6, 66, 7, 8, 9, 1.5"} : std::vector<std::string>{});
      mark = engine.log.Mark();
      Glyphs_DrawCharScaled(5, 6, 'B', 'B', 7, 8, 9, 1.0f);
      EXPECT_EQ(engine.log.Count("ORZA_Glyphs_DrawHudChar", mark), 0);
      EXPECT_EQ(Glyphs_DrawCharScaled(5, 6, 'B', 0, 7, 8, 9, 1.5f), 0) << "no completed character";
      EXPECT_EQ(engine.log.Violations(), 0);
    }
  }
}

TEST_F(Glyphs, TheEnginesOddAnswersFallBackOrClamp) {
  engine.ext.OfferAll();
  engine.cvars.Set("orza_ttf_fonts", "1");
  Start(/*mobile=*/true);
  struct Case {
    float scale;
    float expected;
  };
  // NaN, zero and negative scales fall back to 1, too large ones are cut to the maximum, and a
  // valid scale below 1 passes as it is.
  for (const Case& c : {Case{NAN, 1.0f}, Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}, Case{1e30f, kMaxGlyphScale},
                        Case{INFINITY, kMaxGlyphScale}, Case{0.75f, 0.75f}}) {
    engine.ext.textScale = c.scale;
    EXPECT_EQ(Glyphs_TextScale(6), c.expected) << c.scale;
  }
  // The bad answers below build on each other and stay set. First the scaled width fails and the
  // engine's 7 gives 7 * 1.5 + 0.5 = 11; then that fails too and the HUD's 8 gives 12.
  engine.ext.widthScaled = -1;
  EXPECT_EQ(Glyphs_CharAdvance('A', 1.5f), 11) << "a negative scaled width: the engine's width scaled by hand";
  engine.ext.charWidth = -5;
  EXPECT_EQ(Glyphs_CharAdvance('A', 1.5f), 12) << "and a negative width: the HUD's";
  // The second argument is the width returned when the engine's own answer can't be used.
  EXPECT_EQ(Glyphs_HudCharWidth('A', 6), 6);
  engine.ext.codepointWidth = 0;
  Glyphs_SetPendingCodepoint(300);
  // The result is 8 and not 7 because the engine's plain width is still the -5 set above.
  EXPECT_EQ(Glyphs_CharAdvance('?', 1.0f), 8) << "a code-point width below 1 is not used";
  EXPECT_EQ(Glyphs_CharAdvance('A', 3e38f), 2147483647) << "a huge scale saturates";
  EXPECT_EQ(Glyphs_ScaledLineHeight(NAN), 0);
  EXPECT_EQ(Glyphs_ScaledLineHeight(2.0f), 2 * g_client.screenInfo.charHeight);
}

// Shared start for the menu tests. StartPlaying puts the global HUD, player and spectator records
// into a known state, and MenuCalls reduces the log to menu opens, closes and server commands in
// their order.
class GameMenuTest : public CExtTest {
 protected:
  // A living terrorist on a level, the engine's game menu in use.
  void StartPlaying(bool gameMenu = true) {
    if (gameMenu) engine.ext.Offer({"MenuFactory", "ORZA_GameMenuSwitches"});
    engine.localPlayerIndex = 1;
    engine.levelName = "maps/de_dust.bsp";
    Start(/*mobile=*/true);
    // These records are globals that outlive a test, so whatever an earlier test or table row left
    // in them is overwritten here, after Start.
    SpectatorState = SpectatorStateRecord{};
    g_hudPlayers[1].teamNumber = 1;
    g_hudPlayers[1].dead = 0;
    g_hud.m_health.m_iHealth = 100;
    g_motd.m_shown = 0;
    g_motd.m_scoreboardHeld = false;
    g_hud.m_menu.Close();
  }
  std::vector<std::string> MenuCalls(size_t from) {
    std::vector<std::string> out;
    for (const CCall& call : engine.log.All()) {
      // The position comes from the element's address in the log's array; calls before the mark
      // are skipped.
      if (&call - engine.log.All().data() < static_cast<long>(from)) continue;
      if (call.entry == "GameMenuObject::OpenMenu") out.push_back("open " + call.args);
      if (call.entry == "GameMenuObject::Close") out.push_back("close");
      if (call.entry == "serverCommand") out.push_back("cmd " + call.args);
    }
    return out;
  }
};

TEST_F(GameMenuTest, NoClickWhileTheMenuIsOpenOrHalfASecondAfter) {
  StartPlaying(false);
  size_t mark = engine.log.Mark();
  g_hud.m_menu.m_menuShown = 1;
  // This is the last redraw with the menu shown, so the half second counts from 10.0. At 10.5 the
  // clicks are still dropped, limit included, and at 10.6 they play again.
  HUD_Redraw(10.0f, 0);
  SoundBlock_FilterUiSound("common/wpn_select.wav", 1.0f);
  g_hud.m_menu.m_menuShown = 0;
  HUD_Redraw(10.5f, 0);
  // Names match without regard to case. The weapon sound below passes at the same moment, so only
  // interface sounds are held back.
  SoundBlock_FilterUiSound("COMMON/WPN_moveselect.wav", 1.0f);
  SoundBlock_FilterUiSound("MISC/Talk.wav", 1.0f);
  SoundBlock_FilterUiSound("weapons/ak47-1.wav", 0.8f);
  HUD_Redraw(10.6f, 0);
  SoundBlock_FilterUiSound("common/wpn_hudoff.wav", 0.5f);
  // With the switch off the talk sound plays; the null name after it must simply produce no call.
  engine.cvars.Set("orza_sound_block_ui", "0");
  SoundBlock_FilterUiSound("misc/talk.wav", 1.0f);
  SoundBlock_FilterUiSound(nullptr, 1.0f);
  EXPECT_EQ(engine.log.Args("playSoundByName", mark),
            (std::vector<std::string>{"\"weapons/ak47-1.wav\", 0.8", "\"common/wpn_hudoff.wav\", 0.5",
                                      "\"misc/talk.wav\", 1"}));
}

TEST_F(GameMenuTest, TheBuyKeyOpensTheMainBuyMenuAndClosesItOnTheSecondPress) {
  StartPlaying();
  ASSERT_NE(g_bridge.gameMenu, nullptr);
  size_t mark = engine.log.Mark();
  // From a sub-menu the first press goes back to the main buy menu, 28, and the second closes it,
  // which gives the four calls expected below.
  g_hud.m_menu.ShowMenuById(30);  // a buy sub-menu
  GameMenu_BuyKeyCommand();
  EXPECT_EQ(GameMenu_State(), 1);
  GameMenu_BuyKeyCommand();
  // Buy menus carry the base game (0) and the local record's team (1).
  EXPECT_EQ(MenuCalls(mark), (std::vector<std::string>{"open 30, 0, 1", "close", "open 28, 0, 1", "close"}));
  EXPECT_FALSE(engine.gameMenu.open);

  // The engine's menu moved on by itself: the count differs, the key brings the main menu back.
  g_hud.m_menu.ShowMenuById(28);
  // The count no longer equals the one noted when menu 28 was opened, so the HUD can't rely on 28
  // still being on screen. The first press therefore closes and reopens it instead of just
  // closing.
  engine.ext.switches = 4;
  mark = engine.log.Mark();
  GameMenu_BuyKeyCommand();
  GameMenu_BuyKeyCommand();
  EXPECT_EQ(MenuCalls(mark), (std::vector<std::string>{"close", "open 28, 0, 1", "close"}));

  mark = engine.log.Mark();
  GameMenu_BuyKeyCommand();
  GameMenu_TeamKeyCommand();
  EXPECT_EQ(MenuCalls(mark), std::vector<std::string>{}) << "nothing open: both keys do nothing";
}

TEST_F(GameMenuTest, TheKeysSwitchBetweenTeamAndBuyMenus) {
  struct Case {
    int shown;
    bool hasTeam;
    bool buyKey;
    std::vector<std::string> calls;
  };
  // Menu 2 is a team menu and 29 a buy menu. A key closes its own kind, and for the other kind it
  // closes the menu and asks the server for its own. A player without a team gets no buy menu, and
  // menu 26 belongs to neither kind.
  const std::vector<Case> cases = {
      {2, true, true, {"close", "cmd \"buy\""}},          {2, true, false, {"close"}}, {2, false, true, {}},
      {29, true, false, {"close", "cmd \"chooseteam\""}}, {26, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shown) + (c.buyKey ? " buy key" : " team key"));
    SetUp();
    StartPlaying();
    // Has to follow StartPlaying, which puts the player on team 1.
    if (!c.hasTeam) g_hudPlayers[1].teamNumber = 0;
    g_hud.m_menu.ShowMenuById(c.shown);
    // Marked after the menu is shown, so its own open call stays out of the expected list.
    size_t mark = engine.log.Mark();
    c.buyKey ? GameMenu_BuyKeyCommand() : GameMenu_TeamKeyCommand();
    EXPECT_EQ(MenuCalls(mark), c.calls);
  }
}

TEST_F(GameMenuTest, TeamMenusAreRecognisedByKeyTeamWordsOrTwoSkins) {
  struct Case {
    const char* name;
    const char* text;
    bool team;
  };
  // A key name counts only with its leading #. Free text needs words for both sides or two skin
  // names, in any case: "L337 Krew" has one, while "Leet Krew (L337)" has two spellings and
  // passes.
  const Case cases[] = {
      {"#Team_Select", "", true},
      {"#IG_Team_Select_Spect", "", true},
      {"#Terrorist_Select", "", true},
      {"#CT_Select", "", true},
      {"Team_Select", "", false},
      {"#Buy", "", false},
      {"", "1. Terrorist Forces\n2. Counter-Terrorist Forces", true},
      {"", "1. TERROR\n2. SPECIAL FORCES", true},
      {"", "1. Террористы\n2. Спецназ", true},
      {"", "1. террор\n2. контр", true},
      {"", "1. Terrorists only", false},
      {"", "Counter only", false},
      {"", "1. Phoenix Connexion\n2. GIGN", true},
      {"", "Arctic Avengers, SEAL Team 6", true},
      {"", "L337 Krew", false},
      {"", "Leet Krew (L337)", true},
      {"", "Guerilla Warfare", false},
      {nullptr, nullptr, false},
      {nullptr, "gsg9 and gign", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameMenu_LooksLikeTeamMenu(c.name, c.text), c.team)
        << (c.name ? c.name : "null") << " / " << (c.text ? c.text : "null");
}

TEST_F(GameMenuTest, AServerTeamMenuOverTheEnginesMenuClosesIt) {
  struct Case {
    const char* oldMenus;
    const char* raw;
    bool closes;
  };
  // Closing takes both a team menu from the server and cl_oldtouchmenus at 0; the other two rows
  // each break one condition.
  for (const Case& c : {Case{"0", "#Team_Select", true}, Case{"1", "#Team_Select", false}, Case{"0", "#Buy", false}}) {
    SCOPED_TRACE(std::string(c.oldMenus) + " " + c.raw);
    SetUp();
    StartPlaying();
    engine.cvars.Set("cl_oldtouchmenus", c.oldMenus);
    engine.gameMenu.open = true;
    std::snprintf(g_hud.m_menu.menuRawText, sizeof g_hud.m_menu.menuRawText, "%s", c.raw);
    g_hud.m_menu.m_menuShown = 1;
    size_t mark = engine.log.Mark();
    GameMenu_CloseIfReplaced();
    EXPECT_EQ(engine.log.Count("GameMenuObject::Close", mark), c.closes ? 1 : 0);
  }
  // With the engine's own open query, that answer counts, not the object's.
  SetUp();
  engine.ext.Offer({"ORZA_GameMenuOpen"});
  StartPlaying();
  engine.gameMenu.open = true;
  // The query says closed while the object says open. No close call may follow, which shows that
  // the query wins.
  engine.ext.gameMenuOpen = 0;
  std::snprintf(g_hud.m_menu.menuRawText, sizeof g_hud.m_menu.menuRawText, "#Team_Select");
  g_hud.m_menu.m_menuShown = 1;
  size_t mark = engine.log.Mark();
  GameMenu_CloseIfReplaced();
  EXPECT_EQ(engine.log.Count("GameMenuObject::Close", mark), 0);
  EXPECT_TRUE(GameMenu_HasOpenQuery());
}

TEST_F(GameMenuTest, ARequestTakesOverTheNumberedMenuAndSlotKeysWaitForTeamMenus) {
  StartPlaying();
  g_hud.m_menu.m_menuShown = 1;
  g_hud.m_menu.m_iFlags = kHudDraw;
  // Requests for ids outside the team and buy menus, zero and negative ones included, leave the
  // numbered menu on screen.
  GameMenu_NoteRequest(5);
  EXPECT_EQ(g_hud.m_menu.m_menuShown, 1) << "not a team or buy menu";
  GameMenu_NoteRequest(0);
  GameMenu_NoteRequest(-1);
  EXPECT_EQ(g_hud.m_menu.m_menuShown, 1);
  EXPECT_FALSE(GameMenu_BlocksWeaponSelect());
  GameMenu_NoteRequest(2);
  EXPECT_EQ(g_hud.m_menu.m_menuShown, 0) << "the engine's menu shows it instead";
  EXPECT_FALSE(GameMenu_BlocksWeaponSelect()) << "the engine's menu is not open";
  g_hud.m_menu.ShowMenuById(2);
  EXPECT_TRUE(GameMenu_BlocksWeaponSelect());
  g_hud.m_menu.ShowMenuById(28);
  EXPECT_FALSE(GameMenu_BlocksWeaponSelect());
  // Buy menu 28 is still the current one and did not block the slot keys a moment ago, so the
  // change comes from spectating alone.
  SpectatorState.mode = 3;
  EXPECT_TRUE(GameMenu_BlocksWeaponSelect()) << "spectating";
}

TEST_F(GameMenuTest, APushedAsideMenuReturnsOnTheSameLevelOnlyAndABuyMenuNotAfterDeath) {
  struct Case {
    int id;
    const char* levelAfter;
    bool diesMeanwhile;
    bool returns;
  };
  // A team menu returns even after death, a buy menu does not, and a change of level drops the
  // pending menu.
  const Case cases[] = {
      {2, "maps/de_dust.bsp", false, true},   {28, "maps/de_dust.bsp", false, true},
      {2, "maps/de_aztec.bsp", false, false}, {28, "maps/de_dust.bsp", true, false},
      {2, "maps/de_dust.bsp", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.levelAfter + (c.diesMeanwhile ? " died" : ""));
    SetUp();
    StartPlaying();
    g_hud.m_menu.ShowMenuById(c.id);
    g_motd.m_scoreboardHeld = true;
    size_t mark = engine.log.Mark();
    HUD_Redraw(1.0f, 0);
    // A second redraw with the scoreboard still held must not close the menu again.
    HUD_Redraw(1.1f, 0);
    EXPECT_EQ(MenuCalls(mark), std::vector<std::string>{"close"}) << "pushed aside once";
    // A team menu keeps the slot keys blocked even while it is pushed aside; a buy menu never
    // blocks them.
    EXPECT_TRUE(GameMenu_BlocksWeaponSelect() == (c.id == 2));
    engine.levelName = c.levelAfter;
    if (c.diesMeanwhile) g_hudPlayers[1].dead = 1;
    g_motd.m_scoreboardHeld = false;
    mark = engine.log.Mark();
    HUD_Redraw(1.2f, 0);
    // The menu is reopened by the first redraw after the release; this one proves that it isn't
    // opened twice.
    HUD_Redraw(1.3f, 0);
    // The side menu offers spectating (no mirrored team yet) and knows the record's team: 1 + 4.
    std::vector<std::string> again = {c.id == 2 ? "open 2, 5, 0" : "open 28, 0, 1"};
    EXPECT_EQ(MenuCalls(mark), c.returns ? again : std::vector<std::string>{});
  }
  // A buy close drops a pending buy menu.
  SetUp();
  StartPlaying();
  g_hud.m_menu.ShowMenuById(28);
  g_motd.m_scoreboardHeld = true;
  HUD_Redraw(1.0f, 0);
  // Arrives while the buy menu is pushed aside. Without it the same steps bring menu 28 back, as
  // the second row of the table shows.
  GameMenu_OnBuyClose();
  g_motd.m_scoreboardHeld = false;
  size_t mark = engine.log.Mark();
  HUD_Redraw(1.2f, 0);
  EXPECT_EQ(MenuCalls(mark), std::vector<std::string>{});
}

}  // namespace
