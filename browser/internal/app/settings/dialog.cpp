// Opening the settings dialog in a slot of the dialog manager, its keys,
// its size and the file dialog for the game path.
#include "internal/app/settings/form.h"
#include "internal/app/settings/settings.h"
#include "internal/app/ui/filedialog.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/sizes.h"

namespace settings {

using i18n::L;

void form::resize() {
  if (auto d = dialog.lock()) d->Resize(ui::DialogSize(h->Dialogs()->Window(), 680, 560));
}

void form::bindKeys() {
  auto self = shared_from_this();
  h->Dialogs()->Keys([self] { self->confirmFromKeyboard(); }, [self] { self->cancelFromKeyboard(); });
}

void form::browseForGame() {
  ui::Dialogs* dialogs = h->Dialogs();
  auto self = shared_from_this();
  dialogs->Run([self, dialogs](ui::EndFunc done) {
    // No dialog keys while the file dialog is open: it has its own.
    dialogs->Keys(nullptr, nullptr);
    auto files = ui::ShowFileOpen(dialogs->Window(), "", [self, done](const std::string& path, const i18n::Error& err) {
      done();
      self->bindKeys();
      if (!err && !path.empty()) self->exe->SetText(path);
    });
    std::weak_ptr<ui::FileDialog> weak = files;
    dialogs->Track([weak] {
      if (auto d = weak.lock()) d->Hide();
    });
  });
}

void Show(Host& host) { showForm(host); }

void Show(std::shared_ptr<Host> host) {
  Host& h = *host;
  showForm(h, std::move(host));
}

std::shared_ptr<form> showForm(Host& host, std::shared_ptr<Host> keep) {
  auto f = newForm(host);
  f->keep = std::move(keep);
  ui::Dialogs* dialogs = host.Dialogs();
  dialogs->Run([f, dialogs](ui::EndFunc end) {
    f->end = std::move(end);
    auto dlg =
        std::make_shared<ui::DialogWindow>(dialogs->Window(), ui::DialogWindow::Kind::Content, L("btn_settings"), "");
    f->dialog = dlg;
    // The dialog's own two buttons become Cancel and Save (in that order);
    // both go through the keyboard actions, so a Save with an invalid
    // entry keeps the dialog open.
    ui::Button& save = dlg->ConfirmButton();
    dlg->SetConfirmText(L("btn_save"));
    save.icon = ui::ThemeIcon("confirm");
    save.importance = ui::Importance::High;
    save.OnTapped = ui::Action([f] { f->confirmFromKeyboard(); });
    ui::Button& cancel = dlg->DismissButton();
    dlg->SetDismissText(L("btn_cancel"));
    cancel.icon = ui::ThemeIcon("cancel");
    cancel.OnTapped = ui::Action([f] { f->cancelFromKeyboard(); });
    f->save = &save;
    f->box = std::make_shared<ui::Holder>();
    f->rebuildForm();
    dlg->SetContent(f->box);
    dlg->SetOnClosed([f] { f->answer(false); });
    std::weak_ptr<ui::DialogWindow> weak = dlg;
    dialogs->Track([weak] {
      if (auto d = weak.lock()) d->Hide();
    });
    f->resize();
    f->bindKeys();
    dlg->Show();
  });
  return f;
}

}  // namespace settings
