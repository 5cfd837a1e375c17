// The on-screen window: a GLFW window with an OpenGL 3 context showing a
// Canvas, and the event-driven loop that redraws only on input, posted
// work and requested redraws, so an idle window uses no CPU.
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
};

class Window {
 public:
  // Null with a message when no display or GL context can be had.
  static std::unique_ptr<Window> Create(const WindowOptions& opts, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Canvas& GetCanvas() { return *canvas_; }
  GLFWwindow* Handle() const { return win_; }

  // Asked when the user closes the window; returning false keeps it open.
  std::function<bool()> OnCloseRequested;

  // Runs the loop on the calling thread (which becomes the UI thread) until
  // Quit. Posted steps run between frames.
  void Run();
  // Ends Run after the current turn (any thread).
  void Quit();
  // Draws one frame now (UI thread).
  void RenderFrame();
  // Writes the last drawn frame as a PNG; false on failure.
  bool SaveScreenshot(const std::string& path);
  // Size of the drawable area in pixels.
  void FramebufferSize(int* w, int* h) const;
  long FramesDrawn() const { return frames_; }
  void SetSizeLimits(int minWidth, int minHeight);

 private:
  Window() = default;
  static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void OnAny(GLFWwindow* w);

  GLFWwindow* win_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  bool dirty_ = true;
  std::atomic<bool> quit_{false};
  long frames_ = 0;
  // Keys pressed and released between two frames: held down for one frame
  // so ImGui 1.86 still sees the press.
  std::set<int> pressed_, released_;
  std::vector<unsigned char> lastPixels_;
  int lastW_ = 0, lastH_ = 0;
};

}  // namespace ui
