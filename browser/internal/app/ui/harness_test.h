// Headless frames for the kit's tests: a canvas with no window, input set
// per frame.
#pragma once

#include <GLFW/glfw3.h>

#include <functional>
#include <vector>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"

namespace ui::testing {

class Frames {
 public:
  explicit Frames(ImVec2 size = ImVec2(800, 600)) : canvas(size) { BindUIThread(); }
  // As when a window's loop ends: steps posted for this canvas never run on
  // the next one.
  ~Frames() { DropPosted(); }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  // One frame with the given keys pressed and characters typed.
  void Frame(std::vector<KeyEvent> keys = {}, std::vector<unsigned> chars = {}) {
    FrameInput in;
    in.mouse = mouse;
    in.down[0] = down;
    in.down[1] = rightDown;
    in.keys = std::move(keys);
    in.chars = std::move(chars);
    canvas.Frame(&in);
  }
  void Key(int key, int mods = 0) {
    Frame({KeyEvent{key, mods}});
    Frame();
  }
  void Type(const char* s) {
    for (; *s; ++s) Frame({}, {static_cast<unsigned char>(*s)});
    Frame();
  }
  // Presses and releases a mouse button at p, with settling frames.
  void Click(ImVec2 p) { Press(p, down); }
  void RightClick(ImVec2 p) { Press(p, rightDown); }
  void Press(ImVec2 p, bool& button) {
    mouse = p;
    Frame();
    button = true;
    Frame();
    button = false;
    Frame();
  }

  Canvas canvas;
  ImVec2 mouse{-FLT_MAX, -FLT_MAX};
  bool down = false, rightDown = false;
};

// A clock the test moves by hand.
struct FakeClock {
  FakeClock() {
    SetNowForTest([this] { return now; });
  }
  ~FakeClock() { SetNowForTest(nullptr); }
  void Advance(std::chrono::milliseconds d) { now += d; }
  TimePoint now = TimePoint() + std::chrono::hours(1);
};

}  // namespace ui::testing
