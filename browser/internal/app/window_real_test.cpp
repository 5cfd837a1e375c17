// The main window on the test display: its size at start and the size
// saved when it is closed.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <thread>

#include "internal/app/display_test.h"
#include "internal/app/internal.h"
#include "internal/app/test_support.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/config/settings_file.h"
#include "internal/testenv/own_process.h"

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
  parts.exit = [&o](int code) { o.exitCode = code; };
  parts.after = [](std::chrono::milliseconds, std::function<void()>) {};
  auto a = newBrowserApp(std::make_unique<config::Config>(c), parts);
  static std::vector<std::shared_ptr<BrowserApp>>* kept = new std::vector<std::shared_ptr<BrowserApp>>;
  kept->push_back(a);
  std::atomic<bool> returned{false};
  std::thread closer([&] {
    // Once the window has drawn, read its size and ask it to close.
    Eventually([&] { return a->NativeWindow()->FramesDrawn() > 3; }, 20s);
    ui::RunOnMain([&] {
      glfwGetWindowSize(a->NativeWindow()->Handle(), &o.width, &o.height);
      glfwSetWindowShouldClose(a->NativeWindow()->Handle(), GLFW_TRUE);
    });
    // Never hang: a window that did not close is made to.
    if (!Eventually([&] { return returned.load(); }, 20s)) a->NativeWindow()->Quit();
  });
  a->Run();
  returned = true;
  closer.join();
  o.saved = config::LoadConfig(false);
  return o;
}

// A display of the test's own, set before the toolkit first looks for one.
bool OwnScreen() {
  static OwnDisplay x;  // until the process ends, as the window does
  if (x.name.empty()) return false;
  ::setenv("DISPLAY", x.name.c_str(), 1);
  return true;
}

struct Case {
  float savedW, savedH;
  int w, h;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.savedW << "x" << c.savedH; }

// One case per process: closing the window stops the UI for good.
class RealWindowInOwnProcess : public ::testing::TestWithParam<Case> {};

TEST_P(RealWindowInOwnProcess, OpensAtTheLargerOfTheSavedSizeAndTheMinimumAndSavesItOnClose) {
  if (testenv::RanInOwnProcess()) return;
  if (!Have("Xvfb")) GTEST_SKIP() << "Xvfb gives the window a display of its own";
  ASSERT_TRUE(OwnScreen());
  const Case& c = GetParam();
  Opened o = OpenAndClose(c.savedW, c.savedH);
  EXPECT_EQ(o.width, c.w);
  EXPECT_EQ(o.height, c.h);
  EXPECT_EQ(o.saved.WindowWidth, c.w);
  EXPECT_EQ(o.saved.WindowHeight, c.h);
  EXPECT_EQ(o.exitCode, -1) << "closing returns from Run; the entry ends the process";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealWindowInOwnProcess,
                         ::testing::Values(Case{800, 500, 1000, 600}, Case{1200, 700, 1200, 700},
                                           Case{0, 0, 1000, 600}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "saved" + std::to_string(static_cast<int>(i.param.savedW)) + "x" +
                                  std::to_string(static_cast<int>(i.param.savedH));
                         });

}  // namespace
}  // namespace app
