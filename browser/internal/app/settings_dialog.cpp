// The settings dialog's host: the application object as the dialog sees it.
#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/app/settings/settings.h"

namespace app {
namespace {

// Passes the settings dialog's requests straight on to the application and holds nothing but a
// shared pointer to it. That pointer keeps the application alive for as long as the dialog's host
// exists.
class dialogHost final : public settings::Host {
 public:
  explicit dialogHost(std::shared_ptr<BrowserApp> a) : a_(std::move(a)) {}
  config::Config Config() override { return a_->Config(); }
  ui::Dialogs* Dialogs() override { return a_->Dialogs(); }
  ui::Window* ToolkitApp() override { return a_->NativeWindow(); }
  void SaveSettings(std::function<void(config::Config&)> edit) override { a_->SaveSettings(edit); }
  void Unfocus() override { a_->Unfocus(); }

 private:
  std::shared_ptr<BrowserApp> a_;
};

}  // namespace

// The application must already be owned by a shared_ptr, or shared_from_this throws.
void showSettingsDialog(BrowserApp& a) { settings::Show(std::make_shared<dialogHost>(a.shared_from_this())); }

}  // namespace app
