// The on-screen window and its event-driven loop.
#include "internal/app/ui/window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <mutex>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

bool InitGlfw(std::string* error) {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    glfwSetErrorCallback([](int, const char*) {});
    ok = glfwInit() == GLFW_TRUE;
  });
  if (!ok && error) *error = "no display for a window";
  return ok;
}

Window* Of(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& opts, std::string* error) {
  if (!InitGlfw(error)) return nullptr;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, opts.visible ? GLFW_TRUE : GLFW_FALSE);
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
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(w->canvas_->Context());
  // Ours first: the back end chains to callbacks installed before it.
  glfwSetKeyCallback(gw, &Window::OnKey);
  glfwSetCharCallback(gw, [](GLFWwindow* g, unsigned) { OnAny(g); });
  glfwSetMouseButtonCallback(gw, [](GLFWwindow* g, int, int, int) { OnAny(g); });
  glfwSetCursorPosCallback(gw, [](GLFWwindow* g, double, double) { OnAny(g); });
  glfwSetScrollCallback(gw, [](GLFWwindow* g, double, double) { OnAny(g); });
  glfwSetWindowFocusCallback(gw, [](GLFWwindow* g, int) { OnAny(g); });
  glfwSetCursorEnterCallback(gw, [](GLFWwindow* g, int) { OnAny(g); });
  glfwSetWindowSizeCallback(gw, [](GLFWwindow* g, int, int) { OnAny(g); });
  glfwSetWindowRefreshCallback(gw, [](GLFWwindow* g) { OnAny(g); });
  ImGui_ImplGlfw_InitForOpenGL(gw, true);
  ImGui_ImplOpenGL3_Init("#version 150");
  if (prev) ImGui::SetCurrentContext(prev);
  w->SetSizeLimits(opts.minWidth, opts.minHeight);
  return w;
}

Window::~Window() {
  if (!win_) return;
  glfwMakeContextCurrent(win_);
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(canvas_->Context());
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::SetCurrentContext(prev != canvas_->Context() ? prev : nullptr);
  canvas_.reset();
  glfwDestroyWindow(win_);
}

void Window::OnKey(GLFWwindow* g, int key, int, int action, int mods) {
  Window* w = Of(g);
  if (!w) return;
  w->dirty_ = true;
  if (action == GLFW_PRESS || action == GLFW_REPEAT) {
    w->canvas_->QueueKey(KeyEvent{key, mods});
    if (action == GLFW_PRESS) w->pressed_.insert(key);
  } else if (action == GLFW_RELEASE) {
    w->released_.insert(key);
  }
}

void Window::OnAny(GLFWwindow* g) {
  if (Window* w = Of(g)) w->dirty_ = true;
}

void Window::SetSizeLimits(int minWidth, int minHeight) {
  glfwSetWindowSizeLimits(win_, minWidth > 0 ? minWidth : GLFW_DONT_CARE,
                          minHeight > 0 ? minHeight : GLFW_DONT_CARE, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

void Window::FramebufferSize(int* w, int* h) const { glfwGetFramebufferSize(win_, w, h); }

void Window::RenderFrame() {
  glfwMakeContextCurrent(win_);
  ImGuiContext* prev = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(canvas_->Context());
  if (RebuildFontsIfNeeded()) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  for (int k : pressed_)
    if (k >= 0 && k < 512) io.KeysDown[k] = true;
  ImDrawData* dd = canvas_->Frame(nullptr);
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
  ImGui::SetCurrentContext(prev ? prev : canvas_->Context());
}

bool Window::SaveScreenshot(const std::string& path) {
  if (lastPixels_.empty()) return false;
  std::vector<unsigned char> flipped(lastPixels_.size());
  size_t row = static_cast<size_t>(lastW_) * 4;
  for (int y = 0; y < lastH_; ++y)
    std::copy_n(&lastPixels_[(lastH_ - 1 - y) * row], row, &flipped[y * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return stbi_write_png(path.c_str(), lastW_, lastH_, 4, flipped.data(), static_cast<int>(row)) != 0;
}

void Window::Quit() {
  quit_.store(true);
  glfwPostEmptyEvent();
}

void Window::Run() {
  BindUIThread();
  SetWaker([] { glfwPostEmptyEvent(); });
  int extra = 2;  // ImGui settles hover and release one or two frames late
  while (!quit_.load()) {
    TimePoint now = Now();
    TimePoint due = TakeRedrawDeadline(now);
    if (extra > 0 || due <= now) {
      glfwPollEvents();
    } else if (due == TimePoint::max()) {
      glfwWaitEvents();
    } else {
      glfwWaitEventsTimeout(std::chrono::duration<double>(due - now).count());
    }
    if (DrainPosted() > 0) dirty_ = true;
    if (TakeRedrawDeadline(Now()) <= Now()) dirty_ = true;
    if (due <= now) dirty_ = true;
    if (glfwWindowShouldClose(win_)) {
      glfwSetWindowShouldClose(win_, GLFW_FALSE);
      if (!OnCloseRequested || OnCloseRequested()) quit_.store(true);
    }
    if (quit_.load()) break;
    if (dirty_ || extra > 0) {
      extra = dirty_ ? 2 : extra - 1;
      dirty_ = false;
      RenderFrame();
    }
  }
  SetWaker(nullptr);
  DropPosted();
}

}  // namespace ui
