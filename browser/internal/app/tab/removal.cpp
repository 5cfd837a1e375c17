// The shared removal of a row's server: the address comparison and the question.
#include "internal/app/tab/removal.h"

#include "internal/a2s/addr.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/glyphs.h"
#include "internal/i18n/i18n.h"

namespace tab {

// Compares server addresses by their parsed form and puts a question before a removal. The removal
// step gets the address as it was when the question was asked.
bool SameAddress(std::string_view a, std::string_view b) {
  // Equal texts skip the parsing.
  return a == b || a2s::NewServerFromAddr(a).Address() == a2s::NewServerFromAddr(b).Address();
}

void AskRemove(Host& host, Tab& table, const ServerPtr& record, std::string_view questionKey,
               std::function<void(const std::string& address)> remove) {
  if (!record) return;
  // A copy, so label and address belong together even if a scan changes the record.
  const model::GameServer snap = table.Snapshot(record);
  const std::string address = snap.Address();
  ui::Dialogs* d = host.Dialogs();
  // Without dialogs nothing can be confirmed, so nothing is removed.
  if (!d) return;
  d->Confirm(i18n::L("dialog_title_confirm"), i18n::L("btn_remove"), i18n::L("btn_cancel"),
             i18n::Sprintf(questionKey, ui::DisplayText(snap.Label())), [remove = std::move(remove), address](bool ok) {
               if (ok) remove(address);
             });
}

}  // namespace tab
