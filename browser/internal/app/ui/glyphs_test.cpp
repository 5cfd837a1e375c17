// Glyph coverage and drawable texts, with the installed fonts.
#include <gtest/gtest.h>

#include "internal/app/ui/cell.h"
#include "internal/app/ui/fontindex.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"
#include "internal/testenv/own_process.h"

namespace ui {
namespace {

// U+4E2D (a CJK ideograph): no installed font here draws it.
const char* kHan = "\xE4\xB8\xAD";

void LoadKitFonts() {
  LoadGlyphs({ToolkitFontFile(FontStyle::Regular), "", ToolkitFontFile(FontStyle::Regular)}, false);
}

// The coverage as before any load, whatever an earlier test loaded: a load
// that finds nothing leaves it not ready.
void Unload() { LoadGlyphs({}, false); }

TEST(Glyphs, BeforeLoadingTextsOnlyGetCleaned) {
  Unload();
  ASSERT_FALSE(GlyphsReady());
  std::string s = std::string("a ") + kHan + "\xEF\xB8\x8F";
  EXPECT_EQ(DisplayText(s), s);
  EXPECT_TRUE(Covered(0x4E2D));
}

TEST(Glyphs, UndrawableCharactersBecomeQuestionMarks) {
  LoadKitFonts();
  ASSERT_TRUE(GlyphsReady());
  EXPECT_TRUE(Covered('A'));
  EXPECT_TRUE(Covered(0x0416));  // Cyrillic
  EXPECT_FALSE(Covered(0x4E2D));
  EXPECT_FALSE(Covered(0x1F600));  // above U+FFFF: never drawable in this build
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Plain server", "Plain server"},
      {"\xD0\x96\xD1\x83\xD0\xBA", "\xD0\x96\xD1\x83\xD0\xBA"},  // Cyrillic kept
      {std::string("x") + kHan + "\xEF\xB8\x8F" + "y", "x?y"},   // selector dropped
      {std::string(kHan) + "\xCC\x81" + "z", "?z"},              // its accent too
      {std::string(kHan) + " e\xCC\x81", "? e\xCC\x81"},         // drawable accent kept
      {"a\xE2\x80\x8D"
       "b",
       "a\xE2\x80\x8D"
       "b"},  // joiner between drawables
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.in), c.want) << c.in;
}

// Characters above U+FFFF cannot be drawn here, every emoji among them: an
// emoji as the eye sees it, however many characters make it, shows as one
// "?". A joiner after a drawable character stays.
TEST(Glyphs, AnUndrawableEmojiSequenceIsOneQuestionMark) {
  LoadKitFonts();
  struct Case {
    std::string in, want;
  } cases[] = {
      {"a\U0001F600b", "a?b"},
      {"\U0001F600\u200D\U0001F600", "?"},                                              // two joined
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467 team", "? team"},                    // a family of three
      {"\U0001F3C3\u200D\u2642\uFE0F run", "? run"},                                    // joined to a drawable sign
      {"\U0001F44D\U0001F3FD!", "?!"},                                                  // with a skin tone
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", "??"},                               // two flags
      {"\U0001F1E9 \U0001F1EA", "? ?"},                                                 // two lone letters
      {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "?"},  // a flag of tags
      {"\U0001F600 \U0001F600", "? ?"},
      {"a\u200D\U0001F600", "a\u200D?"},  // the joiner after a drawable letter
      {"\U0001F600\u200D", "?"},
      {"\U0001F600 e\u0301", "? e\u0301"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.in), c.want) << c.in;
}

// A theme with a font of its own: that font is the first one asked, so it
// draws what it can; the kit's fonts follow.
TEST(Glyphs, TheThemesFontComesFirst) {
  class WithFont final : public ThemeSource {
   public:
    explicit WithFont(std::string file) : file_(std::move(file)) {}
    Rgba Color(std::string_view n) const override { return DefaultTheme().Color(n); }
    float Size(std::string_view n) const override { return DefaultTheme().Size(n); }
    std::string FontFile(FontStyle) const override { return file_; }

   private:
    std::string file_;
  };
  const std::string mono = MatchFontFile("DejaVu Sans Mono");
  const std::string kit = ToolkitFontFile(FontStyle::Regular);
  if (mono.empty() || mono == kit) GTEST_SKIP() << "no second font installed";
  EXPECT_EQ(GlyphFontFiles().front(), kit) << "a theme without a font gives the kit's";
  SetTheme(std::make_shared<WithFont>(mono));
  const std::vector<std::string> files = GlyphFontFiles();
  SetTheme(nullptr);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], mono);
  EXPECT_EQ(files[1], kit);
  EXPECT_EQ(files[2], EmojiFontFile());
  EXPECT_EQ(files[3], SymbolFontFile());
  LoadGlyphs(files, false);
  EXPECT_EQ(GlyphFile('A'), mono);
}

TEST(Glyphs, DisplayTextOfCleanAsciiReturnsTheSameBytes) {
  LoadKitFonts();
  std::string scratch;
  std::string s = "de_dust2 | 24/7 public";
  std::string_view v = DisplayText(s, scratch);
  EXPECT_EQ(v.data(), s.data());
  EXPECT_TRUE(scratch.empty());
}

TEST(Glyphs, SystemIndexAnswersForCharactersOutsideTheFaces) {
  LoadGlyphs({}, true);
  ASSERT_TRUE(GlyphsReady());
  EXPECT_TRUE(Covered(0x0416));
  EXPECT_FALSE(GlyphFile(0x0416).empty());
  EXPECT_FALSE(Covered(0xFFFF));  // a non-character: no installed font draws it, whatever fonts the machine has
}

TEST(Glyphs, UnparsableFilesAreSkipped) {
  LoadGlyphs({"/nonexistent.ttf", "/etc/hostname"}, false);
  EXPECT_FALSE(GlyphsReady());
  EXPECT_EQ(DisplayText(kHan), kHan);
}

TEST(CellInOwnProcess, RedrawsOnceFontsAreReadyAndForgetsDiscardedCells) {
  if (testenv::RanInOwnProcess()) return;
  BindUIThread();
  Unload();
  size_t before = TrackedCells();
  auto plain = NewCell(Align::Leading);
  auto han = NewCell(Align::Leading);
  {
    auto gone = NewCell(Align::Trailing);
    gone->SetText(kHan);
  }
  plain->SetText("Server one");
  han->SetText(std::string("a") + kHan);
  EXPECT_EQ(han->Text(), std::string("a") + kHan);
  int plainRev = plain->Revision();
  EXPECT_EQ(TrackedCells(), before + 3);
  LoadKitFonts();
  RefreshCells();
  DrainPosted();
  EXPECT_EQ(han->Text(), "a?");
  EXPECT_EQ(plain->Revision(), plainRev) << "same shown text: the label is not set again";
  EXPECT_EQ(TrackedCells(), before + 2);
}

}  // namespace
}  // namespace ui
