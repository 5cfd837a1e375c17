// A settings host for the tests: a live record, a dialog manager over a
// headless canvas, and counters of what the dialog asked for.
#pragma once

#include <functional>
#include <vector>

#include "internal/app/settings/settings.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/run.h"
#include "internal/i18n/i18n.h"
#include "internal/theme/theme.h"

namespace settings::testing {

// English texts and the built-in themes, once per test process.
inline void Prepare() {
  theme::LoadBuiltinThemes();
  i18n::SetLanguage("en");
  ui::BindUIThread();
}

struct FakeHost : Host {
  explicit FakeHost(ui::Canvas* canvas) : dialogs(canvas) {
    Prepare();
    live = config::defaultConfig(false);
    live.Language = "en";
    dialogs.SetKeys = [this](std::shared_ptr<const ui::DialogKeys> k) { keys = std::move(k); };
  }
  config::Config Config() override { return live.Clone(); }
  ui::Dialogs* Dialogs() override { return &dialogs; }
  ui::Window* ToolkitApp() override { return nullptr; }
  void SaveSettings(std::function<void(config::Config&)> edit) override {
    ++saves;
    config::Config old = live.Clone();
    edit(live);
    if (afterSave) afterSave(old, live);
  }
  void Unfocus() override {
    ++unfocused;
    if (onUnfocus) onUnfocus();
  }

  config::Config live;
  ui::Dialogs dialogs;
  std::shared_ptr<const ui::DialogKeys> keys;
  int saves = 0;
  int unfocused = 0;
  std::function<void(const config::Config& old, const config::Config& now)> afterSave;
  std::function<void()> onUnfocus;
};

}  // namespace settings::testing
