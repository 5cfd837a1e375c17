// The four real pages behind the application's page interface, and the
// application as the tables' host.
#include "internal/app/app.h"
#include "internal/app/favorites/favorites.h"
#include "internal/app/history/history.h"
#include "internal/app/internal.h"
#include "internal/app/internet/internet.h"
#include "internal/app/rating/rating.h"
#include "internal/app/tab/tab.h"

namespace app {
namespace {

// Adapts the application and its server pages to each other in both directions. Calls from a page
// reach the application through one shared tab::Host, and calls from the application reach a page
// through a page wrapper and its pageTable; both pass them on and keep no state of their own. The
// extra roles of the favorites and history pages are further base classes of their wrappers.
// realPages ties this together: it makes the host, builds the pages in an order that lets history
// ask favorites, and gives them all the same data lock.
class tabHost final : public tab::Host {
 public:
  explicit tabHost(std::shared_ptr<BrowserApp> a) : a_(std::move(a)) {}
  void AddFavorite(const std::string& address) override { a_->AddFavorite(address); }
  config::Config Config() override { return a_->Config(); }
  void CopyAddress(const tab::ServerPtr& server) override { a_->CopyAddress(server); }
  std::string CurrentTab() override { return a_->CurrentTab(); }
  ui::Dialogs* Dialogs() override { return a_->Dialogs(); }
  void FlashStatus(const std::string& text) override { a_->FlashStatus(text); }
  void Launch(const tab::ServerPtr& server) override { a_->Launch(server); }
  a2s::ServerInfoQuerier Querier() override { return a_->Querier(); }
  void SaveSort(const std::string& page, const std::string& column, bool desc) override {
    a_->SaveSort(page, column, desc);
  }
  void SaveWidths(const std::string& page, const tab::WidthMap* widths) override { a_->SaveWidths(page, widths); }
  void ScanStarted() override { a_->ScanStarted(); }
  void ScanStateChanged() override { a_->ScanStateChanged(); }
  void SelectionChanged() override { a_->SelectionChanged(); }
  void SetStatus(const std::string& text) override { a_->SetStatus(text); }
  void ShowPlayers(const tab::ServerPtr& server) override { a_->ShowPlayers(server); }
  void Unfocus() override { a_->Unfocus(); }
  ui::Canvas* Window() override { return a_->Window(); }

 private:
  // A strong reference: the application stays alive for as long as something holds this host.
  std::shared_ptr<BrowserApp> a_;
};

// Forwards to a tab it does not own, so the tab must outlive it. pageOf ensures that by owning the
// page the tab belongs to.
class tabTable final : public pageTable {
 public:
  explicit tabTable(tab::Tab& t) : t_(t) {}
  pageSpec Spec() const override {
    tab::Spec s = t_.GetSpec();
    // The values are matched to pageSpec's fields by position. CanAddFavorite and CanAutoUpdate
    // are both bool, so swapping them here or reordering the struct would still compile.
    return pageSpec{s.Name, s.LabelKey, s.Icon, s.CanAddFavorite, s.CanAutoUpdate, s.Remove};
  }
  bool IsScanning() const override { return t_.IsScanning(); }
  bool HasData() const override { return t_.HasData(); }
  void StopScan() override { t_.StopScan(); }
  void StopScanQuiet() override { t_.StopScanQuiet(); }
  void WaitIdle(std::chrono::milliseconds timeout) override { t_.WaitIdle(timeout); }
  void ApplyFilters() override { t_.ApplyFilters(); }
  void ClearData() override { t_.ClearData(); }
  void ClearSelection() override { t_.ClearSelection(); }
  void ClearSelectionOnMain() override { t_.ClearSelectionOnMain(); }
  void MoveSelection(bool up) override { t_.MoveSelection(up); }
  bool CloseFilters() override { return t_.CloseFilters(); }
  ServerPtr Selected() const override { return t_.Selected(); }
  model::GameServer Snapshot(const ServerPtr& record) const override { return t_.Snapshot(record); }
  std::optional<model::GameServer> Lookup(std::string_view address) const override { return t_.Lookup(address); }
  void ApplyInfo(const ServerPtr& record, const a2s::Info* result) override { t_.ApplyInfo(record, result); }
  ui::WidgetPtr Build(std::shared_ptr<ui::Entry> quick, std::shared_ptr<ui::Button> go) override {
    return t_.Build(std::move(quick), std::move(go));
  }

 private:
  tab::Tab& t_;
};

template <class P>
class pageOf : public page {
 public:
  // p must not be null, because Base() is called on it at once. The table is built from p_ and not
  // from p, which is already empty after the move.
  explicit pageOf(std::shared_ptr<P> p) : p_(std::move(p)), table_(p_->Base()) {}
  pageTable& Base() override { return table_; }
  void Refresh() override { p_->Refresh(); }

 protected:
  // Must stay declared before table_: members are built in this order and destroyed in reverse, so
  // the page exists for the whole life of the table that refers to it.
  std::shared_ptr<P> p_;
  tabTable table_;
};

// Each role is a separate base, so a dynamic_cast from page to adder or flusher succeeds here and
// gives null on a page without that role.
class favoritesOf final : public pageOf<favorites::Page>, public favoritesPage, public adder, public flusher {
 public:
  using pageOf::pageOf;
  bool IsFavorite(std::string_view address) override { return p_->IsFavorite(std::string(address)); }
  void AddAsk(const std::string& address) override { p_->AddAsk(address); }
  void AddQuiet(const std::string& address) override { p_->AddQuiet(address); }
  void PasteRaw(const std::string& text) override { p_->PasteRaw(text); }
  void Start() override { p_->Start(); }
  void ShowAddDialog() override { p_->ShowAddDialog(); }
  bool Flush(Clock::time_point deadline) override { return p_->Flush(deadline); }
};

class historyOf final : public pageOf<history::Page>, public historyPage, public clearer, public flusher {
 public:
  using pageOf::pageOf;
  void Add(const model::GameServer& server) override { p_->Add(server); }
  void ClearConfirm() override { p_->ClearConfirm(); }
  bool Flush(Clock::time_point deadline) override { return p_->Flush(deadline); }
};

}  // namespace

std::vector<std::shared_ptr<page>> realPages(BrowserApp& a) {
  // The application must already be owned by a shared_ptr, otherwise this throws
  // std::bad_weak_ptr; realPages therefore cannot run inside BrowserApp's constructor.
  std::shared_ptr<BrowserApp> self = a.shared_from_this();
  auto host = std::make_shared<tabHost>(self);
  const std::shared_ptr<std::shared_mutex>& mu = a.DataLock();
  auto internetPage = internet::New(host, mu);
  BrowserApp* app = &a;
  // Looks an address up through the application and turns its found flag into an optional. The
  // captured pointer is not owning, so the callback must not be called after the application is
  // gone.
  auto favoritesPage = favorites::New(host, mu, [app](const std::string& address) -> std::optional<model::GameServer> {
    auto [record, found] = app->findServer(address);
    if (!found) return std::nullopt;
    return record;
  });
  // Weak, so that the history page's callback does not keep the favorites page alive. Once that
  // page is gone, every address counts as not a favorite.
  std::weak_ptr<favorites::Page> weakFavorites = favoritesPage;
  auto historyPage = history::New(host, mu, [weakFavorites](const std::string& address) {
    auto f = weakFavorites.lock();
    return f && f->IsFavorite(address);
  });
  auto ratingPage = rating::New(host, mu);
  // The order is part of the contract of Parts::pages: internet, favorites, history, rating.
  return {
      std::make_shared<pageOf<internet::Page>>(internetPage),
      std::make_shared<favoritesOf>(favoritesPage),
      std::make_shared<historyOf>(historyPage),
      std::make_shared<pageOf<rating::Page>>(ratingPage),
  };
}

}  // namespace app
