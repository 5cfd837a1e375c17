// Shared by the page tests: a page's table in a real window under a display
// with the dark theme, saved as a PNG in the build folder.
#pragma once

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "internal/a2s/fake_farm.h"
#include "internal/app/tab/tab.h"
#include "internal/app/tab/test_support.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/window.h"
#include "internal/theme/theme.h"

namespace pagetest {

// A game server of some variety for the pictures: name, map and counts.
inline a2s::fake::Behaviour sampleServer(int i) {
  static const char* maps[] = {"de_dust2", "de_inferno", "cs_office", "de_nuke", "de_train", "cs_assault"};
  static const char* names[] = {"Vantor Public", "Dust Only 24/7",
                                "Night Owls",    "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 server",
                                "Office Hours",  "Clan War Practice",
                                "Retro Maps",    "Newcomers Welcome"};
  a2s::fake::Behaviour b;
  b.info.name = std::string(names[i % 8]) + " #" + std::to_string(i + 1);
  b.info.map = maps[i % 6];
  b.info.players = static_cast<uint8_t>((i * 7 + 3) % 21);
  b.info.maxPlayers = 20;
  b.delay = std::chrono::milliseconds(3 * i);
  return b;
}

// The window is made first, so that the page's table can name its canvas.
class Shot {
 public:
  // False (and the test skipped) without a display.
  bool open(int width = 1000, int height = 600) {
    width_ = width;
    height_ = height;
    if (!std::getenv("DISPLAY")) return false;
    i18n::SetLanguage("en");
    ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
    std::string err;
    win_ = ui::Window::Create(ui::WindowOptions{"Vantor", width, height, 0, 0, true}, &err);
    EXPECT_TRUE(win_) << err;
    if (!win_) return false;
    ui::BindUIThread();
    ui::SetTheme(ui::FromTheme(theme::New("dark", "normal")));
    return true;
  }
  ui::Canvas* canvas() { return &win_->GetCanvas(); }

  // Draws the table over the whole window, refilters it and saves the
  // picture; the table's host must name this canvas.
  void save(tab::Tab& t, const std::string& path) {
    ui::WidgetPtr view = t.Build();
    win_->GetCanvas().SetContent([&] { view->Draw(ImVec2(0, 0), win_->GetCanvas().Size()); });
    t.ApplyFilters();
    render(8);
    savePicture(path);
    win_->GetCanvas().SetContent(nullptr);
  }
  void render(int frames) {
    for (int i = 0; i < frames; ++i) win_->RenderFrame();
  }
  // Saves what the window shows and checks that it is a picture.
  void savePicture(const std::string& path) {
    ASSERT_TRUE(win_->SaveScreenshot(path));
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, width_);
    EXPECT_EQ(h, height_);
    std::set<uint32_t> colours;
    for (int i = 0; i < w * h; i += 7) colours.insert(px[i * 4] << 16 | px[i * 4 + 1] << 8 | px[i * 4 + 2]);
    stbi_image_free(px);
    EXPECT_GT(colours.size(), 20u) << "the picture is not blank";
  }

 private:
  std::unique_ptr<ui::Window> win_;
  int width_ = 0, height_ = 0;
};

}  // namespace pagetest
