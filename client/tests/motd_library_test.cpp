// The message-of-the-day page end to end through the built library: a downloaded page painted into texture
// strips equal to its golden picture, a click on a relative link, the linked page, and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/library_fixture.h"

namespace {

constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
// A 620 x 852 screen gives a 480-pixel content at (70, 112) with a 600-row viewport, as the goldens are laid out.
constexpr int kCx = 70, kCy = 112, kWidth = 480;

class MotdLibraryTest : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    engine.screen.width = 620;
    engine.screen.height = 852;
    engine.ext.OfferAll();
    engine.ext.Withdraw({"ORZA_DPrintf"});
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
      engine.ext.AddFontFile(font, std::string(kDejaVuDir) + font);
    engine.ext.AddFontFile("unifont.otf", "/usr/share/fonts/opentype/unifont/unifont.otf");
  }
  // One frame as the engine runs it: downloads answered, then the client-data update (the HUD's think) and the
  // redraw.
  void Frame() {
    engine.http.Deliver();
    engine.time += 0.02f;
    ClientDataRecord data{};
    lib.table.hudUpdateClientData(&data, engine.time);
    lib.table.hudRedraw(engine.time, 0);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void SendMotd(const std::string& text) { engine.messages.Send("MOTD", CMessageBuilder().Byte(1).Raw(text)); }
  // The page as the live strips hold it: the newest generation's bands in order, cut to the page width.
  std::vector<uint8_t> PagePixels(int height) {
    std::map<int, const CTestEngine::CTexture*> bands;
    int newest = -1;
    for (const auto& [id, t] : engine.textures) {
      int generation = 0, band = 0;
      if (std::sscanf(t.name.c_str(), "*motd_%d_%d", &generation, &band) != 2) continue;
      if (generation > newest) {
        newest = generation;
        bands.clear();
      }
      if (generation == newest) bands[band] = &t;
    }
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * height * 4);
    for (int row = 0; row < height; ++row) {
      auto it = bands.find(row / 512);
      if (it == bands.end()) return {};
      const CTestEngine::CTexture& t = *it->second;
      EXPECT_EQ(t.flags, 71680);
      EXPECT_EQ(t.height, 512);
      EXPECT_EQ(t.width, 512) << "the smallest power of two above 480";
      std::copy_n(&t.rgba[static_cast<size_t>(row % 512) * t.width * 4], kWidth * 4,
                  &out[static_cast<size_t>(row) * kWidth * 4]);
    }
    return out;
  }
};

TEST_F(MotdLibraryTest, APageItsRelativeLinkAndBack) {
  const std::string pages = MOTD_FIXTURES "/pages/";
  int w = 0, h = 0, n = 0;
  stbi_uc* golden = stbi_load((pages + "links.png").c_str(), &w, &h, &n, 4);
  ASSERT_NE(golden, nullptr);
  const std::vector<uint8_t> expected(golden, golden + static_cast<size_t>(w) * h * 4);
  stbi_image_free(golden);
  ASSERT_EQ(w, kWidth);

  engine.http.Script("http://127.0.0.1/motd/links.html", CHttpAnswer::File(pages + "links.html"));
  engine.http.Script("http://127.0.0.1/motd/a.html", CHttpAnswer::Text("<p>the linked page</p>"));
  ASSERT_TRUE(lib.Start(engine));
  SendMotd("http://127.0.0.1/motd/links.html");
  Frames(4);
  EXPECT_EQ(engine.http.Addresses(), std::vector<std::string>{"http://127.0.0.1/motd/links.html"});
  ASSERT_EQ(PagePixels(h), expected) << "the strips hold the golden page";

  // The link's first painted pixel: the top-left ink of "relative link", the page's first text.
  int lx = -1, ly = -1;
  for (int y = 0; y < h && ly < 0; ++y)
    for (int x = 0; x < w; ++x)
      if (expected[(static_cast<size_t>(y) * w + x) * 4 + 3] > 0) {
        lx = x, ly = y + 2;
        break;
      }
  ASSERT_GE(ly, 0);
  engine.mouseX = kCx + lx;
  engine.mouseY = kCy + ly;
  Frame();
  EXPECT_EQ(lib.table.hudKeyEvent(1, 241, nullptr), 0);
  engine.mouseX += 2;
  Frame();
  EXPECT_EQ(lib.table.hudKeyEvent(0, 241, nullptr), 0);
  Frames(4);
  EXPECT_EQ(engine.http.Addresses(),
            (std::vector<std::string>{"http://127.0.0.1/motd/links.html", "http://127.0.0.1/motd/a.html"}))
      << "clicked at page " << lx << ", " << ly;
  const std::vector<uint8_t> linked = PagePixels(h);
  ASSERT_FALSE(linked.empty());
  EXPECT_NE(linked, expected) << "the linked page is drawn";

  // Backspace brings the first page back, painted as before.
  EXPECT_EQ(lib.table.hudKeyEvent(1, 127, nullptr), 0);
  EXPECT_EQ(lib.table.hudKeyEvent(0, 127, nullptr), 0);
  Frames(2);
  EXPECT_EQ(PagePixels(h), expected);
  EXPECT_EQ(lib.table.hudKeyEvent(1, 127, nullptr), 1) << "no history left: the game gets Backspace";

  // Every strip goes with the library.
  lib.table.hudShutdown();
  EXPECT_TRUE(engine.textures.empty());
}

TEST_F(MotdLibraryTest, APageOfSelfClosedDivsIsRefusedAndSaysWhy) {
  // Downloaded, as a page from an address may be 1 MiB: 170,000 self-closed divs, each nesting one level.
  std::string page = "<html><body>";
  while (page.size() + 6 <= (1u << 20)) page += "<div/>";
  engine.http.Script("http://127.0.0.1/motd/divs.html", CHttpAnswer::Text(page + "deep"));
  ASSERT_TRUE(lib.Start(engine));
  const size_t mark = engine.log.Mark();
  SendMotd("http://127.0.0.1/motd/divs.html");
  Frames(4);
  int refused = 0;
  for (const std::string& line : engine.log.Args("conPrintf", mark)) {
    EXPECT_EQ(line.find("no TrueType font"), std::string::npos) << line;
    if (line.find("^5MOTD ^8| ^1page refused^8: its elements nest deeper than 300 levels, the HTML MOTD is shown as "
                  "text^7") != std::string::npos)
      ++refused;
  }
  EXPECT_EQ(refused, 1);
  EXPECT_TRUE(PagePixels(1).empty()) << "no strips: the text version is shown";
}

}  // namespace
