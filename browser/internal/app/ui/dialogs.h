// The modal-dialog manager of the main window: counts the open dialogs,
// keeps one slot per dialog on a stack, ends each slot once, and hands the
// key actions of the top dialog to the application.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/app/ui/dialogwin.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/widget.h"
#include "internal/i18n/i18n.h"

namespace ui {

class Canvas;

// The key actions of the top dialog; any may be empty.
struct DialogKeys {
  std::function<void()> Confirm;
  std::function<void()> Cancel;
  std::function<void()> Refresh;
  std::function<void()> Copy;
  std::function<void()> Paste;
};

// Ends a dialog's slot; safe to call any number of times from any thread.
using EndFunc = std::function<void()>;

class Dialogs {
 public:
  // win is the canvas every dialog is shown over.
  explicit Dialogs(Canvas* win);
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  Canvas* Window() const;
  bool IsOpen() const;
  int Depth() const;

  // Counts a dialog as open and pushes its slot; the caller shows it.
  EndFunc Begin();
  // Counts a dialog at once, then runs build on the UI thread with the
  // slot's end function (and the slot current). A failing build ends it.
  void Run(std::function<void(EndFunc)> build);
  // Inside a build: the function that closes this dialog (for CloseAll).
  void Track(std::function<void()> close);
  // Inside a build: the keys of the top dialog (either may be empty).
  void Keys(std::function<void()> confirm, std::function<void()> cancel);
  void AllKeys(const DialogKeys& keys);
  // Closes every dialog, top first (posted / on the UI thread).
  void CloseAll();
  void CloseAllNow();

  // Notices: shown only when no other dialog is open, waiting up to about
  // 3 s for the screen to become free; dropped silently otherwise.
  void ShowError(const i18n::Error& err);
  void ShowInfo(std::string title, std::string message);
  // Notices still waiting for the screen to become free.
  int NoticesWaiting() const;
  // Replaces the wait between a waiting notice's tries (300 ms each);
  // tests step it by hand. Null restores the real sleep.
  void SetNoticeWait(std::function<void(std::chrono::milliseconds)> wait);
  // An error shown at once, also over other dialogs; after runs once it
  // has closed.
  void Alert(const i18n::Error& err, std::function<void()> after);
  // A yes/no question answered once.
  void Confirm(std::string title, std::string confirmLabel, std::string dismissLabel, std::string message,
               std::function<void(bool)> onResult);
  // Inside a build started by Run: a confirmation around custom content,
  // with an optional entry whose Return confirms and Escape dismisses. The
  // caller sizes it (DialogSize) through the returned dialog.
  std::shared_ptr<DialogWindow> ConfirmContent(EndFunc end, std::string title, std::string confirmLabel,
                                               std::string dismissLabel, std::shared_ptr<Entry> entry,
                                               WidgetPtr content, std::function<void(bool)> onResult);

  // Set once by the application: receives the keys of the new top dialog,
  // or null when none.
  std::function<void(std::shared_ptr<const DialogKeys>)> SetKeys;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace ui
