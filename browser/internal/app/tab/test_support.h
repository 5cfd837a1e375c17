// The tests' application side of a table: a host that records what the
// table asks of it, records made from short descriptions, and waits with
// deadlines.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "internal/app/tab/tab.h"
#include "internal/app/ui/canvas.h"
#include "internal/i18n/i18n.h"

namespace tab::testing {

// Tables call the host from background tasks as well as the UI thread, so the recorded lists share
// one mutex and the counters are atomic. Tests should read the lists through get() or lastStatus()
// while tasks may still run.
class FakeHost : public Host {
 public:
  FakeHost() { cfg.ConcurrentLoads = 50; }

  void AddFavorite(const std::string& address) override { record(favorites, address); }
  config::Config Config() override {
    std::lock_guard<std::mutex> l(mu);
    return cfg;
  }
  void CopyAddress(const ServerPtr& s) override { record(copies, s->Address()); }
  std::string CurrentTab() override {
    std::lock_guard<std::mutex> l(mu);
    return current;
  }
  ui::Dialogs* Dialogs() override { return nullptr; }
  void FlashStatus(const std::string& text) override { record(flashes, text); }
  // The hook runs after record() has released the mutex, so it may call get() or setCurrent()
  // itself; the mutex is not recursive.
  void Launch(const ServerPtr& s) override {
    record(launches, s->Address());
    if (onLaunch) onLaunch(s);
  }
  // Hands out a copy without locking, so a test sets the querier's timeout before any scan starts.
  a2s::ServerInfoQuerier Querier() override { return querier; }
  void SaveSort(const std::string& page, const std::string& column, bool desc) override {
    std::lock_guard<std::mutex> l(mu);
    sorts.emplace_back(page, column, desc);
  }
  // The pointer leads to a local map of the caller, so the widths are copied. A reset arrives as
  // null and is kept as an empty optional, which still adds an entry.
  void SaveWidths(const std::string& page, const WidthMap* w) override {
    std::lock_guard<std::mutex> l(mu);
    widths.push_back(w ? std::optional<WidthMap>(*w) : std::nullopt);
  }
  void ScanStarted() override { ++scanStarted; }
  void ScanStateChanged() override { ++scanStateChanged; }
  void SelectionChanged() override { ++selectionChanged; }
  void SetStatus(const std::string& text) override { record(statuses, text); }
  void ShowPlayers(const ServerPtr& s) override { record(players, s->Address()); }
  // Counted even without a canvas, so tests that open no window can check the call.
  void Unfocus() override {
    ++unfocused;
    if (canvas) canvas->Unfocus();
  }
  ui::Canvas* Window() override { return canvas; }

  // Naming a page other than the table's makes the table see itself as hidden; ResetView, for one,
  // then does nothing.
  void setCurrent(std::string name) {
    std::lock_guard<std::mutex> l(mu);
    current = std::move(name);
  }
  // The field comes in by reference and is copied under the mutex, so a task adding an entry
  // cannot disturb the copy. The atomic counters cannot be copied and are read directly.
  template <class T>
  T get(const T& field) {
    std::lock_guard<std::mutex> l(mu);
    return field;
  }
  // Gives an empty text before the first status. Flashed texts are recorded separately and do not
  // show up here.
  std::string lastStatus() {
    std::lock_guard<std::mutex> l(mu);
    return statuses.empty() ? "" : statuses.back();
  }

  std::mutex mu;
  config::Config cfg;
  std::string current = "internet";
  a2s::ServerInfoQuerier querier{std::chrono::milliseconds(500)};
  ui::Canvas* canvas = nullptr;
  std::function<void(const ServerPtr&)> onLaunch;
  std::vector<std::string> statuses, flashes, favorites, copies, launches, players;
  std::vector<std::tuple<std::string, std::string, bool>> sorts;
  std::vector<std::optional<WidthMap>> widths;
  std::atomic<int> scanStarted{0}, scanStateChanged{0}, selectionChanged{0}, unfocused{0};

 private:
  // Locks the mutex itself, so callers must not already hold it.
  void record(std::vector<std::string>& list, const std::string& s) {
    std::lock_guard<std::mutex> l(mu);
    list.push_back(s);
  }
};

// A record as a page would make it, with an answer when alive.
inline ServerPtr server(std::string addr, std::string name = "", int players = 0, int maxPlayers = 16,
                        int64_t ping = 30, bool alive = true) {
  auto s = std::make_shared<model::GameServer>();
  // The split is at the last colon, so "host:27015" becomes "host" and 27015. The text needs a
  // numeric port, or stoll throws.
  auto colon = addr.rfind(':');
  s->IP = addr.substr(0, colon);
  s->Port = std::stoll(addr.substr(colon + 1));
  s->DisplayAddress = addr;
  s->Name = std::move(name);
  s->Players = players;
  s->MaxPlayers = maxPlayers;
  s->Ping = ping;
  // Set even for a record that is not alive, which then stands for a server that was asked and
  // gave no answer.
  s->Queried = true;
  s->Alive = alive;
  s->GameName = "Dunmark";
  s->MapName = "de_dust2";
  return s;
}

// Keeps the order of the rows, so a test can compare both content and sorting with one plain
// vector. It takes no lock.
inline std::vector<std::string> addresses(const ServerList& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s->Address());
  return out;
}

// Waits until pred holds or the deadline passes; returns pred().
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (!pred()) {
    // One more check after the deadline lets a condition that came true during the last sleep
    // still count.
    if (std::chrono::steady_clock::now() > end) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A one-shot event a test opens and others wait for, never past a deadline.
struct Gate {
  void open() { s->Raise(); }
  bool wait(std::chrono::milliseconds d = std::chrono::seconds(10)) const { return s->WaitFor(d); }
  utils::Stop s = utils::NewStop();
};

// A table over a fresh host and lock, filters cleared so every record shows.
struct Fixture {
  explicit Fixture(Spec spec = {}) {
    i18n::SetLanguage("en");
    if (spec.Name.empty()) spec.Name = "internet";
    if (spec.Columns.empty()) spec.Columns = DefaultColumns;
    host = std::make_shared<FakeHost>();
    // Makes the table the current page, so actions meant only for the visible page take effect.
    // The name has to be read before the spec is moved into the table.
    host->setCurrent(spec.Name);
    mu = std::make_shared<std::shared_mutex>();
    t = New(host, mu, std::move(spec));
    // Password, responding and real-slot checks are on by default, so they are switched off by
    // hand. Otherwise records such as server(..., alive = false) could be missing from the rows.
    t->setFilters(filterState{"", 0, "", false, false, false, false, false});
  }
  std::shared_ptr<FakeHost> host;
  std::shared_ptr<std::shared_mutex> mu;
  std::shared_ptr<Tab> t;
};

}  // namespace tab::testing
