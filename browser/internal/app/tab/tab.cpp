// The table's records, accessors and sort state.
#include "internal/app/tab/tab.h"

#include <algorithm>

#include "internal/app/tab/columns.h"
#include "internal/app/tab/filterbar.h"
#include "internal/app/tab/row.h"
#include "internal/app/ui/columns.h"
#include "internal/app/ui/select.h"

namespace tab {

// The constructor is private, so make_shared cannot reach it and this friend calls new itself. The
// table must live in a shared_ptr, since post() and the view's weak pointers depend on it.
std::shared_ptr<Tab> New(std::shared_ptr<Host> host, std::shared_ptr<std::shared_mutex> mu, Spec spec) {
  return std::shared_ptr<Tab>(new Tab(std::move(host), std::move(mu), std::move(spec)));
}

Tab::Tab(std::shared_ptr<Host> host, std::shared_ptr<std::shared_mutex> mu, Spec spec)
    : spec_(std::move(spec)), host_(std::move(host)), mu_(std::move(mu)) {
  // Nobody else sees the table yet, so no lock.
  config::Config cfg = host_->Config();
  auto stored = cfg.Sort(spec_.Name);
  // A stored sort counts only while the page still has that column; otherwise the page's own
  // default applies.
  if (stored && !stored->Column.empty() &&
      std::find(spec_.Columns.begin(), spec_.Columns.end(), stored->Column) != spec_.Columns.end()) {
    sortColumn_ = stored->Column;
    // Settings hold the direction as descending or not, while the table holds whether the column's
    // natural order is reversed. sortWith makes the same conversion when it saves.
    sortRev_ = flipDesc(sortColumn_, stored->Desc);
    // Marks the order as the user's choice, so a later SetDefaultSort leaves it alone.
    userSort_ = true;
  } else {
    sortColumn_ = spec_.DefaultSort;
  }
}

Tab::~Tab() {
  // Widgets belong to the UI thread; a last reference dropped by a task
  // hands them over there.
  if (!ui::OnUIThread() && (list_ || bar_ || cols_ || !rows_.empty())) {
    // The tuple includes a unique_ptr and cannot be copied; behind a shared_ptr, the task that
    // captures it can.
    auto keep = std::make_shared<
        std::tuple<std::shared_ptr<ui::List>, std::unique_ptr<filterBar>, std::shared_ptr<ui::ColumnSet>,
                   std::vector<std::shared_ptr<serverRow>>, ui::WidgetPtr, ui::WidgetPtr, ui::WidgetPtr>>(
        std::move(list_), std::move(bar_), std::move(cols_), std::move(rows_), std::move(top_), std::move(header_),
        std::move(body_));
    ui::RunOnMain([keep]() mutable { keep.reset(); });
  }
}

// The task holds a strong reference, so fn may use the table even if every other owner has let go.
// It cannot be called from the constructor or the destructor, where shared_from_this throws.
void Tab::post(std::function<void(Tab&)> fn) {
  std::shared_ptr<Tab> self = shared_from_this();
  ui::RunOnMain([self, fn = std::move(fn)] { fn(*self); });
}

bool Tab::isCurrent() const { return host_->CurrentTab() == spec_.Name; }

std::optional<model::GameServer> Tab::Lookup(std::string_view address) const {
  return rlock([&]() -> std::optional<model::GameServer> {
    for (const auto& s : all_)
      if (s->Address() == address) return *s;
    return std::nullopt;
  });
}

// The whole record is copied under one read lock, so its fields belong together and stay fixed for
// the caller. The record must not be null.
model::GameServer Tab::Snapshot(const ServerPtr& record) const {
  return rlock([&] { return *record; });
}

ServerPtr Tab::Selected() const {
  return rlock([&]() -> ServerPtr {
    if (selected_ >= 0 && selected_ < static_cast<int>(filtered_.size())) return filtered_[selected_];
    return nullptr;
  });
}

bool Tab::HasData() const {
  return rlock([&] { return !all_.empty(); });
}

bool Tab::IsScanning() const {
  return rlock([&] { return scanning_; });
}

bool Tab::IsLoading() const {
  return rlock([&] { return loading_; });
}

// The list may ask with an index from before the rows shrank, so an index out of range gives null
// instead of reading past the end.
ServerPtr Tab::serverAt(int index) const {
  return rlock([&]() -> ServerPtr {
    if (index >= 0 && index < static_cast<int>(filtered_.size())) return filtered_[index];
    return nullptr;
  });
}

namespace {

// Takes no lock, so resortLocked can use it while it holds the write side. Calling indexOf there
// would lock the same non-recursive mutex twice.
int indexIn(const ServerList& rows, std::string_view address) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i]->Address() == address) return static_cast<int>(i);
  return -1;
}

}  // namespace

int Tab::indexOf(std::string_view address) const {
  return rlock([&] { return indexIn(filtered_, address); });
}

ServerList Tab::Rows() const {
  return rlock([&] { return filtered_; });
}

int Tab::selectedIndex() const {
  return rlock([&] { return selected_; });
}

std::string Tab::selectedAddress() const {
  return rlock([&] { return selectedAddress_; });
}

// Only the full list changes here; the visible rows stay as they were until the next filter pass
// or sort.
void Tab::SetServers(ServerList list) {
  lock([&] { all_ = std::move(list); });
}

// fn runs under the write lock, so it must not call a table method that locks.
void Tab::Update(const std::function<ServerList(const ServerList&)>& fn) {
  lock([&] { all_ = fn(all_); });
}

void Tab::ClearData() {
  lock([&] {
    all_.clear();
    filtered_.clear();
    selected_ = -1;
    selectedAddress_.clear();
    // A pass computed before the clear must not bring the old rows back.
    filterSeq_.fetch_add(1);
  });
  // The records are gone at once, but the widgets belong to the UI thread and follow in a task.
  // Before Build there is no list and nothing to do.
  post([](Tab& t) {
    if (!t.list_) return;
    ui::RequestRedraw();
    t.unselectList();
    t.list_->ScrollToTop();
    t.clearHover();
  });
}

std::pair<std::string, bool> Tab::sortState() const {
  return rlock([&] { return std::make_pair(sortColumn_, sortRev_); });
}

bool Tab::userSorted() const {
  return rlock([&] { return userSort_; });
}

// Returns the selected server's new row, or -1 when nothing was selected or the server is no
// longer visible. The selection is followed by address, because its row number means nothing after
// a sort.
int Tab::resortLocked(ServerList& old) {
  old.swap(filtered_);
  filtered_ = viewLocked().first;
  if (selectedAddress_.empty()) return -1;
  int idx = indexIn(filtered_, selectedAddress_);
  selected_ = idx;
  // The sort ran the filters in force; a server they now hide is dropped
  // from the selection as a filter pass would.
  if (idx < 0) selectedAddress_.clear();
  return idx;
}

// The choice is made under the same write lock that stores it, so two quick sorts cannot both
// start from the same old state. The replaced rows sit in a local declared outside the lock and
// are released after it.
void Tab::sortWith(const std::function<std::pair<std::string, bool>()>& choice) {
  std::string key;
  bool rev = false;
  int reselect = -1;
  ServerList old;
  lock([&] {
    std::tie(key, rev) = choice();
    sortColumn_ = key;
    sortRev_ = rev;
    userSort_ = true;
    // A filter pass still running with the former order becomes outdated and must not replace
    // these rows.
    filterSeq_.fetch_add(1);
    reselect = resortLocked(old);
  });
  // Saved once the lock is free, so the host may read the table from this call without blocking
  // itself.
  host_->SaveSort(spec_.Name, key, flipDesc(key, rev));
  post([reselect](Tab& t) { t.afterSort(reselect); });
}

// A new column starts unreversed and the same column toggles: three calls with "players" after
// another column give false, true, false.
void Tab::SortByColumn(const std::string& key) {
  sortWith([this, &key] { return key == sortColumn_ ? std::make_pair(key, !sortRev_) : std::make_pair(key, false); });
}

// Does nothing once the user has chosen a sort or when this order is already set. The rows keep
// their order until the next pass; only the arrows are updated here.
void Tab::SetDefaultSort(const std::string& key) {
  bool changed = lock([&] {
    if (userSort_ || (sortColumn_ == key && !sortRev_)) return false;
    sortColumn_ = key;
    sortRev_ = false;
    return true;
  });
  if (changed) post([](Tab& t) { t.updateHeaderArrows(); });
}

// The empty column tells the host to forget the stored sort. Clearing the user flag lets
// SetDefaultSort work again, and the filter pass puts the rows in the default order.
void Tab::ResetSort() {
  lock([&] {
    sortColumn_ = spec_.DefaultSort;
    sortRev_ = false;
    userSort_ = false;
  });
  host_->SaveSort(spec_.Name, "", false);
  ApplyFilters();
  post([](Tab& t) { t.updateHeaderArrows(); });
}

// Walks both lists once, which relies on the kept addresses being in the order of the records.
// With records A, B, C and kept A, C, the cursor takes A, passes over B and takes C.
ServerList DropIPDuplicates(ServerList records, bool resolve) {
  std::vector<std::string> addrs;
  addrs.reserve(records.size());
  for (const auto& r : records) addrs.push_back(r->Address());
  std::vector<std::string> kept = (resolve ? a2s::DropIPDuplicates(addrs) : a2s::DropIPDuplicatesCached(addrs)).kept;
  // Equal counts mean nothing was dropped, so the list goes back as it came.
  if (kept.size() == records.size()) return records;
  ServerList out;
  size_t cursor = 0;
  for (size_t i = 0; i < records.size() && cursor < kept.size(); ++i) {
    if (addrs[i] == kept[cursor]) {
      out.push_back(records[i]);
      ++cursor;
    }
  }
  return out;
}

}  // namespace tab
