// The modal-dialog manager of the main window.
#include "internal/app/ui/dialogs.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/run.h"

namespace ui {

// Keeps a count of open dialogs and a stack of slots, each holding the keys and the close function
// of its dialog. A dialog is counted and pushed first, and its build then runs on the UI thread
// with that slot current, which is how Track finds where to store. Ending a slot removes it,
// lowers the count and forwards the keys of whichever slot is then on top. Notices instead claim
// the screen by moving the count from 0 to 1, retrying on a background task. Posted work shares
// ownership of the core, so it can outlive the manager.
struct DialogSlot;

struct Dialogs::Core : std::enable_shared_from_this<Dialogs::Core> {
  Canvas* win = nullptr;
  // Raised before the slot is pushed, so it may briefly be one ahead of the stack's size.
  std::atomic<int> open{0};
  std::mutex mu;  // guards stack and the keys and close of every slot
  std::vector<std::shared_ptr<DialogSlot>> stack;
  DialogSlot* cur = nullptr;  // UI thread only
  // Null once the manager is destroyed, while posted or waiting tasks may still hold the core.
  Dialogs* owner = nullptr;
  std::atomic<int> waiting{0};                          // notices polling for a free screen
  std::function<void(std::chrono::milliseconds)> wait;  // between their tries; null sleeps, set before any notice

  std::shared_ptr<DialogSlot> Push();
  std::shared_ptr<DialogSlot> BeginSlot();
  std::shared_ptr<DialogSlot> TryBegin();
  void Within(DialogSlot* s, const std::function<void()>& fn);
  void SetAllKeys(std::shared_ptr<const DialogKeys> keys);
  void SetKeys(std::function<void()> confirm, std::function<void()> cancel);
  void Forward(std::shared_ptr<const DialogKeys> keys);
  void ShowNotice(std::function<std::shared_ptr<DialogWindow>()> make);
  void PresentNotice(std::function<std::shared_ptr<DialogWindow>()> make, std::shared_ptr<DialogSlot> slot);
};

struct DialogSlot : std::enable_shared_from_this<DialogSlot> {
  // Weak: open slots must not keep a dropped manager alive.
  std::weak_ptr<Dialogs::Core> d;
  std::once_flag once;
  std::shared_ptr<const DialogKeys> keys;
  std::function<void()> close;

  void End();
  // The returned function owns the slot, so it stays callable after the slot has left the stack.
  EndFunc EndFn() {
    auto self = shared_from_this();
    return [self] { self->End(); };
  }
};

// The once-only answer of a confirmation.
struct ConfirmFlow {
  std::atomic<bool> done{false};
  EndFunc end;
  std::function<void(bool)> onResult;
  // Weak because the dialog's answer callback holds this flow; a strong pointer back would keep
  // both alive.
  std::weak_ptr<DialogWindow> dialog;

  // Takes the answer from the dialog's own buttons. The slot ends before onResult runs, so the
  // callback already sees this dialog uncounted.
  void Finish(bool answer) {
    if (done.exchange(true)) return;
    if (end) end();
    Guarded([&] { onResult(answer); });
  }
  // Takes the answer from keys, an entry or CloseAll, where the dialog is still up and has to be
  // hidden here.
  void CloseWith(bool answer) {
    if (done.exchange(true)) return;
    // The toolkit's own false after the hide is ignored: done is set.
    if (auto dlg = dialog.lock()) dlg->Hide();
    if (end) end();
    if (onResult) Guarded([&] { onResult(answer); });
  }
};

void DialogSlot::End() {
  std::call_once(once, [this] {
    auto d = this->d.lock();
    if (!d) return;
    std::shared_ptr<const DialogKeys> top;
    // Declared outside the locked block so that the close function and its captures are destroyed
    // after the mutex is released.
    std::function<void()> dropClose;
    {
      std::lock_guard<std::mutex> lock(d->mu);
      // What the slot held may refer back to it; let go of it here.
      dropClose.swap(close);
      keys = nullptr;
      auto& st = d->stack;
      st.erase(std::remove_if(st.begin(), st.end(), [this](const auto& s) { return s.get() == this; }), st.end());
      if (!st.empty()) top = st.back()->keys;
    }
    // fetch_sub returns the count before the change: with two open it gives 2, left is 1 and the
    // top keys are forwarded; with one open left is 0 and null is forwarded.
    int left = d->open.fetch_sub(1) - 1;
    if (left <= 0) {
      d->open.store(0);
      top = nullptr;
    }
    // Called without the mutex, since the application's handler may call back into the manager and
    // lock it again.
    d->Forward(top);
  });
}

// Leaves the count alone; a caller must have raised open first, because End lowers it.
std::shared_ptr<DialogSlot> Dialogs::Core::Push() {
  auto s = std::make_shared<DialogSlot>();
  s->d = shared_from_this();
  std::lock_guard<std::mutex> lock(mu);
  stack.push_back(s);
  return s;
}

std::shared_ptr<DialogSlot> Dialogs::Core::BeginSlot() {
  open.fetch_add(1);
  return Push();
}

// The compare-exchange succeeds only from 0, so of two notices racing for a free screen one gets a
// slot and the other gets null.
std::shared_ptr<DialogSlot> Dialogs::Core::TryBegin() {
  int zero = 0;
  if (!open.compare_exchange_strong(zero, 1)) return nullptr;
  return Push();
}

// Restores the previous slot even when fn throws; otherwise a later Track would write to a slot
// whose build is over.
void Dialogs::Core::Within(DialogSlot* s, const std::function<void()>& fn) {
  DialogSlot* saved = cur;
  cur = s;
  try {
    fn();
  } catch (...) {
    cur = saved;
    throw;
  }
  cur = saved;
}

void Dialogs::Core::Forward(std::shared_ptr<const DialogKeys> keys) {
  if (owner && owner->SetKeys) {
    // Calls a copy, so a handler that replaces SetKeys does not destroy the function while it
    // runs.
    auto f = owner->SetKeys;
    f(std::move(keys));
  }
}

void Dialogs::Core::SetAllKeys(std::shared_ptr<const DialogKeys> keys) {
  {
    std::lock_guard<std::mutex> lock(mu);
    // Stores on the top slot rather than on cur, so keys can also be set outside a build. With an
    // empty stack they are only forwarded.
    if (!stack.empty()) stack.back()->keys = keys;
  }
  Forward(std::move(keys));
}

void Dialogs::Core::SetKeys(std::function<void()> confirm, std::function<void()> cancel) {
  if (!confirm && !cancel) {
    SetAllKeys(nullptr);
    return;
  }
  auto k = std::make_shared<DialogKeys>();
  k->Confirm = std::move(confirm);
  k->Cancel = std::move(cancel);
  SetAllKeys(std::move(k));
}

void Dialogs::Core::PresentNotice(std::function<std::shared_ptr<DialogWindow>()> make,
                                  std::shared_ptr<DialogSlot> slot) {
  auto self = shared_from_this();
  RunOnMain([self, make, slot] {
    try {
      self->Within(slot.get(), [&] {
        auto dlg = make();
        dlg->SetOnClosed(slot->EndFn());
        // Weak because the slot stores hide while the dialog's closed callback holds the slot; a
        // strong pointer would close that ring.
        std::weak_ptr<DialogWindow> weak = dlg;
        auto hide = [weak] {
          if (auto d = weak.lock()) d->Hide();
        };
        {
          std::lock_guard<std::mutex> lock(self->mu);
          if (self->cur) self->cur->close = hide;
        }
        self->SetKeys(hide, hide);
        dlg->Show();
      });
    } catch (...) {
      // Without this the count would stay raised after a failed build, and no later notice could
      // claim the screen.
      slot->End();
      throw;
    }
  });
}

void Dialogs::Core::ShowNotice(std::function<std::shared_ptr<DialogWindow>()> make) {
  if (auto slot = TryBegin()) {
    PresentNotice(std::move(make), std::move(slot));
    return;
  }
  auto self = shared_from_this();
  // Raised before the task starts, so NoticesWaiting includes this notice as soon as the call
  // returns.
  ++waiting;
  GuardedGo([self, make] {
    struct Done {
      std::atomic<int>& n;
      // Runs on each way out of the task: shown, given up, or an exception.
      ~Done() { --n; }
    } done{self->waiting};
    // The first try was made above, so each round waits before trying: 10 rounds of 300 ms give
    // about 3 s, after which the notice is dropped.
    for (int i = 0; i < 10; ++i) {
      constexpr std::chrono::milliseconds kTry{300};
      if (self->wait) self->wait(kTry);
      else std::this_thread::sleep_for(kTry);
      int zero = 0;
      if (self->open.compare_exchange_strong(zero, 1)) {
        self->PresentNotice(make, self->Push());
        return;
      }
    }
  });
}

int Dialogs::NoticesWaiting() const { return core_->waiting.load(); }

void Dialogs::SetNoticeWait(std::function<void(std::chrono::milliseconds)> wait) { core_->wait = std::move(wait); }

Dialogs::Dialogs(Canvas* win) : core_(std::make_shared<Core>()) {
  core_->win = win;
  core_->owner = this;
}

Dialogs::~Dialogs() {
  // Open slots and their close functions refer to each other.
  std::vector<std::function<void()>> drop;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    for (auto& slot : core_->stack) {
      // Moved out rather than cleared in place, so the captures are released after the lock is
      // gone.
      drop.push_back(std::move(slot->close));
      slot->keys = nullptr;
    }
    core_->stack.clear();
    // From here Forward does nothing, and a CloseAll still in the queue no longer matches its
    // manager.
    core_->owner = nullptr;
  }
}

Canvas* Dialogs::Window() const { return core_->win; }
bool Dialogs::IsOpen() const { return core_->open.load() > 0; }
int Dialogs::Depth() const { return core_->open.load(); }

EndFunc Dialogs::Begin() { return core_->BeginSlot()->EndFn(); }

void Dialogs::Run(std::function<void(EndFunc)> build) {
  auto slot = core_->BeginSlot();
  auto core = core_;
  RunOnMain([core, slot, build = std::move(build)] {
    try {
      core->Within(slot.get(), [&] { build(slot->EndFn()); });
    } catch (...) {
      slot->End();
      throw;
    }
  });
}

void Dialogs::Track(std::function<void()> close) {
  std::lock_guard<std::mutex> lock(core_->mu);
  if (core_->cur) core_->cur->close = std::move(close);
}

void Dialogs::Keys(std::function<void()> confirm, std::function<void()> cancel) {
  core_->SetKeys(std::move(confirm), std::move(cancel));
}

void Dialogs::AllKeys(const DialogKeys& keys) { core_->SetAllKeys(std::make_shared<DialogKeys>(keys)); }

void Dialogs::CloseAll() {
  auto core = core_;
  Dialogs* self = this;
  RunOnMain([core, self] {
    // The posted task may run after the manager is gone. The captured core is still valid then,
    // and its null owner keeps self from being used.
    if (core->owner == self) self->CloseAllNow();
  });
}

void Dialogs::CloseAllNow() {
  std::vector<std::function<void()>> closes;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    // Copies the functions under the lock and calls them after it, because closing a dialog leads
    // to End, which locks the same mutex and erases from this stack. Slots without a close
    // function are left open.
    for (auto it = core_->stack.rbegin(); it != core_->stack.rend(); ++it)
      if ((*it)->close) closes.push_back((*it)->close);
  }
  for (auto& c : closes) Guarded(c);
}

void Dialogs::ShowError(const i18n::Error& err) {
  if (!err) return;
  Canvas* win = core_->win;
  std::string msg = err->Message();
  core_->ShowNotice([win, msg] { return std::make_shared<DialogWindow>(win, DialogWindow::Kind::Error, "", msg); });
}

void Dialogs::ShowInfo(std::string title, std::string message) {
  Canvas* win = core_->win;
  core_->ShowNotice(
      [win, title, message] { return std::make_shared<DialogWindow>(win, DialogWindow::Kind::Info, title, message); });
}

void Dialogs::Alert(const i18n::Error& err, std::function<void()> after) {
  if (!err) return;
  std::string msg = err->Message();
  Canvas* win = core_->win;
  Run([this, win, msg, after = std::move(after)](EndFunc end) {
    auto dlg = std::make_shared<DialogWindow>(win, DialogWindow::Kind::Error, "", msg);
    dlg->SetOnClosed([end, after] {
      // The slot ends first, so after runs with this alert no longer counted.
      end();
      if (after) Guarded(after);
    });
    std::weak_ptr<DialogWindow> weak = dlg;
    auto hide = [weak] {
      if (auto d = weak.lock()) d->Hide();
    };
    Track(hide);
    Keys(hide, hide);
    dlg->Show();
  });
}

void Dialogs::Confirm(std::string title, std::string confirmLabel, std::string dismissLabel, std::string message,
                      std::function<void(bool)> onResult) {
  Canvas* win = core_->win;
  Run([=, this](EndFunc end) {
    auto flow = std::make_shared<ConfirmFlow>();
    flow->end = end;
    flow->onResult = onResult;
    auto dlg = std::make_shared<DialogWindow>(win, DialogWindow::Kind::Confirm, title, message);
    flow->dialog = dlg;
    dlg->SetOnAnswer([flow](bool a) { flow->Finish(a); });
    dlg->SetConfirmText(confirmLabel);
    dlg->SetDismissText(dismissLabel);
    Track([flow] { flow->CloseWith(false); });
    Keys([flow] { flow->CloseWith(true); }, [flow] { flow->CloseWith(false); });
    dlg->Show();
  });
}

std::shared_ptr<DialogWindow> Dialogs::ConfirmContent(EndFunc end, std::string title, std::string confirmLabel,
                                                      std::string dismissLabel, std::shared_ptr<Entry> entry,
                                                      WidgetPtr content, std::function<void(bool)> onResult) {
  auto flow = std::make_shared<ConfirmFlow>();
  flow->end = std::move(end);
  flow->onResult = std::move(onResult);
  auto dlg = std::make_shared<DialogWindow>(core_->win, DialogWindow::Kind::Content, std::move(title), "");
  flow->dialog = dlg;
  dlg->SetContent(std::move(content));
  dlg->SetConfirmText(std::move(confirmLabel));
  dlg->SetDismissText(std::move(dismissLabel));
  dlg->SetOnAnswer([flow](bool a) { flow->Finish(a); });
  // Needs the build's slot to be current, so call this inside Run; outside a build the close
  // function would be dropped and CloseAll could not reach the dialog.
  Track([flow] { flow->CloseWith(false); });
  if (entry) {
    entry->OnSubmitted = [flow](const std::string&) { flow->CloseWith(true); };
    entry->OnEscape = [flow] { flow->CloseWith(false); };
  }
  Keys([flow] { flow->CloseWith(true); }, [flow] { flow->CloseWith(false); });
  dlg->SetEntry(entry);
  dlg->Show();
  if (entry) entry->RequestFocus();
  return dlg;
}

}  // namespace ui
