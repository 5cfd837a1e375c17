// The native window under the GUI kit, reached through GLFW.
#include <GLFW/glfw3.h>

#include <thread>

#include "internal/platform/platform.h"
#include "internal/utils/guard.h"

namespace platform {

// Polls find from a background task, up to 50 times and 100 ms apart (about 5 s), and hands the
// first non-null window to onFound once; the other functions act on a window passed in and do
// nothing, or report nothing known, for null.
void InitWindowCapture(std::function<Window()> find, std::function<void(Window)> onFound) {
  if (!find || !onFound) return;
  utils::SafeGo([find = std::move(find), onFound = std::move(onFound)] {
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (Window w = find()) {
        onFound(w);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

void ForceForeground(Window window) {
  if (!window) return;
  // Focusing needs a window that is visible and not iconified, and showing does not undo
  // iconifying, hence restore, show, focus in this order.
  if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) glfwRestoreWindow(window);
  glfwShowWindow(window);
  glfwFocusWindow(window);
}

Maximized IsMaximized(Window window) {
  if (!window) return {};
  return {glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE, true};
}

}  // namespace platform
