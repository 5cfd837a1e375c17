// One of the four pages, and the roles only some pages have, which the
// application finds by a cast.
#pragma once

#include <string>
#include <string_view>

#include "internal/app/page_spec.h"
#include "internal/app/page_table.h"
#include "internal/model/model.h"

namespace app {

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

}  // namespace app
