// The list of visits and the operations that change it.
#include "internal/app/history/history.h"

#include <cmath>

#include "internal/a2s/addr.h"
#include "internal/app/tab/removal.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/glyphs.h"
#include "internal/config/config.h"
#include "internal/config/store/store.h"
#include "internal/i18n/i18n.h"
#include "internal/utils/guard.h"
#include "internal/utils/web/web.h"

namespace history {

using i18n::L;

namespace {

// A clock face with a turning arrow, on the 24-unit icon grid.
ui::Icon historyIcon() {
  // A function static, so the definition is built on the first call and every later call returns
  // the same shared icon.
  static const ui::Icon icon = std::make_shared<ui::IconDef>(ui::IconDef{
      "history", [](ImDrawList* dl, ImVec2 pos, float size, ImU32 c) {
        // Scales grid units to pixels: at size 48, k is 2 and at(13, 12) lies 26 pixels right of
        // pos and 24 below it.
        const float k = size / 24.0f;
        auto at = [&](float x, float y) { return ImVec2(pos.x + x * k, pos.y + y * k); };
        // The sweep from 0.95 to 2.75 pi covers 324 degrees and leaves a gap of 36. The arc begins
        // near (4.6, 13.3) on the grid, which the arrowhead drawn below covers.
        dl->PathArcTo(at(13, 12), 8.5f * k, static_cast<float>(M_PI) * 0.95f, static_cast<float>(M_PI) * 2.75f, 28);
        dl->PathStroke(c, 0, 2 * k);
        dl->AddTriangleFilled(at(1.5f, 11), at(8, 11), at(4.75f, 15.5f), c);
        dl->AddLine(at(13, 12), at(13, 7), c, 2 * k);
        dl->AddLine(at(13, 12), at(16.5f, 14.5f), c, 2 * k);
      }});
  return icon;
}

}  // namespace

tab::Spec PageSpec(std::function<void(const tab::ServerPtr&)> remove) {
  tab::Spec s;
  // The same constant that record() compares with the host's current tab.
  s.Name = std::string(config::TabHistory);
  s.LabelKey = "tab_history";
  s.Icon = historyIcon();
  s.EmptyStatusKey = "label_history_empty";
  s.Columns = tab::HistoryColumns;
  s.Widths = tab::CompactWidths();
  s.DefaultSort = "lastvisit";
  s.CanAddFavorite = true;
  s.CanAutoUpdate = true;
  s.Remove = std::move(remove);
  return s;
}

// With known null every row starts without query state, as on the first load and on a refresh.
// Duplicates are kept here; callers that want them gone pass the result on to DropIPDuplicates.
tab::ServerList buildServers(const EntryList& entries, const std::map<std::string, tab::ServerPtr>* known) {
  tab::ServerList out;
  out.reserve(entries.size());
  for (const store::HistoryEntry& e : entries) {
    auto rec = std::make_shared<model::GameServer>(a2s::NewServerFromAddr(e.Server));
    rec->LastVisit = std::chrono::system_clock::time_point(std::chrono::seconds(e.LastVisit));
    if (known) {
      // Looks up the parsed address, not the stored text, because parsing can add the default
      // port: an entry "x.example.test" matches the row "x.example.test:27015".
      auto it = known->find(rec->Address());
      if (it != known->end()) rec->CopyQueryState(*it->second);
    }
    out.push_back(std::move(rec));
  }
  return out;
}

std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu,
                          FavoriteTest isFavorite, Options opts) {
  // The constructor is private, so make_shared cannot reach it. The page must be owned by a
  // shared_ptr before weak_from_this() or shared_from_this() is used.
  std::shared_ptr<Page> p(new Page(host, std::move(isFavorite), std::move(opts)));
  p->entries_ = std::make_shared<const EntryList>(store::LoadHistory());
  p->saver_ =
      utils::NewLatestSaver<EntryList>([](const EntryList& l) { return store::SaveHistory(l); },
                                       [](const i18n::Error& err) { i18n::Logf("log_history_save_failed", err); });
  // The page owns the tab and the tab's spec holds this callback, so a strong pointer here would
  // form a cycle and neither would be freed.
  std::weak_ptr<Page> weak = p;
  p->tab_ = tab::New(std::move(host), std::move(dataMu), PageSpec([weak](const tab::ServerPtr& r) {
                       if (auto page = weak.lock()) page->RemoveConfirm(r);
                     }));
  p->tab_->SetServers(buildServers(*p->entries_, nullptr));
  return p;
}

std::shared_ptr<const EntryList> Page::list() const {
  // The lock covers only the copy of the pointer. A caller may walk the list without it, since
  // changes put a new vector in place.
  std::lock_guard lock(mu_);
  return entries_;
}

void Page::go(std::function<void(Page&)> step) {
  // The strong reference keeps the page alive until the step has finished, even if its owner lets
  // go meanwhile.
  auto self = shared_from_this();
  utils::SafeGo([self, step = std::move(step)] { step(*self); });
}

bool Page::Flush(std::chrono::steady_clock::time_point deadline) { return saver_->Flush(deadline); }

void Page::Refresh() {
  tab::Source src;
  src.ShowLoading = false;
  std::weak_ptr<Page> weak = weak_from_this();
  src.Load = [weak](const utils::Stop&) -> std::pair<tab::ServerList, bool> {
    auto p = weak.lock();
    if (!p) return {{}, false};
    // The list is read when the load runs, not when Refresh() is called, so a visit recorded in
    // between is included.
    return {tab::DropIPDuplicates(buildServers(*p->list(), nullptr), true), true};
  };
  tab_->Scan(src);
}

void Page::rebuild(const EntryList& entries) {
  tab_->Update([&](const tab::ServerList& all) {
    std::map<std::string, tab::ServerPtr> known;
    // Keyed by address; if two rows share one, the later row's state is used.
    for (const tab::ServerPtr& r : all) known[r->Address()] = r;
    return tab::DropIPDuplicates(buildServers(entries, &known), false);
  });
}

void Page::Add(const model::GameServer& record) {
  const model::GameServer rec = record;
  const std::string address = rec.Address();
  // Calling an empty std::function would throw, so a page without a test reports false.
  const bool favorite = isFavorite_ ? isFavorite_(address) : false;
  web::Report report = web::ConnectReport(rec.Alive, favorite, rec.Ping, address);
  queue::List urls = opts_.MetricsUrls;
  // Report and receivers are captured by value, so sending needs neither the page nor its lock.
  utils::SafeGo([report, urls] { web::SendMetrics(report, urls); });
  go([address](Page& p) { p.record(address); });
}

void Page::record(const std::string& address) {
  const int64_t limit = host_->Config().MaxHistoryEntries;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(opts_.Now().time_since_epoch()).count();
  std::shared_ptr<const EntryList> next;
  {
    // Held through the swap, the rebuild and the save, so two visits at once cannot leave the
    // table or the file on an older list than entries_.
    std::lock_guard lock(mu_);
    auto out = std::make_shared<EntryList>();
    out->reserve(entries_->size() + 1);
    out->push_back({address, now});
    // Copies all but the visited address, which moves to the front: c, b, a with a visit to a
    // gives a, c, b.
    for (const store::HistoryEntry& e : *entries_)
      if (!tab::SameAddress(e.Server, address)) out->push_back(e);
    // The newest entry is in front, so the cut drops the oldest: limit 3 turns d, c, b, a into d,
    // c, b. A limit of zero or less keeps everything.
    if (limit > 0 && static_cast<int64_t>(out->size()) > limit) out->resize(static_cast<size_t>(limit));
    entries_ = out;
    next = out;
    rebuild(*out);
    saver_->Save(*next);
  }
  // The view is touched only while this tab is the current one, and after mu_ is released.
  if (host_->CurrentTab() == config::TabHistory) {
    tab_->SetDefaultSort("lastvisit");
    tab_->ApplyFiltersQuiet();
    tab_->ScrollToTop();
  }
}

void Page::RemoveConfirm(const tab::ServerPtr& record) {
  tab::ConfirmRemove(*host_, *tab_, record, "info_remove_history_confirm", weak_from_this());
}

void Page::remove(const std::string& address) {
  {
    std::lock_guard lock(mu_);
    auto out =
        tab::Without(*entries_, address, [](const store::HistoryEntry& e) -> std::string_view { return e.Server; });
    entries_ = out;
    rebuild(*out);
    saver_->Save(*out);
  }
  tab_->ResetView();
}

void Page::ClearConfirm() {
  // An empty history gets a status message instead of a question.
  if (list()->empty()) {
    host_->FlashStatus(L("label_history_empty"));
    return;
  }
  ui::Dialogs* d = host_->Dialogs();
  if (!d) return;
  std::weak_ptr<Page> weak = weak_from_this();
  d->Confirm(L("dialog_title_confirm"), L("btn_clear"), L("btn_cancel"), L("info_clear_history_confirm"),
             [weak](bool ok) {
               // Cancelling, or a page that is gone by the time of the answer, changes nothing.
               if (auto p = weak.lock(); p && ok) p->go([](Page& page) { page.clear(); });
             });
}

void Page::clear() {
  {
    // List, table and saved copy are emptied under one lock, so no visit can slip in between them.
    std::lock_guard lock(mu_);
    entries_ = std::make_shared<const EntryList>();
    tab_->SetServers({});
    saver_->Save(EntryList{});
  }
  tab_->ApplyFilters();
  tab_->ClearSelection();
  host_->FlashStatus(L("status_history_cleared"));
}

}  // namespace history
