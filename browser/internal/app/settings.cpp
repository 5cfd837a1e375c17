// The live settings: copies for readers, and one ordered way to the file.
//
// Every save goes through the one saver, fed while the write lock is held, so
// copies reach it in the order they were taken and an older copy can never
// be written after a newer one. Where a save must be done before going on,
// the caller waits for the saver (bounded).
#include <thread>

#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/config/store/store.h"
#include "internal/platform/platform.h"
#include "internal/utils/guard.h"

namespace app {

config::Config BrowserApp::Config() const {
  std::shared_lock lock(cfgMu_);
  return cfg_->Clone();
}

void BrowserApp::feedSaver() { cfgSaver_->Save(cfg_->Clone()); }

void BrowserApp::rememberWindow() {
  platform::Maximized m = platform::IsMaximized(win_ ? win_->Handle() : nullptr);
  if (!m.known || m.maximized) return;
  const ImVec2 size = canvas_->Size();
  {
    std::unique_lock lock(cfgMu_);
    if (size.x > 0 && size.y > 0) cfg_->SetWindowSize(size.x, size.y);
    feedSaver();
  }
  cfgSaver_->Flush(Clock::now() + kSyncSaveBudget);
}

void BrowserApp::SaveSettings(const std::function<void(config::Config&)>& edit) {
  config::Config before, after;
  {
    std::unique_lock lock(cfgMu_);
    before = cfg_->Clone();
    edit(*cfg_);
    after = cfg_->Clone();
    feedSaver();
  }
  const bool langChanged = before.Language != after.Language;
  dialogs_->ShowInfo(i18n::L("info_success"), i18n::L(langChanged ? "info_restart_required" : "info_settings_saved"));
  if (before.Theme != after.Theme || before.FontSize != after.FontSize)
    ui::RunOnMain([this, after] { applyTheme(after); });
  if (before.Animations != after.Animations) ui::RunOnMain([on = after.Animations] { ui::SetAnimations(on); });
  const bool cacheChanged = before.CacheServers != after.CacheServers;
  utils::SafeGo([this, langChanged, cacheChanged] {
    // Failures are logged by the saver.
    cfgSaver_->Flush(Clock::now() + kSyncSaveBudget);
    autoUpdateSettingsChanged_.Notify();
    if (cacheChanged) store::DeleteMasterCache();
    if (langChanged) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (i18n::Error err = restartApp()) dialogs_->ShowError(err);
    }
  });
}

void BrowserApp::SaveSort(const std::string& tab, const std::string& column, bool desc) {
  std::unique_lock lock(cfgMu_);
  if (cfg_->RemembersSort(tab)) {
    cfg_->SetSort(tab, column, desc);
    feedSaver();
  } else {
    cfg_->SetSort(tab, "", false);
  }
}

void BrowserApp::SaveWidths(const std::string& tab, const config::WidthMap* widths) {
  std::unique_lock lock(cfgMu_);
  cfg_->SetWidths(tab, widths ? *widths : config::WidthMap{});
  if (cfg_->RemembersWidths(tab)) feedSaver();
}

}  // namespace app
