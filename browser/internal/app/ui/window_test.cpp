// The kit in a real window under a display: widgets, a confirmation stacked
// over a notice, a header with dividers and an undrawable character, saved
// as a PNG in the build folder.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <set>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/cell.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/copyfield.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/select.h"
#include "internal/app/ui/window.h"

namespace ui {
namespace {

TEST(Window, GalleryWithStackedDialogsScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  LoadGlyphs({ToolkitFontFile(FontStyle::Regular)}, true);
  std::string err;
  auto win = Window::Create(WindowOptions{"Kit", 900, 600, 0, 0, true}, &err);
  ASSERT_TRUE(win) << err;

  auto caption = NewCaption("Servers", Align::Leading);
  Entry entry;
  entry.placeHolder = "Filter";
  entry.SetText("dust");
  auto button = NewButtonWithIcon("Refresh", ThemeIcon("viewRefresh"), [] {});
  auto check = NewCheck("Hide full");
  check->SetChecked(true);
  auto select = NewSelect({"Any map", "de_dust2"});
  select->SetSelected("Any map");
  auto link = NewHyperlink("vantor.example", "https://vantor.example");
  auto copy = NewPasswordCopyField(nullptr);
  copy->SetText("secret");

  ColumnSet cols({"name", "players", "map"}, {320, 120, 200}, {}, 150);
  auto header = NewHeaderBar(cols.Header(
      [](const std::string& k) { return NewHeaderCell(k, Align::Leading, nullptr, nullptr); }, 30));
  cols.Cell("name")->SetSort(1);
  std::vector<WidgetPtr> rows;
  std::vector<std::shared_ptr<Cell>> cells;
  const char* data[2][3] = {{"Plain server", "12/24", "de_dust2"},
                            {"\xE4\xB8\xAD\xE6\x96\x87 server \xD0\x96", "3/16", "cs_office"}};
  for (auto& r : data) {
    std::vector<WidgetPtr> objs;
    for (const char* t : r) {
      auto c = NewCell(Align::Leading);
      c->SetText(t);
      cells.push_back(c);
      objs.push_back(c);
    }
    rows.push_back(cols.Row(objs, 28));
  }
  EXPECT_EQ(cells[3]->Text(), "?? server \xD0\x96");

  win->GetCanvas().SetContent([&] {
    float y = 10;
    auto put = [&](Widget& w, float width) {
      ImVec2 m = w.MinSize();
      w.Draw(ImVec2(10, y), ImVec2(width, std::max(m.y, 28.f)));
      y += std::max(m.y, 28.f) + 8;
    };
    put(*caption, 300);
    put(entry, 300);
    put(*button, 160);
    put(*check, 200);
    put(*select, 200);
    put(*link, 200);
    put(*copy, 300);
    header->Draw(ImVec2(10, y), ImVec2(860, 32));
    y += 34;
    for (auto& r : rows) {
      r->Draw(ImVec2(10, y), ImVec2(860, 28));
      y += 28;
    }
  });

  Dialogs dialogs(&win->GetCanvas());
  dialogs.ShowInfo("Notice", "The list was refreshed.");
  dialogs.Confirm("Remove favourite", "Remove", "Keep", "Remove this server from your favourites?",
                  [](bool) {});
  for (int i = 0; i < 6; ++i) win->RenderFrame();
  ASSERT_EQ(win->GetCanvas().Overlays().size(), 2u) << "confirmation stacked over the notice";

  int fw = 0, fh = 0;
  win->FramebufferSize(&fw, &fh);
  EXPECT_EQ(fw, 900);
  EXPECT_EQ(fh, 600);
  std::string path = std::string(UI_SHOT_DIR) + "/ui_window_gallery.png";
  ASSERT_TRUE(win->SaveScreenshot(path));

  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 600);
  std::set<uint32_t> colours;
  for (int i = 0; i < w * h; i += 7) {
    const unsigned char* p = px + i * 4;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
  }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u) << "the picture is not blank";
}

}  // namespace
}  // namespace ui
