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

#include "internal/a2s/querier.h"
#include "internal/app/instance/instance.h"
#include "internal/app/launcher/launcher.h"
#include "internal/app/notifier.h"
#include "internal/app/page.h"
#include "internal/app/page_spec.h"
#include "internal/app/page_table.h"
#include "internal/app/parts.h"
#include "internal/app/players/players.h"
#include "internal/app/ticker.h"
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
  instance::Request StartRequest;          // the server link of the command line, handled once running
  std::function<void()> OnRestartCleanUp;  // gives the single-instance registration up before a restart
  std::function<void()> OnShutdown;        // the entry's own clean-up once shutdown begins
  std::vector<std::string> Args;           // the program's arguments without its name (for a restart)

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
    std::shared_ptr<ui::Widget> contentArea;                        // shows contentByTab of the current page
    std::string shown;                                              // the page contentArea shows
    std::map<std::string, ui::WidgetPtr> contentByTab;              // each page's content, by page name
    std::map<std::string, std::shared_ptr<ui::Button>> tabButtons;  // the tab bar's buttons, by page name
    std::shared_ptr<ui::Button> connectBtn;                         // launches the selected server
    std::shared_ptr<ui::Button> refreshBtn;                         // scans the current page
    std::shared_ptr<ui::Button> stopBtn;                            // stops that scan
    std::shared_ptr<ui::Button> addBtn;                             // the favorites' add dialog
    std::shared_ptr<ui::Button> clearHistoryBtn;                    // the history's clear question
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

  Parts parts_;                          // the pieces it was built from, real or the tests' fakes
  std::unique_ptr<ui::Window> win_;      // the real window; null with a test canvas
  ui::Canvas* canvas_ = nullptr;         // what is drawn on: the window's canvas or the test's
  std::atomic<uintptr_t> winHWND_{0};    // the window's native handle once found, for raising it
  std::atomic<uint64_t> statusSeq_{0};   // number of the latest status flash; older flashes keep off the line
  std::atomic<uint64_t> openSeq_{0};     // number of the latest open-server or direct request; older ones give way
  mutable std::shared_mutex cfgMu_;      // guards cfg_, taken alone
  std::unique_ptr<config::Config> cfg_;  // the live settings; readers get a copy
  std::shared_ptr<utils::LatestSaver<config::Config>> cfgSaver_;  // writes "Settings.json" in the background
  std::shared_ptr<std::shared_mutex> dataMu_ = std::make_shared<std::shared_mutex>();  // every page's records
  a2s::ServerInfoQuerier querier_;                      // the pages' and requests' querier (Timeout 1.5 s)
  std::unique_ptr<ui::Dialogs> dialogs_;                // the main window's modal dialogs
  launcher::Launcher launcher_;                         // starts the game and stops the one it started before
  std::vector<std::shared_ptr<page>> pageList_;         // internet, favorites, history, rating
  std::map<std::string, std::shared_ptr<page>> pages_;  // the same pages by name
  mutable std::mutex tabMu_;                            // guards currentTab_
  std::string currentTab_;                              // name of the page shown
  utils::Stop stopChan_ = utils::NewStop();             // raised once the window has closed
  std::atomic<bool> closing_{false};                    // shutdown has begun; set once
  Notifier autoUpdateSettingsChanged_;                  // wakes the auto-update loop after a settings change
  std::atomic<bool> isAppActive_{false};                // the window has the focus; auto-update runs only then
  std::atomic<int64_t> cronTicks_{0};                   // auto-update ticks since the last scan
  std::shared_ptr<const ui::DialogKeys> keys_;          // the top dialog's key actions, or null; atomic access only
  std::shared_ptr<ui::Label> statusLabel_;              // the status line at the bottom
  // The quick-connect text every page shares.
  std::shared_ptr<std::string> quickAddr_ = std::make_shared<std::string>();
  std::vector<std::shared_ptr<ui::Entry>> quickEntries_;            // each page's quick-connect field, kept alike
  mainUI ui_;                                                       // the widgets that change at run time
  ui::WidgetPtr content_;                                           // the whole window's content, built once
  std::map<std::pair<int, int>, std::function<void()>> shortcuts_;  // actions by (key, modifiers)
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
