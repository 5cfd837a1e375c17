// A test engine that offers DejaVu fonts and game files to the message-of-the-day layout, and small picture makers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/motd_fetcher.h"
#include "extensions/motd_fonts.h"
#include "extensions/motd_images.h"
#include "extensions/motd_settings.h"
#include "tests/ext_fixture.h"

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";

class CMotdPageTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    MotdFontSet::ResetProcessState();
    MotdImageLoader::ResetProcessState();
    MotdFetcher::ResetProcessState();
    engine.ext.OfferAll();
    Start(/*mobile=*/true);
  }
  void TearDown() override {
    MotdFontSet::ResetProcessState();
    MotdImageLoader::ResetProcessState();
    MotdFetcher::ResetProcessState();
  }
  // The three DejaVu roles, under the names a Debian engine would give them.
  void OfferDejaVu() {
    engine.ext.AddFontFile("DejaVuSans.ttf", std::string(kDejaVu) + "DejaVuSans.ttf");
    engine.ext.AddFontFile("DejaVuSans-Bold.ttf", std::string(kDejaVu) + "DejaVuSans-Bold.ttf");
    engine.ext.AddFontFile("DejaVuSansMono.ttf", std::string(kDejaVu) + "DejaVuSansMono.ttf");
  }
  MotdPageSettings Settings() {
    MotdPageSettings s;
    s.loadFile = [this](const std::string& path, std::vector<uint8_t>& bytes) {
      const std::string* file = engine.files.Find(path);
      if (!file || file->empty()) return false;
      bytes.assign(file->begin(), file->end());
      return true;
    };
    s.print = [this](const std::string& text) { printed.push_back(text); };
    s.fontGet = reinterpret_cast<ExtFontGetFn>(engine.ext.Object("ORZA_Font_Get"));
    s.fontSize = 16;
    s.viewportHeight = 600;
    s.screenWidth = 1920;
    s.screenHeight = 1080;
    return s;
  }

  std::vector<std::string> printed;
};

// Pictures as a page would carry them, made here so each test shows its pixels.
std::string MakePng(int width, int height, const std::vector<uint8_t>& rgba);
std::string MakeBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// A PNG whose header declares this size over almost no data.
std::string MakePngHeaderOnly(uint32_t width, uint32_t height);
std::string Base64(const std::string& bytes);
std::string ReadFile(const std::string& path);
// A hostile page's body: one piece, many times over.
std::string Repeat(const std::string& piece, size_t times);
