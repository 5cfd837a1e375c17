// The native window: the capture task, and a real GLFW window on an X
// server (the one in DISPLAY, or a private Xvfb started here).
#include <GLFW/glfw3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "internal/platform/fake_engine.h"
#include "internal/platform/platform.h"

// Checks the capture task with fake finders and the window calls on a real GLFW window. The
// capture tests count calls in atomics, wait for the expected number, then sleep longer than the
// 100 ms poll interval so that a surplus call would show. The real-window test builds its XServer
// before glfwInit, because the constructor may have to put DISPLAY into the environment, and keeps
// it alive while GLFW uses it. LeakSanitizer calls the hook below by its fixed name to get its
// suppressions.
extern "C" const char* __lsan_default_suppressions() {
  // The X and GL libraries keep per-process state until exit.
  return "leak:libX11.so\nleak:libGLX\nleak:libGL.so\nleak:libEGL\nleak:libgallium\nleak:dri\nleak:libLLVM\n";
}

namespace {

using namespace std::chrono_literals;
using platform::testing::WaitUntil;

// Only compared, never dereferenced, so the address needs no object behind it.
GLFWwindow* fakeWindow() { return reinterpret_cast<GLFWwindow*>(0x10); }

TEST(InitWindowCapture, CallsBackOnceTheWindowExists) {
  std::atomic<int> asks{0};
  std::mutex mu;
  GLFWwindow* found = nullptr;
  std::atomic<int> calls{0};
  // Asks 1 to 3 return null and the fourth returns the window, so the callback comes after about
  // 300 ms of polling.
  platform::InitWindowCapture([&]() -> platform::Window { return ++asks >= 4 ? fakeWindow() : nullptr; },
                              [&](platform::Window w) {
                                std::lock_guard lock(mu);
                                found = w;
                                ++calls;
                              });
  ASSERT_TRUE(WaitUntil([&] { return calls.load() == 1; }, 5000ms));
  // Covers about three more poll intervals: a loop that went on after its success would push asks
  // past 4.
  std::this_thread::sleep_for(300ms);
  std::lock_guard lock(mu);
  EXPECT_EQ(found, fakeWindow());
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(asks.load(), 4);
}

TEST(InitWindowCapture, GivesUpAfterFiftyMisses) {
  // The lambdas share ownership of the counters, so these stay valid if the task outlasts the
  // test, as after a wait that timed out.
  auto asks = std::make_shared<std::atomic<int>>(0);
  auto calls = std::make_shared<std::atomic<int>>(0);
  platform::InitWindowCapture([asks]() -> platform::Window { return ++*asks, nullptr; },
                              [calls](platform::Window) { ++*calls; });
  EXPECT_TRUE(WaitUntil([&] { return asks->load() == 50; }, 15000ms));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(asks->load(), 50);
  EXPECT_EQ(calls->load(), 0);
}

TEST(NativeWindow, WithoutAWindowNothingIsKnownOrDone) {
  const platform::Maximized m = platform::IsMaximized(nullptr);
  EXPECT_FALSE(m.maximized);
  EXPECT_FALSE(m.known);
  platform::ForceForeground(nullptr);
}

// A private X server for the test process, when none is given.
class XServer {
 public:
  // Xvfb picks a free display number and writes it to the -displayfd descriptor. The blocking read
  // below waits for that line, so "99" and a newline become DISPLAY=":99". The parent closes its
  // own write end first, or the read would never see the end of the pipe when Xvfb fails to start.
  XServer() {
    if (std::getenv("DISPLAY")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (!number.empty()) ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  ~XServer() {
    // pid_ is still -1 when no server was started, and kill(-1, ...) would signal every process
    // this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

TEST(NativeWindow, RaisesAndReportsARealWindow) {
  XServer x;
  glfwInitHint(GLFW_JOYSTICK_HAT_BUTTONS, GLFW_FALSE);
  ASSERT_EQ(glfwInit(), GLFW_TRUE) << "no X server";
  // Created hidden, so that visibility afterwards proves the work of ForceForeground.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  GLFWwindow* w = glfwCreateWindow(320, 200, "Vantor", nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(glfwGetWindowAttrib(w, GLFW_VISIBLE), GLFW_FALSE);

  platform::ForceForeground(w);
  glfwPollEvents();
  EXPECT_EQ(glfwGetWindowAttrib(w, GLFW_VISIBLE), GLFW_TRUE);
  // Focus is reported by an event from the X server, so events are pumped until the attribute
  // changes.
  EXPECT_TRUE(WaitUntil(
      [&] {
        glfwPollEvents();
        return glfwGetWindowAttrib(w, GLFW_FOCUSED) == GLFW_TRUE;
      },
      5000ms));

  const platform::Maximized m = platform::IsMaximized(w);
  EXPECT_TRUE(m.known);
  EXPECT_EQ(m.maximized, glfwGetWindowAttrib(w, GLFW_MAXIMIZED) == GLFW_TRUE);
  glfwDestroyWindow(w);
  glfwTerminate();
}

}  // namespace
