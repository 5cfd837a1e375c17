// The favorites page: the servers the user chose to keep, saved in
// "Favorites.json", with adding (quietly, asked, typed or pasted), replacing
// an IP entry by its host name, removal and a one-time clean-up of entries
// that name one server twice.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/app/tab/tab.h"
#include "internal/i18n/i18n.h"
#include "internal/model/model.h"
#include "internal/utils/saver.h"

namespace favorites {

// A copy of the first queried record with that address in any page's
// table, as the application finds it.
using Finder = std::function<std::optional<model::GameServer>(const std::string& address)>;

using AddressList = std::vector<std::string>;

class Page : public std::enable_shared_from_this<Page> {
 public:
  // The page's table; every table operation is reached through it.
  tab::Tab& Base() const { return *tab_; }
  tab::Tab* operator->() const { return tab_.get(); }

  // Starts the duplicate clean-up; called once, right after the pages exist.
  void Start();
  // One scan of the favourites.
  void Refresh();

  // Whether the address is a favourite: the exact text, or a listed entry
  // that the name cache already knows to be the same server (no look-up).
  bool IsFavorite(const std::string& address) const;

  // Each starts a task and returns at once.
  void Add(const std::string& address);       // notices as dialogs
  void AddQuiet(const std::string& address);  // notices in the status line
  void AddAsk(const std::string& address);    // asks first
  // The text parsed as an address first; an invalid one is shown as an
  // error when showErrors is set, else ignored.
  void AddRaw(const std::string& text, bool showErrors);
  // Pasted text: a valid address is added after a question, anything else
  // is ignored.
  void PasteRaw(const std::string& text);
  // Asks, then removes the record's address; nothing for null.
  void RemoveConfirm(const tab::ServerPtr& record);
  // The dialog for typing an address.
  void ShowAddDialog();
  // Waits until the last change is written or the deadline passes.
  bool Flush(std::chrono::steady_clock::time_point deadline);

  // The current list, newest first; never changed after it is handed out.
  std::shared_ptr<const AddressList> list() const;
  // A new unqueried record per favourite, in list order.
  tab::ServerList servers() const;

  // The steps behind the operations, run on the calling thread (tests and
  // the tasks above).
  void add(const std::string& address, bool quiet);
  void addAsk(const std::string& address);
  // ParseAddress, then add with notices as dialogs.
  void addTyped(const std::string& text, bool showErrors);
  void replace(const std::string& oldAddr, const std::string& newAddr, bool quiet);
  void remove(const std::string& address);
  void dropIPDuplicates();
  void notify(bool quiet, const std::string& text);
  std::string title(const std::string& address, bool quiet) const;
  static std::string serverTitle(const model::GameServer& record, bool quiet);

 private:
  friend std::shared_ptr<Page> New(std::shared_ptr<tab::Host>, std::shared_ptr<std::shared_mutex>, Finder);
  Page(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu, Finder find)
      : host_(std::move(host)), dataMu_(std::move(dataMu)), find_(std::move(find)) {}
  void go(std::function<void(Page&)> step);

  std::shared_ptr<tab::Tab> tab_;
  const std::shared_ptr<tab::Host> host_;
  const std::shared_ptr<std::shared_mutex> dataMu_;
  const Finder find_;
  mutable std::mutex mu_;  // guards addrs_ and the order its copies reach the saver; never held with dataMu_
  std::shared_ptr<const AddressList> addrs_;  // replaced whole, never edited
  std::shared_ptr<utils::LatestSaver<AddressList>> saver_;
};

// Loads "Favorites.json" and fills the table with one unqueried row per
// favourite.
std::shared_ptr<Page> New(std::shared_ptr<tab::Host> host, std::shared_ptr<std::shared_mutex> dataMu,
                          Finder find = nullptr);

// The table description; remove is the page's removal.
tab::Spec PageSpec(std::function<void(const tab::ServerPtr&)> remove);

// A typed address as host:port (default port 27015), the host resolving.
// Failures: "info_invalid_format" for an empty text, "info_invalid_address"
// for every other.
std::pair<std::string, i18n::Error> ParseAddress(std::string_view text);
// Whether a pasted text may be one address: 1 to 255 bytes, no blank, tab
// or line break, and a '.' or ':'.
bool LooksLikeAddress(std::string_view text);

}  // namespace favorites
