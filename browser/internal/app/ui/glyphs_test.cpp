// Glyph coverage and drawable texts, with the installed fonts.
#include <gtest/gtest.h>

#include "internal/app/ui/cell.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/testenv/own_process.h"

namespace ui {
namespace {

// U+4E2D (a CJK ideograph): no installed font here draws it.
const char* kHan = "\xE4\xB8\xAD";

void LoadKitFonts() {
  LoadGlyphs({ToolkitFontFile(FontStyle::Regular), "", ToolkitFontFile(FontStyle::Regular)}, false);
}

// The fonts load once per process, at start-up: what comes before and the
// change they bring need a process of their own.
TEST(GlyphsInOwnProcess, BeforeLoadingTextsOnlyGetCleaned) {
  if (testenv::RanInOwnProcess()) return;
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
       "b"},                                                   // joiner between drawables
      {"\xF0\x9F\x98\x80\xE2\x80\x8D\xF0\x9F\x98\x80", "??"},  // astral emoji: joiner after a replaced one goes
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayText(c.in), c.want) << c.in;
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
