// Server requests: opening the players dialog, connecting, launching, and
// copying addresses.
#include "internal/app/app.h"
#include "internal/utils/guard.h"

namespace app {

std::function<void()> BrowserApp::dialogKey(std::function<void()> ui::DialogKeys::*action) const {
  if (!dialogs_->IsOpen()) return nullptr;
  auto k = Keys();
  if (!k) return nullptr;
  return (*k).*action;
}

void BrowserApp::handleRequest(const std::string&, const std::string&, bool, bool) {}

void BrowserApp::QuickConnect(const std::string&, std::function<void()>) {}

void BrowserApp::launchSelected() {}

void BrowserApp::launchNone() {}

void BrowserApp::removeSelected() {
  pageTable& t = currentPage().Base();
  if (t.Spec().CanRemove && t.HasSelection()) t.RemoveSelected();
}

void BrowserApp::copySelected() {
  if (auto copy = dialogKey(&ui::DialogKeys::Copy)) {
    copy();
    return;
  }
}

void BrowserApp::pasteToFavorites() {
  if (auto paste = dialogKey(&ui::DialogKeys::Paste)) {
    paste();
    return;
  }
}

}  // namespace app
