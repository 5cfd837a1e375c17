// The on-screen windows: GLFW windows with an OpenGL 3 context each showing
// a Canvas, and the event-driven loop that serves all of them on the UI
// thread, redrawing only on input, posted work and requested redraws, so an
// idle window uses no CPU.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "internal/app/ui/canvas.h"

struct GLFWwindow;

namespace ui {

struct WindowOptions {
  std::string title;
  int width = 1000;
  int height = 600;
  // The smallest size the user can give it (0: no limit).
  int minWidth = 0;
  int minHeight = 0;
  bool visible = true;
  // False: the user cannot change its size.
  bool resizable = true;
  // Placed in the middle of the primary monitor.
  bool centered = false;
};

class Window {
 public:
  // Null with a message when no display or GL context can be had. Every
  // window of the process is served by the loop of the one that runs.
  static std::unique_ptr<Window> Create(const WindowOptions& opts, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Canvas& GetCanvas() { return *canvas_; }
  GLFWwindow* Handle() const { return win_; }

  // Asked when the user closes the window; returning false keeps it open.
  std::function<bool()> OnCloseRequested;
  // Runs once the window has been closed (by the user or by Close), after
  // the loop's turn; the owner may destroy the window in it.
  std::function<void()> OnClosed;

  // Runs the loop on the calling thread (which becomes the UI thread) until
  // Quit or until this window closes. Posted steps run between frames; the
  // other windows are drawn and closed by the same loop.
  void Run();
  // Ends Run after the current turn (any thread).
  void Quit();
  // Closes the window after the current turn of the loop (UI thread).
  void Close();
  bool Closing() const { return closing_; }
  // Shows it, brings it to the front and gives it the input focus.
  void Focus();
  // Draws one frame now (UI thread).
  void RenderFrame();
  // One turn of the loop without waiting: posted steps, close requests and
  // a frame for every window that wants one (tests drive windows with it).
  static void Pump();
  // Writes the last drawn frame as a PNG; false on failure.
  bool SaveScreenshot(const std::string& path);
  // Size of the drawable area in pixels.
  void FramebufferSize(int* w, int* h) const;
  // Position of the window on the screen.
  void Position(int* x, int* y) const;
  long FramesDrawn() const { return frames_; }
  void SetSizeLimits(int minWidth, int minHeight);

 private:
  Window() = default;
  static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void OnAny(GLFWwindow* w);
  // One turn over every window; main is the window whose loop runs (or
  // null), wake marks every window for a frame. Returns false when main
  // asked to end the loop.
  static bool Turn(Window* main, bool wake);

  GLFWwindow* win_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  bool dirty_ = true;
  int extra_ = 2;  // ImGui settles hover and release one or two frames late
  bool closing_ = false;
  std::atomic<bool> quit_{false};
  std::atomic<long> frames_{0};  // read by other threads (tests, measurements)
  // Keys pressed and released between two frames: held down for one frame
  // so ImGui 1.86 still sees the press.
  std::set<int> pressed_, released_;
  std::vector<unsigned char> lastPixels_;
  int lastW_ = 0, lastH_ = 0;
  // The font texture of this window's renderer and the atlas build it holds.
  void* fontTex_ = nullptr;
  uint64_t fontGen_ = 0;
};

}  // namespace ui
