// The favourites list and the operations that change it.
#include "internal/app/favorites/favorites.h"

#include <algorithm>

#include "internal/a2s/addr.h"
#include "internal/a2s/errors.h"
#include "internal/a2s/same_server.h"
#include "internal/app/tab/removal.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/sizes.h"
#include "internal/app/ui/theme.h"
#include "internal/config/config.h"
#include "internal/config/store/store.h"
#include "internal/utils/guard.h"

namespace favorites {

using i18n::L;
using i18n::Sprintf;
using tab::SameAddress;

namespace {

// Compares with SameAddress, not plain string equality, so a stored "x.example.test" counts as
// "x.example.test:27015". It looks up no names, which lets add call it while holding mu_.
bool listed(const AddressList& list, std::string_view address) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameAddress(e, address); });
}

}  // namespace

// CanAddFavorite is off because the rows here are favourites already. The removal is passed in as
// a callback, so the table can start it without knowing the Page type.
tab::Spec PageSpec(std::function<void(const tab::ServerPtr&)> remove) {
  tab::Spec s;
  s.Name = std::string(config::TabFavorites);
  s.LabelKey = "tab_favorites";
  s.Icon = ui::IconFavorite;
  s.EmptyStatusKey = "label_favorites_empty";
  s.Columns = tab::DefaultColumns;
  s.CanAddFavorite = false;
  s.CanAutoUpdate = true;
  s.Remove = std::move(remove);
  return s;
}

// The order matters: the list is loaded before the rows are built from it, and the page exists
// before the table, whose removal callback needs a weak pointer to it. The page copies host and
// dataMu first, because tab::New then takes them by move. Plain new is used since the constructor
// is private and make_shared could not reach it.
std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu, Finder find) {
  std::shared_ptr<Page> p(new Page(host, dataMu, std::move(find)));
  p->addrs_ = std::make_shared<const AddressList>(store::LoadFavorites());
  p->saver_ =
      utils::NewLatestSaver<AddressList>([](const AddressList& l) { return store::SaveFavorites(l); },
                                         [](const i18n::Error& err) { i18n::Logf("log_favorites_save_failed", err); });
  // The page owns the table and the table keeps this callback, so a strong pointer would form a
  // cycle and neither would be freed.
  std::weak_ptr<Page> weak = p;
  p->tab_ = tab::New(std::move(host), std::move(dataMu), PageSpec([weak](const tab::ServerPtr& r) {
                       if (auto page = weak.lock()) page->RemoveConfirm(r);
                     }));
  p->tab_->SetServers(p->servers());
  return p;
}

std::pair<std::string, i18n::Error> ParseAddress(std::string_view text) {
  auto [addr, err] = a2s::normalizeAddress(text, true);
  if (!err) return {addr, nullptr};
  if (i18n::Is(err, a2s::ErrInvalidAddressFormat())) return {"", i18n::KeyError("info_invalid_format")};
  return {"", i18n::KeyError("info_invalid_address")};
}

bool LooksLikeAddress(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  if (text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  return text.find_first_of(".:") != std::string_view::npos;
}

// The lock covers only the copy of the pointer. Callers then walk the list unlocked, and a change
// made meanwhile installs another list and leaves theirs alone.
std::shared_ptr<const AddressList> Page::list() const {
  std::lock_guard lock(mu_);
  return addrs_;
}

// An entry listed twice yields two rows. The records share nothing with those already in the
// table, so any query state has to be copied or fetched again.
tab::ServerList Page::servers() const {
  auto l = list();
  tab::ServerList out;
  out.reserve(l->size());
  for (const std::string& a : *l) out.push_back(std::make_shared<model::GameServer>(a2s::NewServerFromAddr(a)));
  return out;
}

// The task holds a strong reference, so the page lives until the step ends. shared_from_this
// requires a page owned by a shared_ptr, as New makes it.
void Page::go(std::function<void(Page&)> step) {
  auto self = shared_from_this();
  utils::SafeGo([self, step = std::move(step)] { step(*self); });
}

void Page::Start() {
  go([](Page& p) { p.dropIPDuplicates(); });
}

void Page::Refresh() {
  tab::Source src;
  src.ShowLoading = false;
  std::weak_ptr<Page> weak = weak_from_this();
  // The list is read when the scan calls Load, not when Refresh is called, so a favourite added in
  // between is included. If the page has gone, false is returned with an empty list.
  src.Load = [weak](const utils::Stop&) -> std::pair<tab::ServerList, bool> {
    auto p = weak.lock();
    if (!p) return {{}, false};
    return {p->servers(), true};
  };
  tab_->Scan(src);
}

bool Page::Flush(std::chrono::steady_clock::time_point deadline) { return saver_->Flush(deadline); }

// Both tests use one snapshot of the list, so a change between them cannot give a mixed answer.
bool Page::IsFavorite(const std::string& address) const {
  auto l = list();
  return listed(*l, address) || a2s::FindSameServerCached(*l, address).has_value();
}

void Page::Add(const std::string& address) {
  go([address](Page& p) { p.add(address, false); });
}

void Page::AddQuiet(const std::string& address) {
  go([address](Page& p) { p.add(address, true); });
}

void Page::AddAsk(const std::string& address) {
  go([address](Page& p) { p.addAsk(address); });
}

void Page::AddRaw(const std::string& text, bool showErrors) {
  go([text, showErrors](Page& p) { p.addTyped(text, showErrors); });
}

// Parsing may resolve a host name and so take time, which is why AddRaw and the dialog run this on
// a task.
void Page::addTyped(const std::string& text, bool showErrors) {
  auto [addr, err] = ParseAddress(text);
  if (!err) {
    add(addr, false);
  } else if (showErrors) {
    if (ui::Dialogs* d = host_->Dialogs()) d->ShowError(err);
  }
}

void Page::PasteRaw(const std::string& text) {
  go([text](Page& p) {
    auto [addr, err] = ParseAddress(text);
    if (!err) p.addAsk(addr);
  });
}

// Without a dialog manager a notice that is not quiet is dropped; the change it reports has been
// made all the same.
void Page::notify(bool quiet, const std::string& text) {
  if (quiet) {
    host_->FlashStatus(text);
    return;
  }
  if (ui::Dialogs* d = host_->Dialogs()) d->ShowInfo(L("info_success"), text);
}

std::string Page::serverTitle(const model::GameServer& record, bool quiet) {
  return quiet ? record.ShortTitle() : record.Label();
}

std::string Page::title(const std::string& address, bool quiet) const {
  if (!find_) return address;
  if (std::optional<model::GameServer> known = find_(address)) return serverTitle(*known, quiet);
  return address;
}

// For a listed address add is called only for its notice, so the user is not asked about something
// already done. IsFavorite knows only cached names; a duplicate it misses is caught by the full
// look-up in add after the user agrees.
void Page::addAsk(const std::string& address) {
  if (IsFavorite(address)) {
    add(address, false);
    return;
  }
  ui::Dialogs* d = host_->Dialogs();
  if (!d) return;
  std::weak_ptr<Page> weak = weak_from_this();
  d->Confirm(L("dialog_title_confirm"), L("btn_add"), L("btn_cancel"),
             Sprintf("info_add_confirm", title(address, false)), [weak, address](bool ok) {
               // A new task is started because add may resolve names. It runs quietly, as the user
               // has just answered one dialog.
               if (auto p = weak.lock(); p && ok) p->go([address](Page& page) { page.add(address, true); });
             });
}

void Page::add(const std::string& address, bool quiet) {
  // Names are resolved here, without the page lock.
  std::shared_ptr<const AddressList> current = list();
  // An entry with the same address is not reported here but by the listed test below; this finds
  // the same server under another address. A new IP is refused in favour of the listed entry,
  // while a new host name is offered as its replacement.
  if (std::optional<std::string> same = a2s::FindSameServer(*current, address)) {
    if (a2s::IsIPAddr(address)) {
      notify(quiet, Sprintf("info_already_favorite_as", *same));
      return;
    }
    ui::Dialogs* d = host_->Dialogs();
    if (!d) return;
    std::weak_ptr<Page> weak = weak_from_this();
    d->Confirm(L("dialog_title_confirm"), L("btn_confirm"), L("btn_cancel"),
               Sprintf("info_replace_favorite", *same, address), [weak, old = *same, address, quiet](bool ok) {
                 if (auto p = weak.lock(); p && ok)
                   p->go([old, address, quiet](Page& page) { page.replace(old, address, quiet); });
               });
    return;
  }

  std::shared_ptr<const AddressList> next;
  {
    std::lock_guard lock(mu_);
    // The look-up above ran unlocked, so another task may have added the address since. Checking
    // and inserting under one lock lets only one of them win; the other leaves next null and
    // reports the address as listed.
    if (!listed(*addrs_, address)) {
      auto grown = std::make_shared<AddressList>();
      grown->reserve(addrs_->size() + 1);
      grown->push_back(address);
      grown->insert(grown->end(), addrs_->begin(), addrs_->end());
      addrs_ = grown;
      next = grown;
      // Queued under the lock, so a task with an older list cannot reach the saver last and undo a
      // newer change in the file.
      saver_->Save(*next);
    }
  }
  if (!next) {
    notify(quiet, L("info_already_favorite"));
    return;
  }

  auto rec = std::make_shared<model::GameServer>(a2s::NewServerFromAddr(address));
  if (find_)
    if (std::optional<model::GameServer> known = find_(address)) rec->CopyQueryState(*known);
  // Read before the row is shared with the table.
  const model::GameServer snap = *rec;
  // The row goes in front, matching the place of the address in the list.
  tab_->Update([&](const tab::ServerList& all) {
    tab::ServerList out;
    out.reserve(all.size() + 1);
    out.push_back(rec);
    out.insert(out.end(), all.begin(), all.end());
    return out;
  });
  notify(quiet, Sprintf("info_added_favorite", serverTitle(snap, quiet)));

  if (snap.Queried) {
    tab_->ResetView();
    return;
  }
  // The task shares rec with the table, so the query's answers land in the row already on show.
  go([rec](Page& p) {
    tab::ServerList one{rec};
    p.host_->Querier().UpdateServersIncremental(one, 1, 3, *p.dataMu_, nullptr);
    p.tab_->ResetView();
  });
}

// The new address takes the old one's place and its other copies go. With x, IP, name, replacing
// IP by name turns the second entry into name and skips the third, leaving x, name.
void Page::replace(const std::string& oldAddr, const std::string& newAddr, bool quiet) {
  std::shared_ptr<const AddressList> next;
  {
    std::lock_guard lock(mu_);
    auto out = std::make_shared<AddressList>();
    bool placed = false;
    for (const std::string& e : *addrs_) {
      if (SameAddress(e, oldAddr)) {
        // Further copies of the old entry would become copies of the new one.
        if (!placed) out->push_back(newAddr);
        placed = true;
      } else if (!SameAddress(e, newAddr)) {
        out->push_back(e);
      }
    }
    // The old entry went meanwhile: the new one still goes in, at the top.
    if (!placed) out->insert(out->begin(), newAddr);
    addrs_ = out;
    next = out;
    saver_->Save(*next);
  }

  tab_->Update([&](const tab::ServerList& all) {
    tab::ServerList out;
    out.reserve(all.size() + 1);
    // Remembers the first row that already had the new address. It is used only if no old row is
    // found, which keeps its query state instead of starting from an empty record.
    tab::ServerPtr formerNew;
    bool placed = false;
    for (const tab::ServerPtr& row : all) {
      const std::string a = row->Address();
      if (SameAddress(a, oldAddr)) {
        if (placed) continue;
        auto rec = std::make_shared<model::GameServer>(a2s::NewServerFromAddr(newAddr));
        rec->CopyQueryState(*row);
        out.push_back(std::move(rec));
        placed = true;
      } else if (SameAddress(a, newAddr)) {
        if (!formerNew) formerNew = row;
      } else {
        out.push_back(row);
      }
    }
    // The rows follow the list: one row for the new entry.
    if (!placed)
      out.insert(out.begin(),
                 formerNew ? formerNew : std::make_shared<model::GameServer>(a2s::NewServerFromAddr(newAddr)));
    return out;
  });
  tab_->ResetView();
  notify(quiet, Sprintf("info_added_favorite", title(newAddr, quiet)));
}

void Page::RemoveConfirm(const tab::ServerPtr& record) {
  tab::ConfirmRemove(*host_, *tab_, record, "info_remove_confirm", weak_from_this());
}

void Page::remove(const std::string& address) {
  {
    std::lock_guard lock(mu_);
    // Every matching copy goes, not just the first. The result is saved even if nothing matched.
    addrs_ = tab::Without(*addrs_, address, [](const std::string& e) -> std::string_view { return e; });
    saver_->Save(*addrs_);
  }
  tab_->Update([&](const tab::ServerList& all) {
    tab::ServerList out;
    out.reserve(all.size());
    for (const tab::ServerPtr& row : all)
      if (!SameAddress(row->Address(), address)) out.push_back(row);
    return out;
  });
  tab_->ResetView();
}

void Page::dropIPDuplicates() {
  // Fills the name cache without the page lock; the answer comes below.
  a2s::DropIPDuplicates(*list());
  std::shared_ptr<const AddressList> next;
  {
    std::lock_guard lock(mu_);
    // Works on the current list, which may have changed during the look-ups above; the cache they
    // filled spares the lock a wait for the resolver.
    a2s::Deduplicated d = a2s::DropIPDuplicatesCached(*addrs_);
    // Leaving before Save and Update means a list without duplicates causes no write and no table
    // change.
    if (d.dropped.empty()) return;
    next = std::make_shared<const AddressList>(std::move(d.kept));
    addrs_ = next;
    saver_->Save(*next);
  }
  tab_->Update([](const tab::ServerList& all) { return tab::DropIPDuplicates(all, false); });
  tab_->ResetView();
}

void Page::ShowAddDialog() {
  ui::Dialogs* d = host_->Dialogs();
  if (!d) return;
  std::weak_ptr<Page> weak = weak_from_this();
  d->Run([d, weak](ui::EndFunc end) {
    auto entry = std::make_shared<ui::Entry>();
    entry->placeHolder = L("label_example_address");
    // The answer reads the text from here: the dialog and its entry may be
    // gone by the time it runs, and the entry's own handlers hold the answer.
    auto typed = std::make_shared<std::string>();
    entry->OnChanged = [typed](const std::string& t) { *typed = t; };
    auto caption = std::make_shared<ui::Label>(L("label_new_address"));
    ImVec2 box = ui::DialogSize(nullptr, 440, 90);
    auto content = std::make_shared<ui::Custom>(box, [caption, entry](ImVec2 pos, ImVec2 size) {
      float gap = ui::ThemeSize("padding");
      float ch = caption->MinSize().y;
      caption->Draw(pos, ImVec2(size.x, ch));
      entry->Draw(ImVec2(pos.x, pos.y + ch + gap), ImVec2(size.x, entry->MinSize().y));
    });
    d->ConfirmContent(end, L("dialog_title_favorite"), L("btn_add"), L("btn_cancel"), entry, content,
                      [weak, typed](bool ok) {
                        // If nothing was typed the text is empty, and addTyped shows the format
                        // error.
                        auto p = weak.lock();
                        if (!p || !ok) return;
                        std::string text = *typed;
                        p->go([text](Page& page) { page.addTyped(text, true); });
                      });
  });
}

}  // namespace favorites
