// The server table every page embeds: its records under the shared data
// lock, the page's description, the application's side, the sort, the
// filter passes, the scan and the view.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/a2s/querier.h"
#include "internal/a2s/same_server.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/widget.h"
#include "internal/config/config.h"
#include "internal/model/model.h"
#include "internal/utils/stop.h"

namespace ui {
class Canvas;
class ColumnSet;
class Dialogs;
class List;
struct PointerEvent;
struct ScrollEvent;
}  // namespace ui

namespace tab {

// Records are shared by the page, the table and the query workers; every
// field is read under the shared lock's read side and written under its
// write side.
using ServerPtr = std::shared_ptr<model::GameServer>;
using ServerList = std::vector<ServerPtr>;
using WidthMap = config::WidthMap;

// Column keys in display order for the four pages.
extern const std::vector<std::string> DefaultColumns;
extern const std::vector<std::string> HistoryColumns;
extern const std::vector<std::string> RatingColumns;
// The compact widths the history and rating pages give as their Widths.
const WidthMap& CompactWidths();

// A page's table description; fixed once the table is made.
struct Spec {
  std::string Name{};                              // page name, also the key of its settings
  std::string LabelKey{};                          // translation key of the tab label
  ui::Icon Icon{};                                 // the tab's icon
  std::string EmptyStatusKey{};                    // status while the page has no servers; may be empty
  std::vector<std::string> Columns{};              // column keys in display order
  std::optional<WidthMap> Widths{};                // replaces the column table's default widths
  std::string DefaultSort{};                       // column key, or empty for none
  bool CanAddFavorite = false;                     // the row menu offers adding to the favorites
  bool CanAutoUpdate = false;                      // the page takes part in auto-update
  std::function<void(const ServerPtr&)> Remove{};  // the row menu offers removal when set
};

// What the table calls on the application. Config, CurrentTab, Querier,
// SetStatus, FlashStatus, ScanStarted, ScanStateChanged and SelectionChanged
// are also called from background tasks; the others on the UI thread.
class Host {
 public:
  virtual ~Host() = default;
  virtual void AddFavorite(const std::string& address) = 0;
  // A private copy of the current settings.
  virtual config::Config Config() = 0;
  virtual void CopyAddress(const ServerPtr& server) = 0;
  // The Name of the page shown now.
  virtual std::string CurrentTab() = 0;
  virtual ui::Dialogs* Dialogs() = 0;
  virtual void FlashStatus(const std::string& text) = 0;
  virtual void Launch(const ServerPtr& server) = 0;
  virtual a2s::ServerInfoQuerier Querier() = 0;
  // An empty column forgets the page's sort.
  virtual void SaveSort(const std::string& page, const std::string& column, bool desc) = 0;
  // Null widths after a reset.
  virtual void SaveWidths(const std::string& page, const WidthMap* widths) = 0;
  virtual void ScanStarted() = 0;
  virtual void ScanStateChanged() = 0;
  virtual void SelectionChanged() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void ShowPlayers(const ServerPtr& server) = 0;
  virtual void Unfocus() = 0;
  // The main window's canvas, parent of pop-ups.
  virtual ui::Canvas* Window() = 0;
};

// The page's part of a scan.
struct Source {
  bool ShowLoading = false;  // show "status_loading" before loading
  // Produces the page's servers; watches the stop and returns not ok when it
  // failed or was stopped.
  std::function<std::pair<ServerList, bool>(const utils::Stop&)> Load;
  std::function<void()> AfterLoad;  // right after the records are installed
  std::function<void()> AfterScan;  // after every server was queried, unless stopped
};

// The filter bar's values in force.
struct filterState {
  std::string search;     // trimmed and lower-cased; empty for none
  int64_t maxPing = 0;    // ms; 0 for any
  std::string mapFilter;  // trimmed and lower-cased; empty for none
  bool notEmpty = false;
  bool notFull = false;
  bool noPassword = true;
  bool onlyResponding = true;
  bool onlyRealSlots = true;

  bool match(const model::GameServer& s) const;
};

// The latency limits offered by the filter bar, in ms.
extern const std::vector<int> latencyPresets;

class filterBar;
class serverRow;
struct rowMenu;

class Tab : public std::enable_shared_from_this<Tab> {
 public:
  // Row heights and the view's other fixed sizes, unscaled.
  static constexpr float kHeaderHeight = 35;
  static constexpr float kRowHeight = 30;
  static constexpr float kNameMinWidth = 150;
  static constexpr std::chrono::milliseconds kFollowMargin{50};
  // Waiting for a stopped scan to release the table.
  static constexpr std::chrono::seconds kWindDown{5};
  static constexpr int kTries = 3;

  ~Tab();
  Tab(const Tab&) = delete;
  Tab& operator=(const Tab&) = delete;

  const std::string& Name() const { return spec_.Name; }
  Spec GetSpec() const { return spec_; }
  Tab* Base() { return this; }

  // The shared lock around an action; released also when it fails.
  template <class F>
  decltype(auto) lock(F&& action) {
    std::unique_lock<std::shared_mutex> l(*mu_);
    return std::forward<F>(action)();
  }
  template <class F>
  decltype(auto) rlock(F&& action) const {
    std::shared_lock<std::shared_mutex> l(*mu_);
    return std::forward<F>(action)();
  }

  // Accessors (read side).
  // A copy of the first record whose Address is exactly the text.
  std::optional<model::GameServer> Lookup(std::string_view address) const;
  model::GameServer Snapshot(const ServerPtr& record) const;
  ServerPtr Selected() const;
  bool HasData() const;
  bool IsScanning() const;
  ServerPtr serverAt(int index) const;
  int indexOf(std::string_view address) const;

  // Mutators (write side). The pages edit `all` through these or through
  // lock() with allLocked().
  void SetServers(ServerList list);
  void Update(const std::function<ServerList(const ServerList&)>& fn);
  // Under the caller's lock().
  ServerList& allLocked() { return all_; }
  // Empties the table and its selection, then refreshes the view at the top.
  void ClearData();

  // Sorting.
  void SetDefaultSort(const std::string& key);
  void SortByColumn(const std::string& key);
  void sortWith(const std::function<std::pair<std::string, bool>()>& choice);
  void ResetSort();
  std::pair<std::string, bool> sortState() const;
  bool userSorted() const;

  // Filtering: a pass in the calling task; the newest pass always wins.
  void ApplyFilters() { applyFilters(false); }
  void ApplyFiltersQuiet() { applyFilters(true); }
  // Hides the filter drop-down; false when there was none shown.
  bool CloseFilters();
  filterState filters() const;
  void setFilters(const filterState& f);
  // Under the caller's lock: the rows that pass, sorted, and the number of
  // answering servers.
  std::pair<ServerList, int> viewLocked() const;
  uint64_t filterSeq() const { return filterSeq_.load(); }
  // The rows shown now (copies of the pointers).
  ServerList Rows() const;
  // Tests only: runs in a pass after it computed its rows, before it
  // publishes them, with the pass's number. Set before any pass runs.
  std::function<void(uint64_t)> beforePublish;

  // Scanning.
  void Scan(const Source& source);
  void StopScan();
  void StopScanQuiet();
  // Returns once a holding scan has released the table, or after timeout.
  void WaitIdle(std::chrono::milliseconds timeout);
  bool IsLoading() const;
  // The running scan's refresh interval; 0 before the first ticker.
  std::chrono::milliseconds refreshEvery() const;
  void RefreshServer(const ServerPtr& record);
  // Writes a query result (or its absence) into a record, then filters.
  void ApplyInfo(const ServerPtr& record, const a2s::Info* result);
  // Parallel queries of a scan over n servers.
  static int ConcurrencyFor(const config::Config& cfg, size_t n);

  // The view (UI thread, except ClearSelection, ScrollToTop and ResetView).
  ui::WidgetPtr Build(ui::WidgetPtr extra = nullptr, ui::WidgetPtr right = nullptr);
  void ClearSelection();
  void ClearSelectionOnMain();
  void ScrollToTop();
  void ResetView();
  void MoveSelection(bool up);
  int selectedIndex() const;
  std::string selectedAddress() const;

  // View pieces, reachable for the pages' and the tests' frames.
  ui::List* list() const { return list_.get(); }
  filterBar* bar() const { return bar_.get(); }
  ui::ColumnSet* columns() const { return cols_.get(); }
  const std::vector<std::shared_ptr<serverRow>>& rowWidgets() const { return rows_; }
  // The row menu now shown, or null.
  const rowMenu* shownMenu() const { return menu_.get(); }
  void closeMenu();

  // Row operations (UI thread).
  void selectByUser(int index);
  void selectQuietly(int index);
  bool followThrottled();
  void launchRow(int index);
  void showRowMenu(int index, const ui::PointerEvent& e);
  void onWheel(const ui::ScrollEvent& e);
  void clearHover();
  bool isRowSelected(int index) const;
  void updateHeaderArrows();
  // Fills a row widget with row index of the visible rows.
  void updateRow(int index, serverRow& row);

 private:
  friend std::shared_ptr<Tab> New(std::shared_ptr<Host>, std::shared_ptr<std::shared_mutex>, Spec);
  friend class filterBar;
  friend class serverRow;
  Tab(std::shared_ptr<Host> host, std::shared_ptr<std::shared_mutex> mu, Spec spec);

  bool isCurrent() const;
  void applyFilters(bool quiet);
  // Recomputes `filtered` and the re-selection index; under the write side.
  // The rows replaced go to old, to be released after the lock.
  int resortLocked(ServerList& old);
  void afterFilter(uint64_t seq, int reselect, bool scanning, bool follow, const std::string& prevAddress);
  void afterSort(int reselect);
  void onSelected(int index);
  void quietly(const std::function<void()>& action);
  void unselectList();
  int length() const;
  std::shared_ptr<serverRow> createRow();
  void drawView(ImVec2 pos, ImVec2 size);
  void drawMenu();

  bool trySetLoading();
  void setIdle();
  utils::Stop beginScan();
  void endScan();
  utils::Stop startRefreshTicker(const utils::Stop& stop);
  void keepQueryState(const ServerList& fresh) const;
  // Posts fn to the UI thread with the table kept alive.
  void post(std::function<void(Tab&)> fn);

  const Spec spec_;
  const std::shared_ptr<Host> host_;
  const std::shared_ptr<std::shared_mutex> mu_;

  // Under the shared lock.
  ServerList all_;
  ServerList filtered_;
  filterState filters_;
  std::string sortColumn_;
  bool sortRev_ = false;
  bool userSort_ = false;
  int selected_ = -1;
  std::string selectedAddress_;
  bool loading_ = false;
  bool scanning_ = false;
  bool followSelection_ = false;
  std::function<void()> cancel_;
  utils::Stop idle_;
  std::chrono::milliseconds refreshEvery_{0};

  std::atomic<uint64_t> filterSeq_{0};

  // UI thread only.
  std::shared_ptr<ui::List> list_;
  std::unique_ptr<filterBar> bar_;
  std::shared_ptr<ui::ColumnSet> cols_;
  std::vector<std::shared_ptr<serverRow>> rows_;
  bool programmaticSelect_ = false;
  ui::TimePoint lastFollowUpdate_{};
  ui::WidgetPtr top_, header_, body_;
  std::unique_ptr<rowMenu> menu_;
  bool menuOpening_ = false;
  float headerInset_ = 0;  // the list's scroll bar width while it scrolls
};

std::shared_ptr<Tab> New(std::shared_ptr<Host> host, std::shared_ptr<std::shared_mutex> mu, Spec spec);

// The records whose addresses survive duplicate dropping; the very same list
// when nothing was dropped. With resolve set, host names may be looked up.
ServerList DropIPDuplicates(ServerList records, bool resolve);

}  // namespace tab
