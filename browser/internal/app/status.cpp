// The status line and its flashes.
#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/utils/guard.h"

namespace app {

void BrowserApp::SetStatus(const std::string& text) {
  ui::RunOnMain([this, text] {
    if (statusLabel_) statusLabel_->text = ui::DisplayText(text);
  });
}

void BrowserApp::FlashStatus(const std::string& text) {
  const uint64_t n = ++statusSeq_;
  SetStatus(text);
  parts_.after(kFlashDuration, [this, n] {
    if (statusSeq_.load() != n) return;  // a later flash owns the line
    pageTable& t = currentPage().Base();
    if (t.IsScanning()) return;  // the scan keeps the line up to date
    utils::Safe([&t] { t.ApplyFilters(); });
  });
}

}  // namespace app
