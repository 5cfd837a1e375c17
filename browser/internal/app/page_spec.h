// What a page's description tells the application, and the record type
// every page's table holds.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "internal/app/ui/icons.h"
#include "internal/model/model.h"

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

}  // namespace app
