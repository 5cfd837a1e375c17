// A real window under a display: a table filled by a scan of the loopback
// farm, sorted by players with a selected row and a highlighted one, saved
// as a PNG in the build folder.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <set>
#include <thread>

#include "internal/a2s/fake_farm.h"
#include "internal/app/tab/test_support.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/window.h"
#include "internal/theme/theme.h"

namespace tab {
namespace {

using namespace std::chrono_literals;
using a2s::fake::Behaviour;

TEST(Screenshot, TableFilledFromTheFarm) {
  // A skip returns from the test here, before a window or a farm has been made.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  i18n::SetLanguage("en");
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"Vantor", 1000, 600, 0, 0, true}, &err);
  ASSERT_TRUE(win) << err;
  ui::BindUIThread();
  ui::SetTheme(ui::FromTheme(theme::New("dark", "normal")));

  const char* maps[] = {"de_dust2", "de_inferno", "cs_office", "de_nuke", "de_train", "cs_assault"};
  a2s::fake::FakeFarm farm(30, [&](int i) {
    Behaviour b;
    // Server 7 stays silent, which leaves 29 of the 30 servers online in the status checked below.
    b.kind = i == 7 ? Behaviour::Kind::Silent : Behaviour::Kind::Answer;
    // The delays run from 0 to 290 ms, so answers arrive spread out but within the 500 ms query
    // timeout set below. Only server 7 times out by design.
    b.delay = std::chrono::milliseconds(10 * i);
    b.info.name = i == 4 ? "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 public #4"
                         : "Dunmark Server #" + std::to_string(i + 1) + (i % 3 == 0 ? " | 24/7 dust" : "");
    b.info.map = maps[i % 6];
    // This yields only 0, 7 and 14, so no server reaches its 20 slots and many rows tie. That is
    // why the order check below accepts equal neighbours.
    b.info.players = static_cast<uint8_t>((i * 7) % 21);
    b.info.maxPlayers = 20;
    // Servers 2, 7, 12, 17, 22 and 27 ask for a password. Server 7 is also the silent one, so five
    // more are hidden and 30 - 1 - 5 = 24 rows remain.
    b.info.visibility = i % 5 == 2 ? 1 : 0;
    return b;
  });

  auto host = std::make_shared<testing::FakeHost>();
  host->canvas = &win->GetCanvas();
  host->cfg.ScanRefreshMs = 100;
  host->querier.Timeout = 500ms;
  auto t = New(host, std::make_shared<std::shared_mutex>(),
               Spec{.Name = "internet",
                    .LabelKey = "tab_internet",
                    .EmptyStatusKey = "label_internet_empty",
                    .Columns = DefaultColumns,
                    .CanAddFavorite = true});
  // The view is built on this thread before the scan starts, because the table's selection and
  // header updates do nothing until the list and the columns exist.
  ui::WidgetPtr view = t->Build();
  win->GetCanvas().SetContent([&] { view->Draw(ImVec2(0, 0), win->GetCanvas().Size()); });

  Source src;
  src.Load = [&](const utils::Stop&) {
    ServerList out;
    for (int i = 0; i < farm.Size(); ++i) {
      auto s = std::make_shared<model::GameServer>();
      s->IP = "127.0.0.1";
      s->Port = farm.Port(i);
      s->DisplayAddress = farm.Address(i);
      // Server 5 has 14 players and no password, so the highlighted row passes the default
      // filters.
      if (i == 5) s->HighlightColor = "#2E7D32";
      out.push_back(s);
    }
    return std::make_pair(out, true);
  };
  std::thread scan([&] { t->Scan(src); });
  auto deadline = std::chrono::steady_clock::now() + 20s;
  // Before the scan thread gets going the table is not loading either, so the loop also waits for
  // data. Frames are drawn meanwhile to keep the view running beside the scan.
  do {
    win->RenderFrame();
    std::this_thread::sleep_for(10ms);
  } while (!(t->IsLoading() == false && t->HasData()) && std::chrono::steady_clock::now() < deadline);
  // The scan thread uses the table, the source and the farm by reference, so it must end before
  // they go out of scope.
  scan.join();

  // The pointer rests on the bar, away from the rows.
  glfwSetCursorPos(win->Handle(), 995, 48);
  t->SortByColumn("players");
  for (int i = 0; i < 3; ++i) win->RenderFrame();
  // With nothing selected, the first move down picks row 0 and the second picks row 1.
  t->MoveSelection(false);
  t->MoveSelection(false);
  for (int i = 0; i < 4; ++i) win->RenderFrame();

  // The default checks hide the silent server and the five with a password.
  EXPECT_EQ(host->lastStatus(), "Show: 24 | Online: 29 | All: 30");
  ServerList rows = t->Rows();
  ASSERT_EQ(rows.size(), 24u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(rows[i - 1]->Players, rows[i]->Players);
  EXPECT_EQ(t->selectedIndex(), 1);
  // A first sort by a column leaves it unreversed; for a column that starts with its largest
  // values the arrow state is then 2.
  EXPECT_EQ(t->columns()->Cell("players")->Sort(), 2);

  std::string path = std::string(TAB_SHOT_DIR) + "/tab_farm_table.png";
  ASSERT_TRUE(win->SaveScreenshot(path));
  int w = 0, h = 0, n = 0;
  // Asking for four channels fixes the stride at 4 bytes a pixel, whatever the PNG stores.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 600);
  std::set<uint32_t> colours;
  // Every seventh pixel is enough: 600,000 pixels give 85,715 samples. Alpha is left out of the
  // packed colour.
  for (int i = 0; i < w * h; i += 7) colours.insert(px[i * 4] << 16 | px[i * 4 + 1] << 8 | px[i * 4 + 2]);
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u) << "the picture is not blank";
}

}  // namespace
}  // namespace tab
