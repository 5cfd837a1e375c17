// The activation receiver: requests handed over by later starts.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "internal/app/app.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/i18n/i18n.h"
#include "internal/link/link.h"
#include "internal/platform/platform.h"

namespace app {

void BrowserApp::raiseWindow() {
  if (closing()) return;
  if (win_) {
    glfwShowWindow(win_->Handle());
    glfwFocusWindow(win_->Handle());
  }
  platform::ForceForeground(reinterpret_cast<platform::Window>(winHWND_.load()));
  ui::RequestRedraw();
}

void BrowserApp::handleActivations() {
  for (;;) {
    instance::Request r = instance::Activations().Take();
    BrowserApp* a = Current();
    if (!a || a->closing()) continue;
    a->setAppActive(true);
    ui::RunOnMain([a] { a->raiseWindow(); });
    if (r.Empty()) continue;  // a second start without a link only brings the window forward
    // Any local program holding the token may hand a request over: its
    // password must not put commands of its own on the game's command line.
    if (!serverlink::safeLinkPassword(r.Password)) {
      i18n::LogLine(i18n::Message(serverlink::ErrBadLink()));
      continue;
    }
    a->handleRequest(r.Connect, r.Password, r.Direct, r.Open);
  }
}

}  // namespace app
