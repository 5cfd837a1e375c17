// The removal of a row's server that the pages keeping a list of their own share: the question asked first, and
// the list without the address.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "internal/app/tab/tab.h"
#include "internal/utils/guard.h"

namespace tab {

// Whether two texts name one address, a default port written out or not: stored texts stay as they were written,
// rows carry the full form.
bool SameAddress(std::string_view a, std::string_view b);

// Asks whether to remove the record's server (its label in place of the verb of the question key) and, confirmed,
// hands its address to remove; nothing for null.
void AskRemove(Host& host, Tab& table, const ServerPtr& record, std::string_view questionKey,
               std::function<void(const std::string& address)> remove);

// AskRemove whose confirmation runs the page's own remove step with the address as a task, while the page lives.
template <class Page>
void ConfirmRemove(Host& host, Tab& table, const ServerPtr& record, std::string_view questionKey,
                   std::weak_ptr<Page> weak) {
  AskRemove(host, table, record, questionKey, [weak = std::move(weak)](const std::string& address) {
    if (auto p = weak.lock()) utils::SafeGo([p, address] { p->remove(address); });
  });
}

// A new list of the entries that do not name the address; addressOf gives an entry's address text.
template <class List, class AddressOf>
std::shared_ptr<List> Without(const List& list, std::string_view address, AddressOf addressOf) {
  auto out = std::make_shared<List>();
  for (const auto& e : list)
    if (!SameAddress(addressOf(e), address)) out->push_back(e);
  return out;
}

}  // namespace tab
