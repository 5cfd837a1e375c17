// Colour texts.
#include "internal/utils/color.h"

#include <gtest/gtest.h>

namespace {

// Tables of accepted and rejected colour texts for both functions, covering white space (also the
// no-break space, bytes C2 A0), a doubled "#", wrong lengths and stray letters.
TEST(NormalizeHexColor, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"  #a1b2c3  ", "#A1B2C3"},
      {"a1b2c3d4", "#A1B2C3D4"},
      {"#FFFFFF", "#FFFFFF"},
      {"abc", ""},
      {"##a1b2c3", ""},
      {"a1b2g3", ""},
      {"", ""},
      {"#a1b2c3d", ""},
      {"\xC2\xA0#00ff00\t", "#00FF00"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(utils::NormalizeHexColor(in), want) << in;
}

// A bad digit in red, green or blue clears the whole colour, one in alpha does not; 80 reads as
// 128.
TEST(ParseHexColor, Table) {
  using utils::Color;
  const std::pair<const char*, Color> cases[] = {
      {"#102030", {0x10, 0x20, 0x30, 255}},
      {" #10203080 ", {0x10, 0x20, 0x30, 128}},
      {"#102030zz", {0x10, 0x20, 0x30, 255}},
      {"#1020x0", {}},
      {"red", {}},
      {"#10203", {}},
      {"", {}},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(utils::ParseHexColor(in), want) << in;
}

}  // namespace
