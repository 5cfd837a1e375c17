// Empty pages that stand in for the server pages until those are built in.
#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/app/layout.h"
#include "internal/app/ui/theme.h"

namespace app {
namespace {

// Provides four pages without any servers, so the application can run with its usual tabs. Each
// page answers that it has no data and no scan, ignores commands, and shows only the quick-connect
// field with its button. Because nothing is ever scanned, Refresh and WaitIdle return at once.
class emptyTable final : public pageTable {
 public:
  // Only the first three fields of the spec are given. The others keep their defaults, so these
  // pages allow no adding to favorites, take no part in auto-update and have an empty Remove,
  // which must be tested before it is called.
  emptyTable(std::string name, std::string labelKey, ui::Icon icon) : spec_{std::move(name), std::move(labelKey), std::move(icon)} {}
  pageSpec Spec() const override { return spec_; }
  bool IsScanning() const override { return false; }
  bool HasData() const override { return false; }
  void StopScan() override {}
  void StopScanQuiet() override {}
  void WaitIdle(std::chrono::milliseconds) override {}
  void ApplyFilters() override {}
  void ClearData() override {}
  void ClearSelection() override {}
  void ClearSelectionOnMain() override {}
  void MoveSelection(bool) override {}
  bool CloseFilters() override { return false; }
  bool HasSelection() const override { return false; }
  bool SelectedIsFull() const override { return false; }
  void RemoveSelected() override {}
  ui::WidgetPtr Build(std::shared_ptr<ui::Entry> quick, std::shared_ptr<ui::Button> go) override {
    auto bar = std::make_shared<HBox>(std::vector<ui::WidgetPtr>{quick, go}, ui::ThemeSize("padding"), 0);
    return std::make_shared<Border>(bar, nullptr, nullptr, ui::ThemeSize("padding"));
  }

 private:
  pageSpec spec_;
};

class emptyPage final : public page {
 public:
  emptyPage(std::string name, std::string labelKey, ui::Icon icon) : table_(std::move(name), std::move(labelKey), std::move(icon)) {}
  pageTable& Base() override { return table_; }
  void Refresh() override {}

 private:
  emptyTable table_;
};

}  // namespace

// Takes the application only to match the signature of Parts::pages, and keeps the page order
// stated there.
std::vector<std::shared_ptr<page>> placeholderPages(BrowserApp&) {
  return {
      std::make_shared<emptyPage>("internet", "tab_internet", ui::IconInternet),
      std::make_shared<emptyPage>("favorites", "tab_favorites", ui::IconFavorite),
      std::make_shared<emptyPage>("history", "tab_history", ui::ThemeIcon("viewRefresh")),
      std::make_shared<emptyPage>("rating", "tab_rating", ui::IconRating),
  };
}

}  // namespace app
