// The server table of a page, as the application drives it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "internal/a2s/info.h"
#include "internal/app/page_spec.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/widget.h"
#include "internal/model/model.h"

namespace app {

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

}  // namespace app
