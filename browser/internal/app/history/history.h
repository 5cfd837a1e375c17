// The history page: the servers the user connected to, newest first with
// the time of the last visit, kept in "History.json" within the settings'
// limit, with a usage report per connect, removal and clearing.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "internal/app/tab/tab.h"
#include "internal/config/endpoints.h"
#include "internal/config/store/records.h"
#include "internal/model/model.h"
#include "internal/utils/queue/list.h"
#include "internal/utils/saver.h"

namespace history {

using EntryList = std::vector<store::HistoryEntry>;
// Whether an address is a favourite (the favorites page's IsFavorite).
using FavoriteTest = std::function<bool(const std::string& address)>;

// What the page reaches outside itself; the application keeps the defaults.
struct Options {
  queue::List MetricsUrls = config::DefaultMetricsUrls();  // usage-report receivers
  // The wall clock of the visits.
  std::function<std::chrono::system_clock::time_point()> Now = [] { return std::chrono::system_clock::now(); };
};

class Page : public std::enable_shared_from_this<Page> {
 public:
  // The page's table; every table operation is reached through it.
  tab::Tab& Base() const { return *tab_; }
  tab::Tab* operator->() const { return tab_.get(); }

  // One scan of the visited servers, duplicates dropped after resolving.
  void Refresh();
  // Records a visit to the server and sends the connect report; returns
  // at once.
  void Add(const model::GameServer& record);
  // Asks, then removes the record's address; nothing for null.
  void RemoveConfirm(const tab::ServerPtr& record);
  // Asks, then clears the whole history.
  void ClearConfirm();
  // Waits until the last change is written or the deadline passes.
  bool Flush(std::chrono::steady_clock::time_point deadline);

  // The current visits, newest first; never changed after it is handed out.
  std::shared_ptr<const EntryList> list() const;
  // The steps behind the operations, on the calling thread.
  void remove(const std::string& address);
  void clear();
  // The rows of the entries, written under the shared lock; called with
  // mu_ held (mu_ comes before the shared lock).
  void rebuild(const EntryList& entries);
  // Records a visit at the current time (the list part of Add).
  void record(const std::string& address);

 private:
  friend std::shared_ptr<Page> New(std::shared_ptr<tab::Host>, std::shared_ptr<std::shared_mutex>, FavoriteTest,
                                   Options);
  Page(std::shared_ptr<tab::Host> host, FavoriteTest isFavorite, Options opts)
      : host_(std::move(host)), isFavorite_(std::move(isFavorite)), opts_(std::move(opts)) {}
  void go(std::function<void(Page&)> step);

  std::shared_ptr<tab::Tab> tab_;
  const std::shared_ptr<tab::Host> host_;
  const FavoriteTest isFavorite_;
  const Options opts_;
  mutable std::mutex mu_;  // guards entries_ and the order its copies reach the saver; taken before the shared lock
  std::shared_ptr<const EntryList> entries_;  // replaced whole, never edited
  std::shared_ptr<utils::LatestSaver<EntryList>> saver_;
};

// Loads "History.json" and shows one unqueried row per entry.
std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu,
                          FavoriteTest isFavorite = nullptr, Options opts = {});

// The table description; remove is the page's removal.
tab::Spec PageSpec(std::function<void(const tab::ServerPtr&)> remove);

// One record per entry in order, with its visit; a known row of the same
// address lends its query state.
tab::ServerList buildServers(const EntryList& entries, const std::map<std::string, tab::ServerPtr>* known);

}  // namespace history
