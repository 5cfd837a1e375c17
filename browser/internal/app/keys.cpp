// The keyboard: the main window's keys, the shortcuts, and the keys of the
// dialog on top.
#include <GLFW/glfw3.h>

#include "internal/app/app.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/select.h"
#include "internal/utils/guard.h"

namespace app {

// Turns GLFW key events into actions of the main window or the dialog on top. The canvas calls two
// handlers: one only tries the shortcut table and reports whether it had a match, the other tries
// the same table for chords and passes plain keys on by name. From there an open dialog takes the
// key, otherwise the current page does, unless a text entry or select has the focus. The table is
// searched at each key press, so shortcuts may be registered before or after the handlers are
// installed.
std::string keyName(int key) {
  switch (key) {
    case GLFW_KEY_F5: return "F5";
    case GLFW_KEY_UP: return "Up";
    case GLFW_KEY_DOWN: return "Down";
    case GLFW_KEY_LEFT: return "Left";
    case GLFW_KEY_RIGHT: return "Right";
    case GLFW_KEY_PAGE_UP: return "Prior";
    case GLFW_KEY_PAGE_DOWN: return "Next";
    case GLFW_KEY_SPACE: return "Space";
    case GLFW_KEY_DELETE: return "Delete";
    case GLFW_KEY_ESCAPE: return "Escape";
    case GLFW_KEY_ENTER: return "Return";
    case GLFW_KEY_KP_ENTER: return "KP_Enter";
    case GLFW_KEY_BACKSPACE: return "BackSpace";
    case GLFW_KEY_TAB: return "Tab";
    case GLFW_KEY_HOME: return "Home";
    case GLFW_KEY_END: return "End";
    case GLFW_KEY_INSERT: return "Insert";
    default: break;
  }
  // GLFW numbers each of these ranges without gaps, so the offset gives the name: F12 lies 11 past
  // F1 and yields "F12".
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return std::string(1, static_cast<char>('A' + (key - GLFW_KEY_A)));
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return std::string(1, static_cast<char>('0' + (key - GLFW_KEY_0)));
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return "F" + std::to_string(key - GLFW_KEY_F1 + 1);
  return {};
}

void BrowserApp::registerShortcuts() {
  shortcuts_[{GLFW_KEY_C, GLFW_MOD_CONTROL}] = [this] { copySelected(); };
  shortcuts_[{GLFW_KEY_V, GLFW_MOD_CONTROL}] = [this] { pasteToFavorites(); };
}

void BrowserApp::installKeyHandler() {
  // A focused button or check box leaves the main window the keyboard, so
  // the shortcuts reach it past them.
  canvas_->OnShortcut = [this](const ui::KeyEvent& k) {
    // Shift and the lock keys are masked out, so Ctrl+Shift+C still finds Ctrl+C, while Ctrl+Alt+C
    // does not.
    auto it = shortcuts_.find({k.key, k.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER)});
    if (it == shortcuts_.end()) return false;
    utils::Safe(it->second);
    return true;
  };
  canvas_->OnTypedKey = [this](const ui::KeyEvent& k) {
    const int mods = k.mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT | GLFW_MOD_SUPER);
    if (mods != 0) {
      auto it = shortcuts_.find({k.key, mods});
      if (it != shortcuts_.end()) utils::Safe(it->second);
      // Chords stop here even without a match, so Ctrl+Delete never acts as a plain Delete.
      return;
    }
    // Unnamed keys go through too: every key closes the filter pop-up.
    std::string name = keyName(k.key);
    utils::Safe([&] { onTypedKey(name); });
  };
}

// Entries and selects keep their keys: otherwise a space typed into an entry would also switch
// tabs, and Delete would remove the selection.
bool BrowserApp::isMainWindowFocus() const {
  if (dialogs_->IsOpen()) return false;
  ui::Focusable* f = canvas_->FocusedWidget();
  if (!f) return true;
  return dynamic_cast<ui::Entry*>(f) == nullptr && dynamic_cast<ui::Select*>(f) == nullptr;
}

void BrowserApp::onTypedKey(std::string_view key) {
  if (!dialogs_->IsOpen()) {
    currentPage().Base().CloseFilters();
    if (isMainWindowFocus()) onMainKey(key);
    return;
  }
  if (key == "F5") {
    // Either the dialog's keys or the single callback may be absent; the key then does nothing.
    if (auto k = Keys(); k && k->Refresh) k->Refresh();
  } else if (key == "Escape") {
    if (auto k = takeKeys(); k && k->Cancel) k->Cancel();
  } else if (key == "Return" || key == "KP_Enter") {
    if (auto k = takeKeys(); k && k->Confirm) k->Confirm();
  }
}

// Expects the caller to have ruled out dialogs and text focus. Names outside the chain, such as
// "Home" or the empty one, have no effect.
void BrowserApp::onMainKey(std::string_view key) {
  pageTable& t = currentPage().Base();
  if (key == "F5") refreshByKey();
  else if (key == "Up") t.MoveSelection(true);
  else if (key == "Down") t.MoveSelection(false);
  else if (key == "Left" || key == "Prior") switchTab(-1, false);
  else if (key == "Right" || key == "Next") switchTab(1, false);
  else if (key == "Space") switchTab(1, true);
  else if (key == "Delete") removeSelected();
  else if (key == "Escape") t.ClearSelectionOnMain();
  else if (key == "Return" || key == "KP_Enter") launchSelected();
}

}  // namespace app
