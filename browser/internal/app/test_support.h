// Shared pieces of the application's tests: fake pages and tables, timers
// the test fires by hand, a ticker it ticks, and an application on a
// headless canvas in a temporary data folder.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/app/app.h"
#include "internal/app/layout.h"
#include "internal/app/ui/harness_test.h"
#include "internal/config/store/store.h"
#include "internal/config/store/test_support.h"

namespace app::testing {

using namespace std::chrono_literals;

// Waits until cond holds, up to limit; whether it does.
inline bool Eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
  // The condition is tested before the clock, so it runs at least once and a condition that
  // already holds returns without sleeping. No frames are drawn here; a condition that needs
  // posted steps belongs in FramesUntil.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Records calls and answers from the values a test has set. The counters and flags are atomic and
// the records sit under mu, so calls may come from the application's tasks while the test looks
// on.
struct FakeTable : pageTable {
  // Replaces whatever Remove the spec brought for these two pages. The callback holds this, so it
  // must not be called once the table has gone.
  explicit FakeTable(pageSpec s) : spec(std::move(s)) {
    // The pages that remove rows: favorites and history.
    if (spec.Name == "favorites" || spec.Name == "history") spec.Remove = [this](const ServerPtr&) { ++removes; };
  }
  pageSpec spec;
  std::atomic<bool> scanning{false}, hasData{false}, filtersShown{false};
  std::atomic<int> stops{0}, quietStops{0}, filterPasses{0}, dataClears{0}, selectionClears{0}, mainSelectionClears{0},
      movesUp{0}, movesDown{0}, filterCloses{0}, removes{0}, waits{0};
  // Mutable because the const methods Selected and Lookup lock it too.
  mutable std::mutex mu;
  ServerPtr selected;                               // the selected row, or null
  std::vector<model::GameServer> rows;              // what Lookup finds
  std::vector<std::pair<ServerPtr, bool>> applied;  // ApplyInfo calls: record, with a result

  void Select(ServerPtr s) {
    std::lock_guard lock(mu);
    selected = std::move(s);
  }
  // The address field and button that Build was given, kept so a test can work them. Both are null
  // until Build has run.
  std::shared_ptr<ui::Entry> quick;
  std::shared_ptr<ui::Button> go;

  pageSpec Spec() const override { return spec; }
  bool IsScanning() const override { return scanning; }
  bool HasData() const override { return hasData; }
  // Ends the scan at once by clearing the flag, whereas StopScanQuiet counts the call and leaves
  // scanning as it was.
  void StopScan() override {
    ++stops;
    scanning = false;
  }
  void StopScanQuiet() override { ++quietStops; }
  // Returns at once whatever the timeout, even while scanning is set.
  void WaitIdle(std::chrono::milliseconds) override { ++waits; }
  void ApplyFilters() override { ++filterPasses; }
  void ClearData() override {
    // Only the flag changes: rows and selected keep what the test put there.
    ++dataClears;
    hasData = false;
  }
  void ClearSelection() override { ++selectionClears; }
  void ClearSelectionOnMain() override { ++mainSelectionClears; }
  // Chooses the counter first and then raises it, so one call adds to exactly one of the two.
  void MoveSelection(bool up) override { ++(up ? movesUp : movesDown); }
  bool CloseFilters() override {
    ++filterCloses;
    // Reads and clears the flag in one step, so after a test sets it only the first call returns
    // true.
    return filtersShown.exchange(false);
  }
  ServerPtr Selected() const override {
    std::lock_guard lock(mu);
    return selected;
  }
  // Dereferences the record, so it must not be null, and returns a copy.
  model::GameServer Snapshot(const ServerPtr& record) const override { return *record; }
  std::optional<model::GameServer> Lookup(std::string_view address) const override {
    std::lock_guard lock(mu);
    // The first row with exactly this address wins, and the caller gets a copy that stays valid
    // after the lock is released.
    for (const auto& r : rows)
      if (r.Address() == address) return r;
    return std::nullopt;
  }
  void ApplyInfo(const ServerPtr& record, const a2s::Info* result) override {
    std::lock_guard lock(mu);
    // Notes only whether there was a result; the pointer itself is not kept.
    applied.emplace_back(record, result != nullptr);
  }
  ui::WidgetPtr Build(std::shared_ptr<ui::Entry> e, std::shared_ptr<ui::Button> b) override {
    quick = e;
    go = b;
    return std::make_shared<HBox>(std::vector<ui::WidgetPtr>{e, b}, 4, 0);
  }
};

// Holds its table by value, so the reference from Base is good for as long as the page lives.
struct FakePage : page {
  explicit FakePage(pageSpec s) : table(std::move(s)) {}
  FakeTable table;
  std::atomic<int> refreshes{0};
  pageTable& Base() override { return table; }
  void Refresh() override { ++refreshes; }
};

// One object serves as the page and as the three further interfaces, so calls through each of them
// land in the same records.
struct FakeFavorites : FakePage, favoritesPage, adder, flusher {
  using FakePage::FakePage;
  std::atomic<int> addDialogs{0}, flushes{0}, starts{0};
  // Guards the four lists below and is separate from the table's own mu. A test fills listed,
  // which IsFavorite searches; the other three collect the calls.
  std::mutex mu;
  std::vector<std::string> listed, asked, quiet, pasted;
  bool IsFavorite(std::string_view address) override {
    std::lock_guard lock(mu);
    return std::find(listed.begin(), listed.end(), address) != listed.end();
  }
  void AddAsk(const std::string& address) override {
    std::lock_guard lock(mu);
    asked.push_back(address);
  }
  void AddQuiet(const std::string& address) override {
    std::lock_guard lock(mu);
    quiet.push_back(address);
  }
  void PasteRaw(const std::string& text) override {
    std::lock_guard lock(mu);
    pasted.push_back(text);
  }
  void Start() override { ++starts; }
  void ShowAddDialog() override { ++addDialogs; }
  // Ignores the deadline and reports success each time.
  bool Flush(Clock::time_point) override {
    ++flushes;
    return true;
  }
};

struct FakeHistory : FakePage, historyPage, clearer {
  using FakePage::FakePage;
  std::atomic<int> clears{0};
  std::mutex mu;
  std::vector<model::GameServer> visits;
  // Counts the request only; visits stays as it is.
  void ClearConfirm() override { ++clears; }
  void Add(const model::GameServer& s) override {
    std::lock_guard lock(mu);
    visits.push_back(s);
  }
};

// Delayed actions kept until the test fires them.
struct Timers {
  struct Item {
    std::chrono::milliseconds delay;
    std::function<void()> fn;
  };
  std::mutex mu;
  std::vector<Item> items;
  void Add(std::chrono::milliseconds d, std::function<void()> fn) {
    std::lock_guard lock(mu);
    items.push_back({d, std::move(fn)});
  }
  // Splits the queue by exact delay and keeps the order within each part. With 100, 200 and 100 ms
  // queued, Take(100ms) returns two items and leaves the 200 ms one.
  std::vector<Item> Take(std::chrono::milliseconds delay) {
    std::vector<Item> out, keep;
    std::lock_guard lock(mu);
    for (auto& i : items) (i.delay == delay ? out : keep).push_back(std::move(i));
    items.swap(keep);
    return out;
  }
  // Runs every action of that delay queued so far; how many ran.
  int Fire(std::chrono::milliseconds delay) {
    // The items leave the queue first and run without the lock, so an action may call Add again.
    // What it adds waits for the next Fire, even with the same delay.
    auto due = Take(delay);
    for (auto& i : due) i.fn();
    return static_cast<int>(due.size());
  }
  size_t Count(std::chrono::milliseconds delay) {
    std::lock_guard lock(mu);
    size_t n = 0;
    for (auto& i : items) n += i.delay == delay;
    return n;
  }
};

// A ticker the test ticks.
struct FakeTicker : Ticker {
  // Publishes itself in the slot, because the application owns the ticker and the test has no
  // other handle to it.
  explicit FakeTicker(std::atomic<FakeTicker*>* slot) : slot_(slot), fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    slot_->store(this);
  }
  ~FakeTicker() override {
    // Empties the slot before the descriptor is closed, so a later load gives null and not a
    // destroyed ticker.
    slot_->store(nullptr);
    ::close(fd_);
  }
  int Fd() const override { return fd_; }
  void Drain() override {
    uint64_t n;
    // Reading an eventfd returns its count and sets it to zero, so three ticks before one Drain
    // make a single wake-up. The descriptor does not block, so a Drain without a tick returns at
    // once.
    [[maybe_unused]] ssize_t r = ::read(fd_, &n, sizeof n);
  }
  void Tick() {
    uint64_t one = 1;
    // Adds one to the count, which makes the descriptor readable for whoever polls it.
    [[maybe_unused]] ssize_t w = ::write(fd_, &one, sizeof one);
  }

 private:
  std::atomic<FakeTicker*>* slot_;
  int fd_;
};

inline std::vector<pageSpec> DefaultSpecs() {
  // Internet must stay first, since Env falls back to the first page for an unknown name. Remove
  // is null here; FakeTable fills it in for favorites and history.
  return {
      {"internet", "tab_internet", ui::IconInternet, true, false, nullptr},
      {"favorites", "tab_favorites", ui::IconFavorite, false, true, nullptr},
      {"history", "tab_history", ui::IconInternet, true, true, nullptr},
      {"rating", "tab_rating", ui::IconRating, true, true, nullptr},
  };
}

// An application on a headless canvas, kept for the rest of the process:
// its tasks may outlive the test body.
struct Env {
  ui::testing::Frames frames{ImVec2(1100, 700)};
  Timers timers;
  std::vector<std::shared_ptr<FakePage>> pages;
  std::shared_ptr<FakeFavorites> favorites;
  std::shared_ptr<FakeHistory> history;
  std::shared_ptr<BrowserApp> app;
  // Stays -1 until the application asks to exit, which keeps a real exit code of 0 apart from no
  // exit.
  std::atomic<int> exitCode{-1};
  std::atomic<int> settingsShown{0};
  std::atomic<FakeTicker*> ticker{nullptr};
  std::atomic<int> tickersMade{0};
  // Guards steps and is the mutex that stepCv waits with.
  std::mutex stepMu;
  std::condition_variable stepCv;
  int steps = 0;
  struct Spawned {
    std::string exe;
    std::vector<std::string> args;
  };
  std::vector<Spawned> spawned;  // under spawnMu: the restart runs on a task
  std::mutex spawnMu;
  std::vector<Spawned> Spawns() {
    std::lock_guard lock(spawnMu);
    return spawned;
  }
  struct Launched {
    launcher::Options options;
    std::optional<launcher::Target> target;
  };
  std::mutex launchMu;
  std::vector<Launched> launches;
  bool launchSucceeds = true;
  size_t Launches() {
    std::lock_guard lock(launchMu);
    return launches.size();
  }

  // An unknown name yields the first page's table and no failure, so names must be spelled as in
  // DefaultSpecs.
  FakeTable& Table(const std::string& name) {
    for (auto& p : pages)
      if (p->table.spec.Name == name) return p->table;
    return pages[0]->table;
  }
  FakePage& Page(const std::string& name) {
    for (auto& p : pages)
      if (p->table.spec.Name == name) return *p;
    return *pages[0];
  }
  // Draws frames until cond holds (posted steps run in them).
  bool FramesUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
    // The condition is tested before each frame, so no frame is drawn if it already holds. Unlike
    // Eventually, the loop itself makes posted steps run, on the calling thread.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
      if (std::chrono::steady_clock::now() > end) return false;
      frames.Frame();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Runs Run's start steps and the frames that build the window.
  void Start() {
    app->Run();
    // contentArea is set once the window has been built; the two frames that follow draw it, so
    // its widgets have positions when a test clicks.
    FramesUntil([this] { return app->UI().contentArea != nullptr; });
    frames.Frame();
    frames.Frame();
  }
  int Steps() {
    std::lock_guard lock(stepMu);
    return steps;
  }
  bool WaitSteps(int n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(stepMu);
    // n counts from the creation of the Env, not from this call: after three steps WaitSteps(3)
    // returns at once.
    return stepCv.wait_for(lock, limit, [&] { return steps >= n; });
  }
};

inline Env& NewEnv(config::Config cfg, const std::function<void(Parts&)>& tweak = nullptr) {
  auto* e = new Env;  // deliberately kept: see Env
  // The vector is never freed either, so each Env stays reachable to the end and a leak check does
  // not report it.
  static std::vector<Env*>* kept = new std::vector<Env*>;
  kept->push_back(e);
  for (const pageSpec& s : DefaultSpecs()) {
    std::shared_ptr<FakePage> p;
    // The same object is held twice, in pages for the application and under its own type for the
    // test.
    if (s.Name == "favorites") p = e->favorites = std::make_shared<FakeFavorites>(s);
    else if (s.Name == "history") p = e->history = std::make_shared<FakeHistory>(s);
    else p = std::make_shared<FakePage>(s);
    e->pages.push_back(p);
  }
  Parts parts;
  parts.canvas = &e->frames.canvas;
  // Copies the shared pointers into the base type, so the application and the test work on the
  // same page objects.
  parts.pages = [e](BrowserApp&) { return std::vector<std::shared_ptr<page>>(e->pages.begin(), e->pages.end()); };
  parts.after = [e](std::chrono::milliseconds d, std::function<void()> fn) { e->timers.Add(d, std::move(fn)); };
  parts.exit = [e](int code) { e->exitCode.store(code); };
  // The interval is ignored: time passes only when the test calls Tick on the ticker found in the
  // slot.
  parts.ticker = [e](std::chrono::milliseconds) {
    ++e->tickersMade;
    return std::make_unique<FakeTicker>(&e->ticker);
  };
  parts.showSettings = [e](BrowserApp&) { ++e->settingsShown; };
  parts.autoUpdateStepped = [e] {
    {
      std::lock_guard lock(e->stepMu);
      ++e->steps;
    }
    // Notifies after the lock is released, so the woken waiter can take it at once.
    e->stepCv.notify_all();
  };
  // Starts no process; the null return means there was no error.
  parts.spawn = [e](const std::string& exe, const std::vector<std::string>& args) -> i18n::Error {
    std::lock_guard lock(e->spawnMu);
    e->spawned.push_back({exe, args});
    return nullptr;
  };
  parts.launch = [e](launcher::Options o, std::optional<launcher::Target> t, std::function<void()> onSuccess) {
    // The outcome first, so that a recorded launch has run its callbacks.
    if (e->launchSucceeds && onSuccess) onSuccess();
    // Taken only after onSuccess has run, so that callback may itself call Launches. A launch that
    // is set to fail is recorded too, just without the callback.
    std::lock_guard lock(e->launchMu);
    e->launches.push_back({std::move(o), std::move(t)});
  };
  // Runs after all defaults are set and before the parts are handed over, so a test can replace
  // the ones it needs.
  if (tweak) tweak(parts);
  e->app = newBrowserApp(std::make_unique<config::Config>(std::move(cfg)), std::move(parts));
  return *e;
}

// A settings record whose file is in the folder.
inline config::Config ConfigIn(const store::testing::TempDir& dir) {
  // The base folder is set before Path is called, since the settings path is built from it. The
  // folder must exist for as long as the configuration is used.
  store::SetBaseDir(dir.path());
  config::Config c = config::defaultConfig(true);
  c.path = store::Path("Settings.json");
  return c;
}

}  // namespace app::testing
