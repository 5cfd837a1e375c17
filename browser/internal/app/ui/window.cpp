// The on-screen windows and their event-driven loop.
#include "internal/app/ui/window.h"

#define GLFW_INCLUDE_NONE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

// Why the toolkit could not start, as it said last (UI thread).
std::string& InitFailure() {
  static auto* s = new std::string;
  return *s;
}

// How long a named display may refuse us: a bare display server resets
// when its last client leaves, and for a moment takes no new one. This
// browser restarting itself as a new process can be that last client.
constexpr std::chrono::seconds kDisplayPatience{5};

bool InitGlfw(std::string* error) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    glfwSetErrorCallback([](int, const char* why) { InitFailure() = why ? why : ""; });
    // Without a display named there is nothing to wait for.
    const char* named = std::getenv("DISPLAY");
    const bool wait = named && *named;
    for (auto end = std::chrono::steady_clock::now() + kDisplayPatience;;
         std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      ok = glfwInit() == GLFW_TRUE;
      if (ok || !wait || std::chrono::steady_clock::now() >= end) break;
    }
    glfwSetErrorCallback([](int, const char*) {});
  });
  if (!ok && error)
    *error = InitFailure().empty() ? "no display for a window" : "no display for a window (" + InitFailure() + ")";
  return ok;
}

Window* Of(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

// Every live window, in creation order (UI thread).
std::vector<Window*>& Live() {
  static auto* v = new std::vector<Window*>;
  return *v;
}

bool IsLive(const Window* w) { return std::find(Live().begin(), Live().end(), w) != Live().end(); }

// Makes the window's ImGui context current for the scope: the back end's
// input callbacks write into whatever context is current, and each window
// has its own.
class ContextOf {
 public:
  explicit ContextOf(Canvas& c) : prev_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(c.Context()); }
  ~ContextOf() { ImGui::SetCurrentContext(prev_); }
  ContextOf(const ContextOf&) = delete;
  ContextOf& operator=(const ContextOf&) = delete;

 private:
  ImGuiContext* prev_;
};

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& opts, std::string* error) {
  if (!InitGlfw(error)) return nullptr;
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, opts.resizable ? GLFW_TRUE : GLFW_FALSE);
  // Shown only once placed.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* gw = glfwCreateWindow(opts.width, opts.height, opts.title.c_str(), nullptr, nullptr);
  if (!gw) {
    if (error) *error = "cannot create an OpenGL 3.3 window";
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window);
  w->win_ = gw;
  glfwSetWindowUserPointer(gw, w.get());
  glfwMakeContextCurrent(gw);
  glfwSwapInterval(1);
  w->canvas_ = std::make_unique<Canvas>(ImVec2(static_cast<float>(opts.width), static_cast<float>(opts.height)));
  {
    ContextOf in(*w->canvas_);
    // The back end installs no callbacks of its own: ours put the right
    // context in place and hand the event on.
    glfwSetKeyCallback(gw, &Window::OnKey);
    glfwSetCharCallback(gw, [](GLFWwindow* g, unsigned c) {
      OnAny(g);
      if (Window* w = Of(g)) {
        ContextOf in(*w->canvas_);
        ImGui_ImplGlfw_CharCallback(g, c);
      }
    });
    glfwSetMouseButtonCallback(gw, [](GLFWwindow* g, int b, int a, int m) {
      OnAny(g);
      if (Window* w = Of(g)) {
        ContextOf in(*w->canvas_);
        ImGui_ImplGlfw_MouseButtonCallback(g, b, a, m);
      }
    });
    glfwSetScrollCallback(gw, [](GLFWwindow* g, double x, double y) {
      OnAny(g);
      if (Window* w = Of(g)) {
        ContextOf in(*w->canvas_);
        ImGui_ImplGlfw_ScrollCallback(g, x, y);
      }
    });
    glfwSetWindowFocusCallback(gw, [](GLFWwindow* g, int f) {
      OnAny(g);
      if (Window* w = Of(g)) {
        ContextOf in(*w->canvas_);
        ImGui_ImplGlfw_WindowFocusCallback(g, f);
      }
    });
    glfwSetCursorEnterCallback(gw, [](GLFWwindow* g, int e) {
      OnAny(g);
      if (Window* w = Of(g)) {
        ContextOf in(*w->canvas_);
        ImGui_ImplGlfw_CursorEnterCallback(g, e);
      }
    });
    glfwSetCursorPosCallback(gw, [](GLFWwindow* g, double, double) { OnAny(g); });
    glfwSetWindowSizeCallback(gw, [](GLFWwindow* g, int, int) { OnAny(g); });
    glfwSetWindowRefreshCallback(gw, [](GLFWwindow* g) { OnAny(g); });
    ImGui_ImplGlfw_InitForOpenGL(gw, false);
    ImGui_ImplOpenGL3_Init("#version 150");
  }
  w->SetSizeLimits(opts.minWidth, opts.minHeight);
  if (opts.centered) {
    if (GLFWmonitor* m = glfwGetPrimaryMonitor()) {
      if (const GLFWvidmode* mode = glfwGetVideoMode(m)) {
        int mx = 0, my = 0;
        glfwGetMonitorPos(m, &mx, &my);
        glfwSetWindowPos(gw, mx + std::max(0, (mode->width - opts.width) / 2),
                         my + std::max(0, (mode->height - opts.height) / 2));
      }
    }
  }
  if (opts.visible) glfwShowWindow(gw);
  Live().push_back(w.get());
  return w;
}

Window::~Window() {
  std::erase(Live(), this);
  if (!win_) return;
  glfwMakeContextCurrent(win_);
  {
    ContextOf in(*canvas_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
  }
  canvas_.reset();
  glfwDestroyWindow(win_);
}

void Window::OnKey(GLFWwindow* g, int key, int scancode, int action, int mods) {
  Window* w = Of(g);
  if (!w) return;
  w->dirty_ = true;
  if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    w->canvas_->QueueKey(KeyEvent{key, mods});
    if (action == GLFW_PRESS) w->pressed_.insert(key);
  } else if (action == GLFW_RELEASE) {
    w->released_.insert(key);
  }
  ContextOf in(*w->canvas_);
  ImGui_ImplGlfw_KeyCallback(g, key, scancode, action, mods);
}

void Window::OnAny(GLFWwindow* g) {
  if (Window* w = Of(g)) w->dirty_ = true;
}

void Window::SetSizeLimits(int minWidth, int minHeight) {
  glfwSetWindowSizeLimits(win_, minWidth > 0 ? minWidth : GLFW_DONT_CARE, minHeight > 0 ? minHeight : GLFW_DONT_CARE,
                          GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void Window::FramebufferSize(int* w, int* h) const { glfwGetFramebufferSize(win_, w, h); }

void Window::Position(int* x, int* y) const { glfwGetWindowPos(win_, x, y); }

void Window::Focus() {
  glfwShowWindow(win_);
  glfwFocusWindow(win_);
  dirty_ = true;
  glfwPostEmptyEvent();
}

void Window::Close() {
  closing_ = true;
  glfwPostEmptyEvent();
}

void Window::RenderFrame() {
  glfwMakeContextCurrent(win_);
  // Callers outside any frame keep a context to measure text with.
  if (!ImGui::GetCurrentContext()) ImGui::SetCurrentContext(canvas_->Context());
  ContextOf in(*canvas_);
  ImGuiIO& io = ImGui::GetIO();
  RebuildFontsIfNeeded();
  ImGui_ImplOpenGL3_NewFrame();
  // The atlas is shared by all windows but each renderer has its own
  // texture: upload again after a rebuild, and point the atlas at ours
  // before anything is drawn.
  if (!fontTex_ || fontGen_ != FontGeneration()) {
    if (fontTex_) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    fontTex_ = io.Fonts->TexID;
    fontGen_ = FontGeneration();
  }
  io.Fonts->SetTexID(fontTex_);
  ImGui_ImplGlfw_NewFrame();
  for (int k : pressed_)
    if (k >= 0 && k < 512) io.KeysDown[k] = true;
  ImDrawData* dd = canvas_->Frame(nullptr);
  // Glyphs added during the frame were drawn from the old texture.
  if (fontGen_ != FontGeneration()) RequestRedraw();
  int fw = 0, fh = 0;
  glfwGetFramebufferSize(win_, &fw, &fh);
  glViewport(0, 0, fw, fh);
  ImVec4 bg = ToVec4(ThemeColor("background"));
  glClearColor(bg.x, bg.y, bg.z, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(dd);
  // Kept for screenshots: read before the swap, from the back buffer.
  lastW_ = fw;
  lastH_ = fh;
  lastPixels_.resize(static_cast<size_t>(fw) * fh * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, lastPixels_.data());
  glfwSwapBuffers(win_);
  for (int k : released_)
    if (k >= 0 && k < 512 && glfwGetKey(win_, k) != GLFW_PRESS) io.KeysDown[k] = false;
  pressed_.clear();
  released_.clear();
  ++frames_;
}

bool Window::SaveScreenshot(const std::string& path) {
  if (lastPixels_.empty()) return false;
  std::vector<unsigned char> flipped(lastPixels_.size());
  size_t row = static_cast<size_t>(lastW_) * 4;
  for (int y = 0; y < lastH_; ++y) std::copy_n(&lastPixels_[(lastH_ - 1 - y) * row], row, &flipped[y * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return stbi_write_png(path.c_str(), lastW_, lastH_, 4, flipped.data(), static_cast<int>(row)) != 0;
}

void Window::Quit() {
  quit_.store(true);
  glfwPostEmptyEvent();
}

bool Window::Turn(Window* main, bool wake) {
  // Posted work and redraw requests are not tied to one window.
  if (TakeRedrawDeadline(Now()) <= Now()) wake = true;
  auto windows = Live();
  for (Window* w : windows) {
    if (wake) w->dirty_ = true;
    if (!glfwWindowShouldClose(w->win_)) continue;
    glfwSetWindowShouldClose(w->win_, GLFW_FALSE);
    if (!w->OnCloseRequested || w->OnCloseRequested()) w->closing_ = true;
  }
  if (main && (main->closing_ || main->quit_.load())) return false;
  for (Window* w : windows) {
    if (!IsLive(w) || w->closing_) continue;
    if (w->dirty_ || w->extra_ > 0) {
      w->extra_ = w->dirty_ ? 2 : w->extra_ - 1;
      w->dirty_ = false;
      w->RenderFrame();
    }
  }
  // Closed windows leave after the frames, so nothing they draw is cut off
  // in the middle; their owners may destroy them here.
  for (Window* w : windows) {
    if (!IsLive(w) || !w->closing_ || w == main) continue;
    glfwHideWindow(w->win_);
    auto closed = std::move(w->OnClosed);
    w->OnClosed = nullptr;
    w->closing_ = false;
    if (closed) closed();
  }
  return !(main && (main->closing_ || main->quit_.load()));
}

void Window::Pump() {
  glfwPollEvents();
  bool posted = DrainPosted() > 0;
  Turn(nullptr, posted);
}

void Window::Run() {
  BindUIThread();
  SetWaker([] { glfwPostEmptyEvent(); });
  while (!quit_.load()) {
    bool busy = false;
    for (Window* w : Live()) busy = busy || w->extra_ > 0 || w->closing_;
    TimePoint now = Now();
    TimePoint due = TakeRedrawDeadline(now);
    if (busy || due <= now) {
      glfwPollEvents();
    } else if (due == TimePoint::max()) {
      glfwWaitEvents();
    } else {
      glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
    }
    bool posted = DrainPosted() > 0;
    if (!Turn(this, posted || due <= now)) break;
  }
  closing_ = false;
  if (OnClosed) {
    auto closed = std::move(OnClosed);
    OnClosed = nullptr;
    closed();
  }
  SetWaker(nullptr);
  DropPosted();
}

}  // namespace ui
