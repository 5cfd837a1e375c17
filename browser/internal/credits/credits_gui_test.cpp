// The credits content in headless frames (keys, cards) and the real window
// under a display: one at most, fixed and centred, closed by its keys, with
// a screenshot in the build folder.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <set>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/harness_test.h"
#include "internal/app/ui/window.h"
#include "internal/credits/cards.h"
#include "internal/credits/credits.h"

namespace credits {
namespace {

// Tests the credits content by driving its widgets and watching the outcome. Content builds a view
// whose close callback merely counts, draws it on a headless canvas and passes typed keys to it,
// so a test sends keys or clicks and then reads the counter. The card test compares minimum
// heights to see which parts were left out. The window test goes through Show and OpenWindow
// instead, and pumps the loop after a request before it looks at the result. The callbacks capture
// this, so a Content must stay where it was built.
struct Content : ui::testing::Frames {
  Content() : Frames(ImVec2(kWindowWidth, kWindowHeight)) {
    v = newView([this] { ++closes; });
    canvas.SetContent([this] { v.root->Draw(ImVec2(0, 0), canvas.Size()); });
    canvas.OnTypedKey = [this](const ui::KeyEvent& k) { v.onKey(k); };
    Frame();
  }
  view v;
  int closes = 0;
};

TEST(CreditsContent, EscapeReturnAndKeypadEnterCloseOtherKeysDoNot) {
  Content c;
  for (int key : {GLFW_KEY_SPACE, GLFW_KEY_A, GLFW_KEY_F5, GLFW_KEY_DOWN}) c.Key(key);
  EXPECT_EQ(c.closes, 0);
  c.Key(GLFW_KEY_ESCAPE);
  // The view stays alive after closing here, so the count keeps adding up over the three keys.
  EXPECT_EQ(c.closes, 1);
  c.Key(GLFW_KEY_ENTER);
  EXPECT_EQ(c.closes, 2);
  c.Key(GLFW_KEY_KP_ENTER);
  EXPECT_EQ(c.closes, 3);
}

TEST(CreditsContent, TheOkButtonCloses) {
  Content c;
  c.Frame();
  ImVec2 at = c.v.ok->LastCenter();
  ASSERT_GT(at.y, kWindowHeight / 2) << "the button sits at the bottom";
  EXPECT_NEAR(at.x, kWindowWidth / 2.0f, 1);
  c.Click(at);
  EXPECT_EQ(c.closes, 1);
}

TEST(CreditsContent, EmptyNameOrRoleAndNoLinksLeaveTheirLinesOut) {
  ui::testing::Frames f;  // fonts and a context for measuring
  f.Frame();
  float full = newCard("Name", "Role", {Link{"a", "https://a.example"}})->MinSize().y;
  float noRole = newCard("Name", "", {Link{"a", "https://a.example"}})->MinSize().y;
  float nameOnly = newCard("Name", "", {})->MinSize().y;
  float empty = newCard("", "", {})->MinSize().y;
  EXPECT_LT(noRole, full);
  EXPECT_LT(nameOnly, noRole);
  // 12 above and 12 below from the card's inset; the empty box inside adds nothing.
  EXPECT_FLOAT_EQ(empty, 24) << "only the insets remain";
  // A very long name wraps onto more lines instead of running out.
  float longName = newCard(std::string(200, 'W'), "", {})->MinSize().y;
  EXPECT_GT(longName, nameOnly * 2);
  // 32 is the card's left and right inset together, and 1 leaves room for rounding.
  EXPECT_LE(newCard(std::string(200, 'W'), "", {})->MinSize().x, contentMaxWidth() + 32 + 1);
}

TEST(CreditsWindow, OneWindowFixedCentredClosedByItsKeysWithScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  ui::BindUIThread();
  std::string err;
  auto main = ui::Window::Create(ui::WindowOptions{"Main", 640, 480, 0, 0, true}, &err);
  ASSERT_TRUE(main) << err;
  Show(main.get());
  // Show hands the work to the UI loop, so the window is looked for only after a pump.
  ui::Window::Pump();
  ui::Window* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(glfwGetWindowAttrib(w->Handle(), GLFW_RESIZABLE), GLFW_FALSE);
  int fw = 0, fh = 0;
  w->FramebufferSize(&fw, &fh);
  EXPECT_EQ(fw, kWindowWidth);
  EXPECT_EQ(fh, kWindowHeight);
  if (const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor())) {
    int x = 0, y = 0;
    w->Position(&x, &y);
    // On a screen 1920 wide, for example, x should be (1920 - 400) / 2 = 760, give or take 2.
    EXPECT_NEAR(x, (mode->width - kWindowWidth) / 2, 2);
    EXPECT_NEAR(y, (mode->height - kWindowHeight) / 2, 2);
  }
  // A second request brings the same window forward.
  Show(main.get());
  ui::Window::Pump();
  EXPECT_EQ(OpenWindow(), w);
  for (int i = 0; i < 6; ++i) {
    ui::RequestRedraw();
    ui::Window::Pump();
  }
  std::string path = std::string(CREDITS_SHOT_DIR) + "/credits_window.png";
  ASSERT_TRUE(w->SaveScreenshot(path));
  int iw = 0, ih = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &iw, &ih, &n, 4);
  ASSERT_NE(px, nullptr);
  std::set<uint32_t> colours;
  // Samples every third pixel and packs its red, green and blue into one number. The 4 passed to
  // stbi_load forces four bytes per pixel, whatever the file holds.
  for (int i = 0; i < iw * ih; i += 3) colours.insert(px[i * 4] << 16 | px[i * 4 + 1] << 8 | px[i * 4 + 2]);
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 20u) << "cards and texts are drawn";

  // Each closing key closes it; afterwards a new window can be opened.
  for (int key : {GLFW_KEY_ESCAPE, GLFW_KEY_ENTER, GLFW_KEY_KP_ENTER}) {
    // From the first closing key on, w points to a destroyed window, so the open one is asked for
    // again each time.
    ASSERT_NE(OpenWindow(), nullptr);
    OpenWindow()->GetCanvas().QueueKey(ui::KeyEvent{GLFW_KEY_A, 0});
    ui::RequestRedraw();
    ui::Window::Pump();
    ASSERT_NE(OpenWindow(), nullptr) << "another key leaves it open";
    OpenWindow()->GetCanvas().QueueKey(ui::KeyEvent{key, 0});
    ui::RequestRedraw();
    ui::Window::Pump();
    EXPECT_EQ(OpenWindow(), nullptr) << "key " << key;
    // Reopens the window for the next key, and after the last key for the frame check below.
    Show(main.get());
    ui::Window::Pump();
  }
  // Closing through the window frame too.
  ASSERT_NE(OpenWindow(), nullptr);
  // This merely sets GLFW's close flag; the pump that follows acts on it.
  glfwSetWindowShouldClose(OpenWindow()->Handle(), GLFW_TRUE);
  ui::Window::Pump();
  EXPECT_EQ(OpenWindow(), nullptr);
}

}  // namespace
}  // namespace credits
