// The modal settings dialog: edits a copy of the settings in five cards,
// checks the number entries, and on Save hands an edit to the application.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "internal/config/config.h"

namespace ui {
class Dialogs;
class Window;
}  // namespace ui

namespace settings {

// The program's version, shown on the about card.
inline constexpr std::string_view Version = "0.1.7r";
// The makers' community page linked from the about card.
inline constexpr std::string_view CommunityTitle = "dunmark.example";
inline constexpr std::string_view CommunityURL = "https://dunmark.example/community";

// What the dialog needs from the application object.
class Host {
 public:
  virtual ~Host() = default;
  // A deep copy of the current settings.
  virtual config::Config Config() = 0;
  // The main window's dialog manager.
  virtual ui::Dialogs* Dialogs() = 0;
  // The kit's main window, whose loop also serves the credits window.
  virtual ui::Window* ToolkitApp() = 0;
  // Runs edit on the live record under the settings write lock, then
  // announces, applies and saves the change (a changed language restarts
  // the program).
  virtual void SaveSettings(std::function<void(config::Config&)> edit) = 0;
  // On the UI thread, takes the keyboard focus away from the main window,
  // so that Return and Escape reach the dialog keys again.
  virtual void Unfocus() = 0;
};

// Builds the form and opens the dialog in a new slot of the host's dialog
// manager; returns at once. UI thread. The host must outlive the dialog.
void Show(Host& host);
// The same for a host the dialog keeps alive while it is open.
void Show(std::shared_ptr<Host> host);

}  // namespace settings
