// Hostile pages: each builds within bounds or falls back to the text version, and none crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_document.h"
#include "tests/motd_page_fixture.h"

namespace {

// The '=' goes in even when the encoded text ends without padding, so the tag's letters and digits
// can't be read as picture data.
std::string DataPng(const std::string& png, const std::string& tag = "") {
  // Bytes after the padding are skipped by the decoder but keep the addresses apart.
  return "data:image/png;base64," + Base64(png) + (tag.empty() ? "" : "=" + tag);
}

// page is a plain function pointer, so a case's lambda can't capture, and a multi-megabyte page is
// built only when its own test runs. builds is the result expected from Build.
struct HostileCase {
  const char* name;
  std::string (*page)();
  bool builds;
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const HostileCase kCases[] = {
    {"nested_100000", [] { return Repeat("<div>", 100000) + "x"; }, false},
    {"nested_tables", [] { return Repeat("<table><tr><td>", 50000); }, false},
    {"twenty_nested_tables", [] { return Repeat("<table><tr><td>", 20) + "x"; }, false},
    {"styled_as_tables", [] { return Repeat("<div style='display:table-cell'>", 20) + "x"; }, false},
    {"misnested_formatting", [] { return Repeat("<b><i><u>x</b></i></u><p><s>y</p></s>", 20000); }, true},
    {"declared_65535",
     [] {
       std::string html;
       // At four bytes a pixel each header claims about 16 GiB, so a decoder that allocates before
       // checking the size would fail here.
       for (int i = 0; i < 5; ++i)
         html += "<img src=\"" + DataPng(MakePngHeaderOnly(65535, 65535), std::to_string(i)) + "\">";
       return html;
     },
     true},
    {"dozens_of_4096",
     [] {
       const std::string side = ReadFile(MOTD_FIXTURES "/pictures/side4096.png");
       std::string html;
       for (int i = 0; i < 10; ++i) html += "<img width=20 height=20 src=\"" + DataPng(side, std::to_string(i)) + "\">";
       return html;
     },
     true},
    {"broken_utf8",
     [] {
       // A \x escape takes in every hex digit after it, so the character following each escape
       // must not be one, as the x in "\x82x" is not.
       return std::string(
           "<style>p { font-family: '\xFF\xFE'; } \xC0\xAF { color: red }</style>"
           "<p title='\xE2\x82' class=\"\xF0\x9F\">t\xC3(\xE2\x82x\xF0\x9F\x98 \xFF\xFE end</p>"
           "<p style=\"color: \xE2\x82\xAC; font-size: 1\xC3\xA9px\">more</p>");
     },
     true},
    {"4mib_of_short_words", [] { return Repeat("ab cd ", (4u << 20) / 6); }, true},
    {"one_4mib_word", [] { return std::string(4u << 20, 'w'); }, true},
    {"huge_font_sizes",
     [] {
       return std::string(
           "<p style='font-size:100000px'>W</p><p style='font-size:2000000000px'>x</p>"
           "<p style='font-size:-5px'>y</p><h1 style='font-size:99999em'>z</h1>");
     },
     true},
    {"one_pixel_tile_8192_rows",
     [] {
       return "<div style=\"height:9000px;background:url('" + DataPng(MakePng(1, 1, {10, 20, 30, 255})) +
              "') repeat\"></div>";
     },
     true},
    {"backgrounds_far_off",
     [] {
       // 2000000000 still fits a 32-bit int, but adding two of them gives 4000000000, which does
       // not.
       const std::string dot = DataPng(MakePng(1, 1, {10, 20, 30, 255}));
       return "<div style=\"height:100px;background:url('" + dot +
              "') repeat;background-position:-2000000000px -2000000000px\"></div>"
              "<div style=\"height:100px;background:url('" +
              dot +
              "') no-repeat;background-position:2000000000px 5px\"></div>"
              "<div style=\"position:absolute;left:-2000000000px;top:2000000000px;width:50px;height:50px;"
              "background:#ff0000\"></div>";
     },
     true},
};

class MotdHostileTest : public CMotdPageTest, public testing::WithParamInterface<HostileCase> {};

// The checks after Build also run for refused pages, so a document that fails to build must still
// have a pixel buffer matching its width and height at four bytes a pixel.
TEST_P(MotdHostileTest, StaysBounded) {
  OfferDejaVu();
  const std::string html = GetParam().page();
  MotdDocument d;
  EXPECT_EQ(d.Build(html, 1024, 8192, Settings()), GetParam().builds);
  EXPECT_LE(d.height, 8192);
  EXPECT_EQ(d.pixels.size(), static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4);
  EXPECT_LE(MotdImageLoader::DecodedBytes(), MotdImageLoader::kDecodedBudget);
  for (const MotdTextBox& b : d.boxes) EXPECT_LT(b.y, 8192);
}

// Without this name function the tests would be numbered, and a failure would not say which page
// caused it.
INSTANTIATE_TEST_SUITE_P(Pages, MotdHostileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
