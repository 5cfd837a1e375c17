// The server browser's one application object: the live settings, the
// pages, the dialogs, the launcher and the main window, and how the process
// ends or restarts.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "internal/a2s/info.h"
#include "internal/a2s/querier.h"
#include "internal/app/instance/instance.h"
#include "internal/app/launcher/launcher.h"
#include "internal/app/players/players.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/rows.h"
#include "internal/app/ui/widget.h"
#include "internal/config/config.h"
#include "internal/i18n/i18n.h"
#include "internal/model/model.h"
#include "internal/utils/saver.h"
#include "internal/utils/stop.h"

namespace ui {
class Canvas;
class Window;
}  // namespace ui

namespace app {

using Clock = std::chrono::steady_clock;
// A table's live record: read and written under the shared data lock.
using ServerPtr = std::shared_ptr<model::GameServer>;

// What a page's description tells the application.
struct pageSpec {
  std::string Name;                              // page name ("internet", ...)
  std::string LabelKey;                          // translation key of the tab label
  ui::Icon Icon;                                 // the tab's icon
  bool CanAddFavorite = false;                   // servers opened from it may be added to the favorites
  bool CanAutoUpdate = false;                    // takes part in auto-update
  std::function<void(const ServerPtr&)> Remove;  // the page's removal of a row, when it has one
};

// The server table of a page, as the application drives it.
class pageTable {
 public:
  virtual ~pageTable() = default;
  virtual pageSpec Spec() const = 0;
  virtual bool IsScanning() const = 0;
  virtual bool HasData() const = 0;
  virtual void StopScan() = 0;
  virtual void StopScanQuiet() = 0;
  // Returns once a scan has released the table, or after timeout.
  virtual void WaitIdle(std::chrono::milliseconds timeout) = 0;
  virtual void ApplyFilters() = 0;
  virtual void ClearData() = 0;
  virtual void ClearSelection() = 0;
  virtual void ClearSelectionOnMain() = 0;
  virtual void MoveSelection(bool up) = 0;
  // Hides the filter drop-down; false when none was shown.
  virtual bool CloseFilters() = 0;
  // The selected row's record, or null.
  virtual ServerPtr Selected() const = 0;
  // A copy of a record taken under the data lock.
  virtual model::GameServer Snapshot(const ServerPtr& record) const = 0;
  // A copy of the first record with exactly that address.
  virtual std::optional<model::GameServer> Lookup(std::string_view address) const = 0;
  // Writes a query result (or its absence) into a live record, then filters.
  virtual void ApplyInfo(const ServerPtr& record, const a2s::Info* result) = 0;
  // The page's content around the quick-connect field and its button (UI
  // thread, once).
  virtual ui::WidgetPtr Build(std::shared_ptr<ui::Entry> quick, std::shared_ptr<ui::Button> go) = 0;
};

// One of the four pages.
class page {
 public:
  virtual ~page() = default;
  virtual pageTable& Base() = 0;
  // Starts a scan of the page's source; blocks while it runs.
  virtual void Refresh() = 0;
};
// Only the favorites page: the add dialog.
class adder {
 public:
  virtual ~adder() = default;
  virtual void ShowAddDialog() = 0;
};
// Only the history page: clearing all of it after a question.
class clearer {
 public:
  virtual ~clearer() = default;
  virtual void ClearConfirm() = 0;
};
// The favorites page's operations the application calls.
class favoritesPage {
 public:
  virtual ~favoritesPage() = default;
  virtual bool IsFavorite(std::string_view address) = 0;
  // Adds after asking (or reports that it is listed).
  virtual void AddAsk(const std::string& address) = 0;
  // Adds without asking, with notices in the status line.
  virtual void AddQuiet(const std::string& address) = 0;
  // A pasted text: added after asking when it parses.
  virtual void PasteRaw(const std::string& text) = 0;
  // The background de-duplication at start.
  virtual void Start() = 0;
};
// The history page: records a visit.
class historyPage {
 public:
  virtual ~historyPage() = default;
  virtual void Add(const model::GameServer& server) = 0;
};
// Pages with a background saver: writes what is pending by the deadline.
class flusher {
 public:
  virtual ~flusher() = default;
  virtual bool Flush(Clock::time_point deadline) = 0;
};

// Ticks for the auto-update loop: the descriptor becomes readable when a
// tick is due; Drain takes what is due.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual int Fd() const = 0;
  virtual void Drain() = 0;
};
using TickerFactory = std::function<std::unique_ptr<Ticker>(std::chrono::milliseconds period)>;
// A ticker on the system's monotonic clock.
std::unique_ptr<Ticker> NewSystemTicker(std::chrono::milliseconds period);

// A notification queue of one slot: notifying a full slot does nothing.
class Notifier {
 public:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  void Notify();
  int Fd() const { return fd_; }
  // Empties the slot; whether it was full.
  bool Drain();

 private:
  int fd_ = -1;
};

class BrowserApp;

// What the application is built from. NewBrowserApp uses the real ones;
// tests put fakes in the seams they need.
struct Parts {
  // A canvas without a window (tests); null: a real window is opened.
  ui::Canvas* canvas = nullptr;
  // Creates the four pages, in order: internet, favorites, history, rating.
  std::function<std::vector<std::shared_ptr<page>>(BrowserApp&)> pages;
  // Runs fn after d on a task of its own.
  std::function<void(std::chrono::milliseconds d, std::function<void()> fn)> after;
  // Ends the process.
  std::function<void(int code)> exit;
  TickerFactory ticker;
  // Opens the settings dialog with the application as its host.
  std::function<void(BrowserApp&)> showSettings;
  // Told after the auto-update loop has handled each wake-up (tests).
  std::function<void()> autoUpdateStepped;
  // Starts a new process of the executable with the arguments.
  std::function<i18n::Error(const std::string& exe, const std::vector<std::string>& args)> spawn;
  // The running executable.
  std::function<std::optional<std::string>()> executable;
  // Starts the game (the launcher's Launch).
  std::function<void(launcher::Options, std::optional<launcher::Target>, std::function<void()> onSuccess)> launch;
};

// The page names in tab order.
const std::vector<std::string>& PageNames();

// Arguments for the restarted process: every enableAuto option and every
// settings-path option (with its separate value) dropped, the rest in order.
std::vector<std::string> restartArgs(const std::vector<std::string>& args);

// Blocks the interrupt and terminate signals for every thread started from
// now on, so that the termination watcher alone receives them. Call first
// in main.
void BlockTerminationSignals();

// Ends the process with code now, without running destructors under tasks
// that may still be running.
[[noreturn]] void ExitProcess(int code);

class BrowserApp : public std::enable_shared_from_this<BrowserApp> {
 public:
  ~BrowserApp();
  BrowserApp(const BrowserApp&) = delete;
  BrowserApp& operator=(const BrowserApp&) = delete;

  // Set by the entry before Run.
  instance::Request StartRequest;
  std::function<void()> OnRestartCleanUp;
  std::function<void()> OnShutdown;
  // The program's arguments without its name (for a restart).
  std::vector<std::string> Args;

  // Publishes the application, starts its tasks and runs the event loop;
  // returns when the loop has ended. On a test canvas it returns at once and
  // the test draws the frames.
  void Run();
  // The window's on-closed action: shutdown, and the end of the tasks that
  // live until the window closes.
  void windowClosed();

  // Host operations.
  void AddFavorite(const std::string& address);
  config::Config Config() const;
  void CopyAddress(const ServerPtr& server);
  std::string CurrentTab() const;
  ui::Dialogs* Dialogs() { return dialogs_.get(); }
  void FlashStatus(const std::string& text);
  void Launch(const ServerPtr& server);
  a2s::ServerInfoQuerier Querier() const { return querier_; }
  void SetStatus(const std::string& text);
  // An empty column forgets the tab's sort; null widths forget its widths.
  void SaveSort(const std::string& tab, const std::string& column, bool desc);
  void SaveWidths(const std::string& tab, const config::WidthMap* widths);
  void ScanStarted() { cronTicks_.store(0); }
  void ScanStateChanged() { syncScanButtons(); }
  void SelectionChanged() { syncConnectButton(); }
  void Unfocus();
  ui::Canvas* Window() const { return canvas_; }
  // The settings dialog's apply: edit runs on the live record under the
  // write lock and must not call Config.
  void SaveSettings(const std::function<void(config::Config&)>& edit);

  // The shared lock of every page's server records.
  const std::shared_ptr<std::shared_mutex>& DataLock() const { return dataMu_; }

  // Pages.
  page& pageByName(std::string_view name) const;
  page& currentPage() const;
  // The first queried record with that address on any page, by page order.
  std::pair<model::GameServer, bool> findServer(std::string_view address) const;
  favoritesPage* favorites() const;
  historyPage* history() const;
  bool isAppActive() const { return isAppActive_.load(); }
  void setAppActive(bool on) { isAppActive_.store(on); }

  // Life cycle.
  void beginShutdown();
  bool closing() const { return closing_.load(); }
  void rememberWindow();
  i18n::Error restartApp();
  i18n::Error restartAppPlatform(const std::string& exe, const std::vector<std::string>& args);
  // Waits until every pending save (settings and pages) is written or the
  // deadline passes; whether all were.
  bool flushSaves(Clock::time_point deadline);

  // Main window (UI thread unless said otherwise).
  void buildUI();
  void updateTabButtons(const std::string& name);
  void selectTab(const std::string& name);
  void switchTab(int step, bool wrap);
  void onRefreshClicked();
  void refreshByKey();
  void launchSelected();
  void removeSelected();
  void copySelected();
  void pasteToFavorites();
  // Any thread.
  void syncConnectButton();
  void syncScanButtons();
  void registerShortcuts();
  void installKeyHandler();
  void onTypedKey(std::string_view key);
  void onMainKey(std::string_view key);
  bool isMainWindowFocus() const;
  void setDialogKeys(std::shared_ptr<const ui::DialogKeys> keys);
  void showSettings();

  // Auto-update.
  bool autoUpdateEnabled(std::string_view name) const;
  bool autoUpdateNeeded() const;
  int64_t autoUpdateTicksThreshold() const;
  void startAutoUpdate();
  int64_t cronTicks() const { return cronTicks_.load(); }

  // The activation receiver (runs for the whole process).
  void handleActivations();
  void handleRequest(const std::string& address, const std::string& password, bool direct, bool open);
  void QuickConnect(const std::string& text, std::function<void()> clear);
  void openServer(const std::string& address, const std::string& password, std::function<void()> clear);
  void ShowPlayers(const ServerPtr& server);
  players::Deps playersDeps(bool mayAddFavorite, const model::GameServer& server);
  void connectNow(const std::string& address, const std::string& password);
  void launchWithPassword(std::optional<model::GameServer> server, const std::string& password);
  void askPassword(const std::string& title, std::function<void(const std::string&)> action);
  void startLaunch(std::optional<model::GameServer> server, const std::string& password);
  // Puts the text on the clipboard; flashes the status when it is not empty.
  void copyText(const std::string& text, const std::string& status);

  // The widgets of the main window that change at run time.
  struct mainUI {
    std::shared_ptr<ui::Widget> contentArea;  // shows contentByTab of the current page
    std::string shown;                        // the page contentArea shows
    std::map<std::string, ui::WidgetPtr> contentByTab;
    std::map<std::string, std::shared_ptr<ui::Button>> tabButtons;
    std::shared_ptr<ui::Button> connectBtn;
    std::shared_ptr<ui::Button> refreshBtn;
    std::shared_ptr<ui::Button> stopBtn;
    std::shared_ptr<ui::Button> addBtn;
    std::shared_ptr<ui::Button> clearHistoryBtn;
  };
  // For tests and the window: what the UI thread built.
  const mainUI& UI() const { return ui_; }
  std::shared_ptr<ui::Label> StatusLabel() const { return statusLabel_; }
  const std::string& QuickAddress() const { return *quickAddr_; }
  void SetQuickAddress(std::string text);
  std::shared_ptr<const ui::DialogKeys> Keys() const { return std::atomic_load(&keys_); }
  ui::Window* NativeWindow() const { return win_.get(); }
  // The content built by buildUI.
  ui::WidgetPtr Content() const { return content_; }

  friend std::shared_ptr<BrowserApp> NewBrowserApp(std::unique_ptr<config::Config> cfg);
  friend std::shared_ptr<BrowserApp> newBrowserApp(std::unique_ptr<config::Config> cfg, Parts parts);

 private:
  BrowserApp(std::unique_ptr<config::Config> cfg, Parts parts);
  void construct();
  void setUpWindow();
  void onStarted();
  void watchTermination();
  void applyTheme(const config::Config& c);
  void feedSaver();  // under the write lock of cfgMu_
  ui::WidgetPtr buildTabBar();
  ui::WidgetPtr buildStatusBar();
  std::pair<std::shared_ptr<ui::Entry>, std::shared_ptr<ui::Button>> buildQuickConnect();
  void autoUpdateTick();
  void raiseWindow();
  std::shared_ptr<const ui::DialogKeys> takeKeys();
  // The address normalised (an error notice when it is not one), as a fresh
  // record with the answer of one query.
  std::optional<model::GameServer> queriedServer(const std::string& address);
  // The top dialog's action, or nothing when no dialog is open.
  std::function<void()> dialogKey(std::function<void()> ui::DialogKeys::*action) const;

  Parts parts_;
  std::unique_ptr<ui::Window> win_;      // the real window; null with a test canvas
  ui::Canvas* canvas_ = nullptr;         // the window's canvas
  std::atomic<uintptr_t> winHWND_{0};    // native handle once found
  std::atomic<uint64_t> statusSeq_{0};   // latest status flash
  std::atomic<uint64_t> openSeq_{0};     // latest open-server or direct request
  mutable std::shared_mutex cfgMu_;      // guards cfg_
  std::unique_ptr<config::Config> cfg_;  // the live settings
  std::shared_ptr<utils::LatestSaver<config::Config>> cfgSaver_;
  std::shared_ptr<std::shared_mutex> dataMu_ = std::make_shared<std::shared_mutex>();
  a2s::ServerInfoQuerier querier_;  // Timeout 1.5 s
  std::unique_ptr<ui::Dialogs> dialogs_;
  launcher::Launcher launcher_;
  std::vector<std::shared_ptr<page>> pageList_;  // internet, favorites, history, rating
  std::map<std::string, std::shared_ptr<page>> pages_;
  mutable std::mutex tabMu_;  // guards currentTab_
  std::string currentTab_;
  utils::Stop stopChan_ = utils::NewStop();  // raised once the window has closed
  std::atomic<bool> closing_{false};
  Notifier autoUpdateSettingsChanged_;
  std::atomic<bool> isAppActive_{false};
  std::atomic<int64_t> cronTicks_{0};
  std::shared_ptr<const ui::DialogKeys> keys_;  // atomic access only
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<std::string> quickAddr_ = std::make_shared<std::string>();
  std::vector<std::shared_ptr<ui::Entry>> quickEntries_;
  mainUI ui_;
  ui::WidgetPtr content_;
  std::map<std::pair<int, int>, std::function<void()>> shortcuts_;  // (key, modifiers)
};

// The name of a GLFW key as the key routing knows it ("F5", "Return", ...);
// empty for keys it has no name for.
std::string keyName(int key);

// The application for the loaded settings, with the real window and pages.
std::shared_ptr<BrowserApp> NewBrowserApp(std::unique_ptr<config::Config> cfg);
// The same from given parts (tests); unset parts take the real ones.
std::shared_ptr<BrowserApp> newBrowserApp(std::unique_ptr<config::Config> cfg, Parts parts);

// The application once Run has started, or null.
BrowserApp* Current();

}  // namespace app
