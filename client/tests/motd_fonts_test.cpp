// Fonts of the message-of-the-day page: roles, fallbacks, the glyph chain, bold, italic and decorations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "extensions/motd_container.h"
#include "tests/motd_page_fixture.h"

namespace {

// Follows fonts from the files the engine offers to painted pixels: UTF-8 decoding, the choice of
// a face for each role, the fallback order, glyph lookup and caching, and text drawn through the
// container. A test offers its font files first and then calls Init, because the shared font set
// is settled by the first successful initialisation and ignores later files. MotdFont objects
// point at faces of that set and charge their bitmaps to a glyph budget. The painting tests get
// theirs from a container and inspect the alpha of the result.
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr const char* kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";

std::string Dv(const char* file) { return std::string(kDejaVu) + file; }
std::string No(const char* file) { return std::string(kNoto) + file; }

class MotdFontsTest : public CMotdPageTest {
 protected:
  // Returns the shared set itself, so pointers to its faces can be compared with the face a glyph
  // or font reports.
  const MotdFontSet& Init() {
    MotdFontSet::Init(Settings());
    return MotdFontSet::Get();
  }
  std::vector<std::string> FallbackNames() {
    std::vector<std::string> names;
    for (const MotdFontFace& f : MotdFontSet::Get().fallbacks) names.push_back(f.name);
    return names;
  }
};

TEST(MotdUtf8, DecodesAndReplacesBadSequences) {
  const struct {
    std::string bytes;
    // The second case by hand: E2 82 AC carries the bits 2, 02 and 2C, and 0x2000 + 0x80 + 0x2C is
    // 0x20AC.
    std::vector<uint32_t> codePoints;
  } cases[] = {
      {"aZ", {'a', 'Z'}},
      {"\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80", {0x416, 0x20AC, 0x1F600}},
      {"\x80x", {0xFFFD, 'x'}},                // a stray continuation byte
      {"\xFFx", {0xFFFD, 'x'}},                // no lead byte at all
      {"\xE2\x82x", {0xFFFD, 'x'}},            // cut short by a plain byte, which is read again
      {std::string("\xF0\x9F", 2), {0xFFFD}},  // cut short by the end
      {"\xC0\xAF", {0x2F}},                    // overlong forms are not refused
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> got;
    // The decoder moves this pointer itself, and by at least one byte even on bad input, or the
    // loop would not end. For E2 82 'x' it passes two bytes, gives one U+FFFD and leaves the x for
    // the next call.
    const char* p = c.bytes.data();
    const char* end = p + c.bytes.size();
    while (p < end) got.push_back(MotdText_DecodeUtf8(p, end));
    EXPECT_EQ(got, c.codePoints) << c.bytes;
  }
}

TEST_F(MotdFontsTest, RolesTakeTheFirstCandidateThatLoadsWhateverTheCase) {
  engine.ext.AddFontFile("DEJAVUSANS.TTF", Dv("DejaVuSans.ttf"));
  engine.ext.AddFontBytes("NotoSans-Regular.ttf", "not a font at all, only text");
  engine.ext.AddFontFile("notosans-bold.TTF", No("NotoSans-Bold.ttf"));
  engine.ext.AddFontFile("DejaVuSans-Bold.ttf", Dv("DejaVuSans-Bold.ttf"));
  // A real font cut to its first 4000 bytes: it begins like a valid file, but the tables further
  // on are missing.
  engine.ext.AddFontBytes("NotoSansMono-Regular.ttf", ReadFile(No("NotoSansMono-Regular.ttf")).substr(0, 4000));
  engine.ext.AddFontFile("DejaVuSansMono.ttf", Dv("DejaVuSansMono.ttf"));
  const MotdFontSet& set = Init();
  EXPECT_EQ(set.regular.name, "DEJAVUSANS.TTF") << "the broken first candidate is skipped";
  EXPECT_EQ(set.bold.name, "notosans-bold.TTF");
  EXPECT_EQ(set.monospace.name, "DejaVuSansMono.ttf") << "a cut-off font file is refused";
  // The unused bold is a bold, the refused ones do not load: no fallback at all.
  EXPECT_TRUE(FallbackNames().empty());
  // One line for each role filled, in the order regular, bold, monospace; the refused files are
  // not mentioned.
  EXPECT_EQ(printed,
            (std::vector<std::string>{"MOTD: using font DEJAVUSANS.TTF\n", "MOTD: using font notosans-bold.TTF\n",
                                      "MOTD: using font DejaVuSansMono.ttf\n"}));
  // Six files were offered, and the seventh call finds nothing and ends the search.
  EXPECT_EQ(engine.log.Count("ORZA_Font_Get"), 7) << "enumerated up to the first index without bytes";

  // Once per process.
  engine.ext.AddFontFile("NotoSans-Regular.ttf", No("NotoSans-Regular.ttf"));
  // NotoSans-Regular.ttf would now load and comes before DejaVu Sans among the candidates, but the
  // set is already settled.
  Init();
  EXPECT_EQ(MotdFontSet::Get().regular.name, "DEJAVUSANS.TTF");
}

TEST_F(MotdFontsTest, FallbacksInThreeGroupsWithoutStyledFaces) {
  engine.ext.AddFontFile("unifont.otf", kUnifont);
  // Serif bytes under an emoji name: the group is chosen by file name, not by what the font
  // contains.
  engine.ext.AddFontFile("NotoColorEmoji.ttf", Dv("DejaVuSerif.ttf"));
  engine.ext.AddFontFile("DejaVuSans.ttf", Dv("DejaVuSans.ttf"));
  engine.ext.AddFontFile("NotoSansArmenian-Regular.ttf", No("NotoSansArmenian-Regular.ttf"));
  engine.ext.AddFontFile("DejaVuSansMono-Bold.ttf", Dv("DejaVuSansMono-Bold.ttf"));
  engine.ext.AddFontFile("SomeMono.ttf", Dv("DejaVuSansMono.ttf"));
  engine.ext.AddFontFile("DejaVuSerif-Italic.ttf", Dv("DejaVuSerif-Italic.ttf"));
  engine.ext.AddFontFile("DejaVuSans-Oblique.ttf", Dv("DejaVuSans-Oblique.ttf"));
  engine.ext.AddFontBytes("Broken.ttf", std::string(64, '\0'));
  engine.ext.AddFontFile("NotoSansSymbols-Regular.ttf", No("NotoSansSymbols-Regular.ttf"));
  // The files were offered with unifont first, so the expected order can only come from the
  // grouping: ordinary fonts, then emoji, then unifont.
  const MotdFontSet& set = Init();
  EXPECT_EQ(set.regular.name, "DejaVuSans.ttf");
  EXPECT_FALSE(set.bold.loaded);
  EXPECT_FALSE(set.monospace.loaded) << "a mono font under another name takes no role";
  // DejaVuSans.ttf is absent because it already is the regular face; the mono, bold and slanted
  // files and the one that doesn't load are left out too.
  EXPECT_EQ(FallbackNames(), (std::vector<std::string>{"NotoSansArmenian-Regular.ttf", "NotoSansSymbols-Regular.ttf",
                                                       "NotoColorEmoji.ttf", "unifont.otf"}));
}

TEST_F(MotdFontsTest, WithoutTheEngineFunctionNothingIsDecidedYet) {
  OfferDejaVu();
  MotdPageSettings none = Settings();
  // A missing engine function must not use up the one initialisation, or the later Init would find
  // the set closed with no fonts in it.
  none.fontGet = nullptr;
  MotdFontSet::Init(none);
  EXPECT_FALSE(MotdFontSet::Get().initialised);
  EXPECT_TRUE(Init().regular.loaded);
}

TEST_F(MotdFontsTest, GlyphsComeFromTheFaceTheRegularFaceTheFallbacksOrGlyphZero) {
  OfferDejaVu();
  engine.ext.AddFontFile("unifont.otf", kUnifont);
  const MotdFontSet& set = Init();
  // Shared by the fonts below, which hold its address, so it has to be declared before them and
  // outlive them.
  MotdGlyphBudget budget;
  MotdFont mono(&set.monospace, 20, false, false, 0, &budget);
  // U+4E00 is in no DejaVu face, only in the fallback.
  EXPECT_EQ(mono.Glyph('A').face, &set.monospace);
  EXPECT_EQ(mono.Glyph(0x4E00).face, &set.fallbacks[0]);
  EXPECT_GT(mono.Glyph(0x4E00).width, 0);
  // A code point the monospace face lacks and the regular face has.
  uint32_t regularOnly = 0;
  // Searches for a suitable code point instead of fixing one, so that the test doesn't depend on
  // the coverage of one font release. stbtt_FindGlyphIndex returns 0 for a character the font
  // lacks, and the loop stops at the first hit.
  for (uint32_t cp = 0x2000; cp < 0x3000 && !regularOnly; ++cp)
    if (!stbtt_FindGlyphIndex(&set.monospace.info, static_cast<int>(cp)) &&
        stbtt_FindGlyphIndex(&set.regular.info, static_cast<int>(cp)))
      regularOnly = cp;
  ASSERT_NE(regularOnly, 0u);
  const MotdGlyph& borrowed = mono.Glyph(regularOnly);
  EXPECT_EQ(borrowed.face, &set.regular);
  // Faces differ in their units, so a borrowed glyph is scaled for the regular face and not with
  // the monospace scale.
  EXPECT_FLOAT_EQ(borrowed.scale, mono.regularScale);
  // A private-use code point nobody has: the font's own glyph 0.
  const MotdGlyph& missing = mono.Glyph(0x10FFFD);
  EXPECT_EQ(missing.face, &set.monospace);
  // Glyph 0 is the font's own shape for a missing character, so unknown text stays visible and
  // takes up room.
  EXPECT_EQ(missing.glyphIndex, 0);
  // Equal addresses show that the second lookup returned the stored glyph and did not build
  // another.
  EXPECT_EQ(&mono.Glyph('A'), &mono.Glyph('A')) << "cached";

  MotdFont bold(&set.regular, 20, true, false, 0, &budget);
  MotdFont plain(&set.regular, 20, false, false, 0, &budget);
  // The letter is painted a second time one pixel aside, so its advance grows by that pixel.
  EXPECT_FLOAT_EQ(bold.Glyph('m').advance, plain.Glyph('m').advance + 1.0f);
  MotdFont tiny(&set.regular, 2, false, false, 0, &budget);
  // Sizes are clamped at both ends: 2 becomes 4, and 100000 becomes kMaxPixelSize.
  EXPECT_EQ(tiny.pixelSize, 4);
  MotdFont huge(&set.regular, 100000, false, false, 0, &budget);
  EXPECT_EQ(huge.pixelSize, MotdFont::kMaxPixelSize);
  EXPECT_GT(huge.Glyph('W').width, 900);
  // The full block reaches from ascender to descender, over 1024 rows at this size.
  EXPECT_EQ(huge.Glyph(0x2588).height, 0) << "a box of 1024 or more has no bitmap";
  // The advance survives without a bitmap, so the text after such a glyph keeps its place.
  EXPECT_GT(huge.Glyph(0x2588).advance, 100.0f);
}

TEST_F(MotdFontsTest, BeyondTheBudgetGlyphsAreDrawnUncached) {
  OfferDejaVu();
  const MotdFontSet& set = Init();
  MotdGlyphBudget budget;
  // Bitmaps take one byte for each pixel, so this is room for one letter at 30 pixels but hardly
  // for two.
  budget.limit = 1000;
  MotdFont font(&set.regular, 30, false, false, 0, &budget);
  const MotdGlyph& first = font.Glyph('M');
  ASSERT_FALSE(first.uncached);
  const std::vector<uint8_t> kept = first.bitmap;
  size_t used = budget.used;
  const MotdGlyph& second = font.Glyph('W');
  // Whether W still fits depends on the glyph sizes. With 440 bytes used and 660 needed, for
  // example, 1100 would exceed the limit and W would stay uncached.
  if (used + static_cast<size_t>(second.width * second.height) > 1000) {
    EXPECT_TRUE(second.uncached);
    EXPECT_TRUE(second.bitmap.empty());
    // An uncached glyph keeps its measurements but no pixels; Bitmap draws them anew when asked.
    EXPECT_EQ(font.Bitmap(second).size(), static_cast<size_t>(second.width * second.height));
  }
  EXPECT_LE(budget.used, 1000u);
  // Without a budget nothing is refused, which gives cached bitmaps to compare the limited font
  // with.
  MotdFont again(&set.regular, 30, false, false, 0, nullptr);
  EXPECT_EQ(font.Bitmap(font.Glyph('M')), again.Glyph('M').bitmap);
  EXPECT_EQ(again.Bitmap(again.Glyph('W')), font.Bitmap(font.Glyph('W'))) << "uncached glyphs look the same";
}

// Painted through the container as the layout would: the italic slant and the decoration bands.
class MotdTextPaintTest : public MotdFontsTest {
 protected:
  struct Painted {
    std::vector<uint8_t> pixels;
    int width, height, baseline, textWidth;
    // Belongs to the container's font handle and is valid until TearDown deletes it.
    MotdFont* font;
  };
  Painted Paint(const char* text, bool italic, unsigned decoration, const char* face = "sans-serif", int weight = 400) {
    // The buffer starts as zeros, so a nonzero alpha marks a pixel that was painted.
    Painted p{std::vector<uint8_t>(120 * 60 * 4), 120, 60, 0, 0, nullptr};
    // Each call gets a container of its own, kept to the end of the test because the returned font
    // is still used after painting.
    containers.push_back(std::make_unique<Container>(Settings(), 120, 60));
    Container* container = containers.back().get();
    litehtml::font_metrics fm;
    // Fills fm as well, and the text box and the baseline below are computed from it, so the font
    // has to come first.
    auto font = container->create_font(face, 30, weight, italic ? litehtml::fontStyleItalic : litehtml::fontStyleNormal,
                                       decoration, &fm);
    p.font = reinterpret_cast<MotdFont*>(font);
    container->BeginPaint(p.pixels.data(), 120, 60, &boxes);
    litehtml::position pos(10, 5, 100, fm.height);
    container->draw_text(0, text, font, litehtml::web_color(255, 255, 255), pos);
    container->EndPaint();
    // The box starts at y 5. With a height of 35 and a descent of 7, for example, the baseline is
    // 5 + 35 - 7 = 33.
    p.baseline = pos.y + pos.height - fm.descent;
    p.textWidth = container->text_width(text, font);
    fonts.push_back(font);
    return p;
  }
  void TearDown() override {
    // Fonts go before the containers whose budget they point into. With no fonts the loop body
    // doesn't run, so back() is not called on an empty list.
    for (auto f : fonts) containers.back()->delete_font(f);
    containers.clear();
    MotdFontsTest::TearDown();
  }
  // Gives -1 for a row without paint. Alpha is the last of four bytes: x 2 in row 1 of a 120 pixel
  // wide picture is byte (120 + 2) * 4 + 3 = 491.
  static int Leftmost(const Painted& p, int y) {
    for (int x = 0; x < p.width; ++x)
      if (p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 + 3]) return x;
    return -1;
  }
  static int RowCount(const Painted& p, int y) {
    int n = 0;
    // Faint edge pixels count like solid ones, since only a zero alpha is left out.
    for (int x = 0; x < p.width; ++x)
      n += p.pixels[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 + 3] != 0;
    return n;
  }

  std::vector<std::unique_ptr<Container>> containers;  // fonts point into their container's glyph budget
  std::vector<litehtml::uint_ptr> fonts;
  std::vector<MotdTextBox> boxes;
};

TEST_F(MotdTextPaintTest, ItalicLeansAQuarterPixelPerRowAboveTheBaseline) {
  OfferDejaVu();
  Init();
  const Painted upright = Paint("l", false, 0);
  const Painted italic = Paint("l", true, 0);
  int rows = 0;
  for (int y = 0; y < upright.height; ++y) {
    if (Leftmost(upright, y) < 0) continue;
    ++rows;
    // (row + top) is the row's offset from the baseline.
    EXPECT_EQ(Leftmost(italic, y), Leftmost(upright, y) + (y - upright.baseline) / -4) << y;
  }
  // Makes sure that enough painted rows were compared; an empty picture would otherwise pass.
  EXPECT_GT(rows, 15);
}

TEST_F(MotdTextPaintTest, SyntheticBoldPaintsTwiceAndCourierIsMonospace) {
  OfferDejaVu();
  const MotdFontSet& set = Init();
  const Painted regular = Paint("I", false, 0, "Courier New", 400);
  // The monospace role has no bold face of its own, so weight 700 keeps the same face and thickens
  // it.
  const Painted bold = Paint("I", false, 0, "Courier New", 700);
  EXPECT_EQ(regular.font->face, &set.monospace);
  EXPECT_EQ(bold.font->face, &set.monospace);
  EXPECT_TRUE(bold.font->syntheticBold);
  const int y = regular.baseline - 5;
  // The second pass, one pixel aside, widens the stem by exactly one pixel in this row.
  EXPECT_EQ(RowCount(bold, y), RowCount(regular, y) + 1);
  EXPECT_EQ(bold.textWidth, regular.textWidth + 1);
  // Sans-serif does have a real bold face, and it must not be thickened again.
  const Painted real = Paint("I", false, 0, "sans-serif", 700);
  EXPECT_EQ(real.font->face, &set.bold);
  EXPECT_FALSE(real.font->syntheticBold);
}

TEST_F(MotdTextPaintTest, DecorationsAreBandsOfTheTextWidth) {
  OfferDejaVu();
  Init();
  for (const unsigned bit : {1u, 2u, 4u}) {
    const Painted p = Paint("ab", false, bit);
    const MotdFont& f = *p.font;
    // At 30 pixels the band is 30 / 14 = 2 rows thick; the max keeps one row for sizes below 14.
    const int thickness = std::max(1, f.pixelSize / 14);
    // Bit 1 lies below the baseline, bit 2 a third of the ascent above it and bit 4 at the top of
    // the ascent.
    const int y = bit == 1   ? p.baseline + std::max(1, f.descent / 3)
                  : bit == 2 ? p.baseline - f.ascent / 3
                             : p.baseline - f.ascent;
    for (int row = y; row < y + thickness; ++row) {
      EXPECT_EQ(Leftmost(p, row), 10) << bit;
      // At least the text width, because letters crossing the band may reach past its end.
      EXPECT_GE(RowCount(p, row), p.textWidth) << bit;
    }
  }
}

TEST_F(MotdTextPaintTest, EachRunRecordsItsBoundaries) {
  OfferDejaVu();
  Init();
  const Painted p = Paint("a\xD0\x96z", false, 0);
  ASSERT_EQ(boxes.size(), 1u);
  const MotdTextBox& box = boxes[0];
  EXPECT_EQ(box.text, "a\xD0\x96z");
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.y, 5);
  // Offsets are in bytes and fall between characters: the middle letter takes two bytes, so 2 is
  // not a boundary.
  EXPECT_EQ(box.boundaryAt, (std::vector<int32_t>{0, 1, 3, 4}));
  ASSERT_EQ(box.boundaryX.size(), 4u);
  float pen = 10.0f;
  std::vector<int32_t> expected{10};
  for (uint32_t cp : {0x61u, 0x416u, 0x7Au}) {
    pen += p.font->Glyph(cp).advance;
    // The pen keeps its fraction and only the recorded position is rounded, so errors don't add
    // up. Two advances of 18.4 from 10 give 28 and 47, where rounding each advance would give 46.
    expected.push_back(static_cast<int32_t>(std::floor(pen + 0.5f)));
  }
  EXPECT_EQ(box.boundaryX, expected);
  EXPECT_EQ(box.width, expected.back() - 10);
  Paint("", false, 0);
  // The list is shared by all Paint calls and still holds the first run's box, so the count stays
  // at 1.
  EXPECT_EQ(boxes.size(), 1u) << "an empty run is not recorded";
}

}  // namespace
