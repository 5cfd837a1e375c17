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
  auto header = NewHeaderBar(
      cols.Header([](const std::string& k) { return NewHeaderCell(k, Align::Leading, nullptr, nullptr); }, 30));
  cols.Cell("name")->SetSort(1);
  // Each cell is kept twice, in its row as a plain widget and in cells under its own type. With
  // three cells to a row, cells[3] further down is the first cell of the second row.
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
  // A character no installed face draws becomes "?"; a machine whose fallback fonts reach the Han block draws it.
  EXPECT_EQ(cells[3]->Text(), Covered(0x4E2D) ? std::string(data[1][0]) : std::string("?? server \xD0\x96"));

  // The closure refers to the locals around it and runs inside RenderFrame, so no frame may be
  // drawn once they are gone.
  win->GetCanvas().SetContent([&] {
    float y = 10;
    // Stacks widgets downwards: each gets its minimum height, but no less than 28, and a gap of 8
    // follows. A widget with a minimum height of 20 moves y from 10 to 46.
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
  dialogs.Confirm("Remove favourite", "Remove", "Keep", "Remove this server from your favourites?", [](bool) {});
  // RenderFrame draws whether or not the window is marked dirty, so six calls give six frames
  // without the loop.
  for (int i = 0; i < 6; ++i) win->RenderFrame();
  ASSERT_EQ(win->GetCanvas().Overlays().size(), 2u) << "confirmation stacked over the notice";

  int fw = 0, fh = 0;
  // The window was asked for in screen units and this size is in pixels; the two agree only on a
  // display with a scale of 1.
  win->FramebufferSize(&fw, &fh);
  EXPECT_EQ(fw, 900);
  EXPECT_EQ(fh, 600);
  std::string path = std::string(UI_SHOT_DIR) + "/ui_window_gallery.png";
  ASSERT_TRUE(win->SaveScreenshot(path));

  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels whatever the file holds, which is what makes the step
  // of 4 bytes per pixel below right; n receives the file's own count.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 600);
  std::set<uint32_t> colours;
  // Every seventh pixel is looked at, about 77,000 of 540,000. As 900 is not a multiple of 7, the
  // sampled columns shift from row to row.
  for (int i = 0; i < w * h; i += 7) {
    const unsigned char* p = px + i * 4;
    colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
  }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u) << "the picture is not blank";
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

// Collects every third pixel's colour as a packed 24-bit value without alpha, and hands the
// picture's size back through w and h. A file that cannot be decoded gives an empty set, which
// then fails the callers' minimum counts.
std::set<uint32_t> Colours(const std::string& path, int* w, int* h) {
  int n = 0;
  unsigned char* px = stbi_load(path.c_str(), w, h, &n, 4);
  std::set<uint32_t> out;
  if (!px) return out;
  for (int i = 0; i < *w * *h; i += 3) {
    const unsigned char* p = px + i * 4;
    out.insert(p[0] << 16 | p[1] << 8 | p[2]);
  }
  stbi_image_free(px);
  return out;
}

TEST(Window, ASecondWindowSharesTheLoopAndLeavesTheFirstIntact) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  std::string err;
  auto main = Window::Create(WindowOptions{"Main", 600, 400, 0, 0, true}, &err);
  ASSERT_TRUE(main) << err;
  WindowOptions o{"Second", 400, 400, 0, 0, true};
  o.resizable = false;
  o.centered = true;
  auto second = Window::Create(o, &err);
  ASSERT_TRUE(second) << err;
  EXPECT_EQ(glfwGetWindowAttrib(second->Handle(), GLFW_RESIZABLE), GLFW_FALSE);
  // Create adds the monitor's own position to half the spare room. The expected values leave that
  // position out, so they hold for a primary monitor at the desktop's origin. In a mode 1280 wide,
  // x is (1280 - 400) / 2 = 440, give or take 2.
  if (const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor())) {
    int x = 0, y = 0;
    second->Position(&x, &y);
    EXPECT_NEAR(x, (mode->width - 400) / 2, 2);
    EXPECT_NEAR(y, (mode->height - 400) / 2, 2);
  }

  // Labels: nothing that hovering pointers of other tests could change.
  Label mainText("main window text"), secondText("second window");
  main->GetCanvas().SetContent([&] { mainText.Draw(ImVec2(20, 20), ImVec2(300, 30)); });
  second->GetCanvas().SetContent([&] { secondText.Draw(ImVec2(20, 20), ImVec2(300, 30)); });
  // Keys typed in one window reach only that window's canvas.
  std::vector<int> mainKeys, secondKeys;
  main->GetCanvas().OnTypedKey = [&](const KeyEvent& k) { mainKeys.push_back(k.key); };
  second->GetCanvas().OnTypedKey = [&](const KeyEvent& k) { secondKeys.push_back(k.key); };
  // A new window starts dirty: the first turn draws it and sets extra_ to 2, and the next two draw
  // it while counting down to 0. The fourth draws only on new input or a request, so the counts
  // below are reached with one frame to spare.
  for (int i = 0; i < 4; ++i) Window::Pump();
  EXPECT_GE(main->FramesDrawn(), 2);
  EXPECT_GE(second->FramesDrawn(), 2);

  std::string before = std::string(UI_SHOT_DIR) + "/ui_two_windows_main_before.png";
  std::string shot2 = std::string(UI_SHOT_DIR) + "/ui_two_windows_second.png";
  ASSERT_TRUE(main->SaveScreenshot(before));
  ASSERT_TRUE(second->SaveScreenshot(shot2));
  int w = 0, h = 0;
  EXPECT_GT(Colours(shot2, &w, &h).size(), 8u) << "the second window shows its text";
  EXPECT_EQ(w, 400);

  // Queued straight on the canvas, past GLFW and OnKey. Both windows then draw a frame, so a key
  // delivered to the wrong canvas would turn up in mainKeys.
  second->GetCanvas().QueueKey(KeyEvent{GLFW_KEY_ESCAPE, 0});
  main->RenderFrame();
  second->RenderFrame();
  EXPECT_TRUE(mainKeys.empty());
  EXPECT_EQ(secondKeys, std::vector<int>{GLFW_KEY_ESCAPE});

  bool closed = false;
  // Turn moves this function out of the window before calling it, so resetting second does not
  // destroy the closure while it runs.
  second->OnClosed = [&] {
    closed = true;
    second.reset();  // the owner may destroy it here
  };
  second->Close();
  // Pump names no main window, so this single turn skips the closing window's frame, hides it and
  // calls OnClosed.
  Window::Pump();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(second);
  // The first window's font texture survives the second's renderer.
  RequestRedraw();
  // SaveScreenshot writes the last drawn frame, so main has to draw again after the second window
  // is gone; otherwise the old pixels would be compared with themselves.
  for (int i = 0; i < 3; ++i) Window::Pump();
  std::string after = std::string(UI_SHOT_DIR) + "/ui_two_windows_main_after.png";
  ASSERT_TRUE(main->SaveScreenshot(after));
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  auto c1 = Colours(before, &w1, &h1);
  auto c2 = Colours(after, &w2, &h2);
  EXPECT_GT(c2.size(), 8u);
  EXPECT_EQ(c1, c2);
}

}  // namespace
}  // namespace ui
