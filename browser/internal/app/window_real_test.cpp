// The main window on the test display: its size at start and the size
// saved when it is closed.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <thread>

#include "internal/app/internal.h"
#include "internal/app/test_support.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/config/settings_file.h"

namespace app {
namespace {

using namespace testing;

struct Opened {
  int width = 0, height = 0;
  config::Config saved;
  int exitCode = -1;
};

// Runs the application with a real window until a helper closes it.
Opened OpenAndClose(float savedWidth, float savedHeight) {
  store::testing::TempDir dir;
  config::Config c = ConfigIn(dir);
  c.WindowWidth = savedWidth;
  c.WindowHeight = savedHeight;
  Opened o;
  Parts parts;
  parts.pages = placeholderPages;
  parts.exit = [&o](int code) { o.exitCode = code; };
  parts.after = [](std::chrono::milliseconds, std::function<void()>) {};
  auto a = newBrowserApp(std::make_unique<config::Config>(c), parts);
  static std::vector<std::shared_ptr<BrowserApp>>* kept = new std::vector<std::shared_ptr<BrowserApp>>;
  kept->push_back(a);
  std::thread closer([&] {
    // Once the window has drawn, read its size and ask it to close.
    Eventually([&] { return a->NativeWindow()->FramesDrawn() > 3; }, 20s);
    ui::RunOnMain([&] {
      glfwGetWindowSize(a->NativeWindow()->Handle(), &o.width, &o.height);
      glfwSetWindowShouldClose(a->NativeWindow()->Handle(), GLFW_TRUE);
    });
  });
  a->Run();
  closer.join();
  o.saved = config::LoadConfig(false);
  return o;
}

TEST(RealWindow, SavedSizeBelowTheMinimumOpensAtTheMinimumAndIsSavedOnClose) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Opened o = OpenAndClose(800, 500);
  EXPECT_EQ(o.width, 1000);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.saved.WindowWidth, 1000);
  EXPECT_EQ(o.saved.WindowHeight, 600);
}

TEST(RealWindow, ALargerSavedSizeIsKept) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test script runs this under Xvfb)";
  Opened o = OpenAndClose(1200, 700);
  EXPECT_EQ(o.width, 1200);
  EXPECT_EQ(o.height, 700);
  EXPECT_EQ(o.saved.WindowWidth, 1200);
  EXPECT_EQ(o.saved.WindowHeight, 700);
}

}  // namespace
}  // namespace app
