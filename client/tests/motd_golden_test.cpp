// Fixture pages painted at a fixed width and compared exactly with their expected pictures
// (fixtures/motd/README.md gives the one command that regenerates them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "extensions/motd_document.h"
#include "stb_image.h"
#include "stb_image_write.h"
#include "tests/motd_page_fixture.h"

namespace {

// Each fixture page is built from its HTML at this width with a known set of fonts, and its pixels
// must equal the stored PNG exactly. On a mismatch the painted page and a picture of the
// differences are written out before the test fails. With MOTD_GOLDEN_UPDATE set, the expected
// picture is replaced instead and the test is skipped.
constexpr int kWidth = 480;
constexpr int kMaxHeight = 8192;

class MotdGolden : public CMotdPageTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    CMotdPageTest::SetUp();
    // The fonts have to be on offer before Build, which needs them to lay out and paint the page.
    OfferDejaVu();
    engine.ext.AddFontFile("unifont.otf", "/usr/share/fonts/opentype/unifont/unifont.otf");
  }
};

// A template because the page's pixels and the diff are different container types. Rows are packed
// without padding, so one row is w * 4 bytes.
template <class Pixels>
bool WritePng(const std::string& path, int w, int h, const Pixels& rgba) {
  return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

TEST_P(MotdGolden, PaintsAsExpected) {
  const std::string name = GetParam();
  const std::string pages = MOTD_FIXTURES "/pages/";
  const std::string html = ReadFile(pages + name + ".html");
  ASSERT_FALSE(html.empty()) << pages + name + ".html";
  MotdDocument d;
  ASSERT_TRUE(d.Build(html, kWidth, kMaxHeight, Settings()));
  const std::string expectedPath = pages + name + ".png";
  // Being set is enough, whatever the value. The skip keeps a regenerating run from looking like a
  // passed comparison.
  if (std::getenv("MOTD_GOLDEN_UPDATE")) {
    ASSERT_TRUE(WritePng(expectedPath, d.width, d.height, d.pixels));
    GTEST_SKIP() << "wrote " << expectedPath;
  }
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so the buffer has w * h * 4
  // bytes.
  stbi_uc* expected = stbi_load(expectedPath.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(expected, nullptr) << "no expected picture " << expectedPath;
  MotdPixels want(expected, expected + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(expected);
  // The sizes are compared as well, since 2 x 8 and 4 x 4 pictures have equally many bytes.
  if (w == d.width && h == d.height && want == d.pixels) return;

  const std::filesystem::path out = MOTD_GOLDEN_OUT;
  std::filesystem::create_directories(out);
  const std::string actualPath = (out / (name + ".actual.png")).string();
  const std::string diffPath = (out / (name + ".diff.png")).string();
  WritePng(actualPath, d.width, d.height, d.pixels);
  // Changed pixels red over a dimmed copy of the actual page.
  std::vector<uint8_t> diff(d.pixels.size());
  size_t changed = 0;
  for (size_t i = 0; i < d.pixels.size(); i += 4) {
    // The bound comes first, so a page longer than the expected picture isn't compared past its
    // end; the extra pixels count as changed.
    const bool same = i + 3 < want.size() && std::equal(&d.pixels[i], &d.pixels[i] + 4, &want[i]);
    changed += !same;
    // An unchanged 200 is dimmed to 50, while a changed pixel becomes 255, 0, 0.
    diff[i] = same ? d.pixels[i] / 4 : 255;
    diff[i + 1] = same ? d.pixels[i + 1] / 4 : 0;
    diff[i + 2] = same ? d.pixels[i + 2] / 4 : 0;
    diff[i + 3] = 255;
  }
  WritePng(diffPath, d.width, d.height, diff);
  ADD_FAILURE() << name << ": expected " << w << " x " << h << ", painted " << d.width << " x " << d.height << ", "
                << changed << " pixels differ; actual " << actualPath << ", diff " << diffPath;
}

// Each value names both the .html and the .png file and also becomes the test's name, so it may
// hold only characters that gtest allows there.
INSTANTIATE_TEST_SUITE_P(Pages, MotdGolden,
                         testing::Values("headings", "lists", "table", "inline", "rounded", "picture", "repeat", "tall",
                                         "cyrillic", "links"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
