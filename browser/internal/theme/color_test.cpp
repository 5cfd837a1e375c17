// Contrast arithmetic and colour texts.
#include <gtest/gtest.h>

#include "internal/theme/color.h"

namespace theme {
namespace {

// Pins the results of the colour arithmetic: the ends of the contrast scale, blending, the way to
// HSL and back, the search for a readable lightness and the accepted hex texts. Unusual alpha
// values recur to show where alpha is kept, ignored or replaced.
constexpr RGBA kBlack{0, 0, 0, 255};
constexpr RGBA kWhite{255, 255, 255, 255};

TEST(Color, ContrastEnds) {
  EXPECT_DOUBLE_EQ(contrast(kBlack, kWhite), 21.0);
  EXPECT_DOUBLE_EQ(contrast(kWhite, kBlack), 21.0);
  EXPECT_DOUBLE_EQ(contrast(RGBA{10, 20, 30, 0}, RGBA{10, 20, 30, 255}), 1.0);  // alpha ignored
  EXPECT_EQ(textOn(kBlack), kWhite);
  EXPECT_EQ(textOn(kWhite), (RGBA{0x10, 0x12, 0x16, 0xFF}));
}

TEST(Color, BlendOverRoundsAndIsOpaque) {
  // Red is 255 * 128/255 = 128 and blue 255 - 128 = 127; the background's alpha of 10 has no
  // influence.
  EXPECT_EQ(blendOver(RGBA{255, 0, 0, 128}, RGBA{0, 0, 255, 10}), (RGBA{128, 0, 127, 255}));
  EXPECT_EQ(blendOver(RGBA{1, 2, 3, 0}, RGBA{9, 9, 9, 9}), (RGBA{9, 9, 9, 255}));
  EXPECT_EQ(blendOver(RGBA{1, 2, 3, 255}, RGBA{9, 9, 9, 9}), (RGBA{1, 2, 3, 255}));
}

TEST(Color, HslRoundTripsEveryByteColour) {
  // A coarse sweep of the cube, grey and pure hues included.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        // 15 divides 255, so both ends of each channel are hit: 18 values each, 5832 colours. The
        // alpha of 77 comes back through fromHSL's base.
        const RGBA c{uint8_t(r), uint8_t(g), uint8_t(b), 77};
        const HSL h = toHSL(c);
        EXPECT_EQ(fromHSL(c, h.H, h.S, h.L), c) << Hex(c);
      }
}

TEST(Color, ReadableOnStepsTheLightness) {
  const RGBA grey{0x80, 0x80, 0x80, 0x40};
  EXPECT_EQ(readableOn(grey, kWhite, 1.0), grey);  // already enough
  // This grey has a contrast of about 3.95 on white, so reaching 4.5 takes real steps.
  const RGBA dark = readableOn(grey, kWhite, 4.5);
  EXPECT_GE(contrast(dark, kWhite), 4.5);
  EXPECT_LT(dark.R, 0x80);
  EXPECT_EQ(dark.A, 0x40);  // alpha kept
  const RGBA light = readableOn(grey, kBlack, 12);
  EXPECT_GE(contrast(light, kBlack), 12);
  EXPECT_GT(light.R, 0x80);
  // No two colours exceed 21, so the search runs on to full lightness.
  EXPECT_EQ(readableOn(grey, kBlack, 30), (RGBA{255, 255, 255, 0x40}));  // unreachable: the end of the steps
}

TEST(Color, HexTexts) {
  struct Case {
    const char* text;
    std::optional<RGBA> want;
  };
  // "+1234567" and "0x123456" have eight characters, so counting them alone would not refuse them.
  const Case cases[] = {
      {"#1a73b8", RGBA{0x1A, 0x73, 0xB8, 0xFF}},
      {" 1A73B880 ", RGBA{0x1A, 0x73, 0xB8, 0x80}},
      {"#00000000", RGBA{0, 0, 0, 0}},
      {"#fff", std::nullopt},
      {"##123456", std::nullopt},
      {"#12345g", std::nullopt},
      {"+1234567", std::nullopt},
      {"0x123456", std::nullopt},
      {"#1234567", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHexColor(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace theme
