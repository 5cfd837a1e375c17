// Repair of server texts: UTF-8 kept, stray bytes dropped, Windows-1251
// decoded.
#include "internal/a2s/text_repair.h"

#include <gtest/gtest.h>

namespace {

// Runs raw byte strings through the repair and compares the results with UTF-8 literals. The table
// follows fixEncoding from end to end, and the later tests take up the choice between UTF-8 and
// Windows-1251 and the repair of a whole Info.
TEST(FixEncoding, RepairsAndCleans) {
  struct Case {
    const char* what;
    std::string in;
    std::string want;
  } cases[] = {
      {"ascii", "Plain Server", "Plain Server"},
      {"empty", "", ""},
      {"valid utf-8", "Сервер №1", "Сервер №1"},
      {"windows-1251", "\xD1\xE5\xF0\xE2\xE5\xF0", "Сервер"},
      {"windows-1251 upper half", "\xA8\xB8\xB9\x88\x85", "Ёё№€…"},
      {"two letters and a stray byte", "\xD0\x9F\xD1\x80\xFF", "Пр"},
      {"one letter and two stray bytes", "\xD0\x9F\xFF\xFE", "Рџяю"},
      {"undefined 0x98 is removed",
       "a\x98"
       "b",
       "ab"},
      {"cleaned afterwards", "  two\n\nlines  ", "two lines"},
      {"truncated sequence", "ok\xD0", "okР"},
  };
  for (const auto& c : cases) EXPECT_EQ(a2s::fixEncoding(c.in), c.want) << c.what;
}

TEST(FixEncoding, MostlyUTF8CountsSequencesAgainstStrayBytes) {
  EXPECT_FALSE(a2s::mostlyUTF8(""));
  // ASCII bytes count on neither side, so the sequence count stays 0 and the answer is false.
  EXPECT_FALSE(a2s::mostlyUTF8("ascii only"));
  EXPECT_TRUE(a2s::mostlyUTF8("\xD0\x9F\xFF"));
  EXPECT_TRUE(a2s::mostlyUTF8("\xD0\x9F\xD1\x80\xFF\xFE"));  // ties count as mostly
  EXPECT_FALSE(a2s::mostlyUTF8("\xD0\x9F\xFF\xFE"));
  EXPECT_TRUE(a2s::mostlyUTF8("\xEF\xBF\xBD\xFF"));  // a real U+FFFD is a sequence
  EXPECT_FALSE(a2s::mostlyUTF8("\xC0\x80"));         // overlong forms are stray bytes
  EXPECT_EQ(a2s::toUTF8("\xD0\x9F\xFF"), "П");
  // Both bytes are strays and there are no sequences, so each byte becomes one Windows-1251
  // letter.
  EXPECT_EQ(a2s::toUTF8("\xC0\x80"), "АЂ");
}

TEST(FixEncoding, RepairsEveryTextOfAnAnswer) {
  a2s::Info info;
  info.Name = "\xD1\xE5\xF0\xE2\xE5\xF0";
  info.MapName = " de_dust2\n";
  // Two sequences outweigh one stray byte, so 0xFF is dropped and the letters stay.
  info.Game = "Dunmark\xFF\xD0\x9F\xD0\x9F";
  info.Players = 3;
  a2s::repairInfoTexts(info);
  EXPECT_EQ(info.Name, "Сервер");
  EXPECT_EQ(info.MapName, "de_dust2");
  EXPECT_EQ(info.Game, "DunmarkПП");
  // Fields other than the three texts must come through unchanged.
  EXPECT_EQ(info.Players, 3);
}

}  // namespace
