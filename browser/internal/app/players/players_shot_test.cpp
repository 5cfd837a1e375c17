// The players dialog in a real window under a display, over a server of the
// fake farm, saved as a PNG in the build folder.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "internal/a2s/addr.h"
#include "internal/a2s/fake_farm.h"
#include "internal/app/players/players.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/window.h"

namespace players {
namespace {

using namespace std::chrono_literals;

TEST(PlayersShot, DialogWithPlayersScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  i18n::SetLanguage("en");
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"Players", 1000, 700, 0, 0, true}, &err);
  ASSERT_TRUE(win) << err;
  ui::BindUIThread();

  a2s::fake::FakeFarm farm(1, [](int) {
    a2s::fake::Behaviour b;
    b.info.name = "Vantor Public #1 | Dust Only";
    b.info.map = "de_dust2";
    b.info.players = 6;
    b.info.maxPlayers = 20;
    b.players = {{"Krieger", 31, 2710}, {"nova", 24, 1905}, {"Ash_", 17, 3600 * 2 + 61},
                 {"\xD0\x9C\xD0\xB0\xD0\xBA\xD1\x81", 12, 845}, {"bot Lenny", 3, 122}, {"zz", 0, 14}};
    return b;
  });
  ui::Dialogs dialogs(&win->GetCanvas());
  Deps deps;
  deps.Dialogs = &dialogs;
  deps.Querier.Timeout = 500ms;
  deps.AutoLoad = true;
  deps.AddFavorite = [] {};
  deps.Sort = {"score", true};
  std::atomic<bool> loaded{false};
  deps.Updated = [&](const a2s::Info*) { loaded = true; };
  auto v = open(deps, a2s::NewServerFromAddr(farm.Address(0)));

  auto end = std::chrono::steady_clock::now() + 10s;
  while ((!loaded || v->loading || v->players.empty()) && std::chrono::steady_clock::now() < end) {
    win->RenderFrame();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(v->players.size(), 6u);
  v->selectRow(1);
  for (int i = 0; i < 6; ++i) win->RenderFrame();

  std::string path = std::string(PLAYERS_SHOT_DIR) + "/players_dialog.png";
  ASSERT_TRUE(win->SaveScreenshot(path));
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700);
  std::set<uint32_t> colours;
  for (int i = 0; i < w * h; i += 7) {
    const unsigned char* p = px + i * 4;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
  }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u) << "the picture is not blank";
  v->close();
  for (int i = 0; i < 3; ++i) win->RenderFrame();
}

}  // namespace
}  // namespace players
