// The table-cell label: shows its text made drawable, redrawn once the
// fonts are loaded.
#include "internal/app/ui/cell.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"

namespace ui {
namespace {

// Turns each cell's source text into drawable text and repeats that work once fonts change.
// NewCell files a weak reference in the registry, so tracking never keeps a cell alive;
// RefreshCells drops the dead references and calls Redraw on the rest. The mutex guards the list
// of references, not the cells' own text.
struct Registry {
  std::mutex mu;
  std::vector<std::weak_ptr<Cell>> cells;
};

Registry& R() {
  // Never deleted, so the mutex and list stay valid even during static destruction at exit.
  static auto* r = new Registry;
  return *r;
}

}  // namespace

void Cell::SetText(std::string_view src) {
  src_ = std::string(src);
  Redraw();
}

void Cell::Redraw() {
  std::string t = DisplayText(src_);
  // Compares drawable text, not source, so the revision counts visible changes only.
  if (t == text_) return;
  text_ = std::move(t);
  ++revision_;
}

void Cell::Draw(ImVec2 pos, ImVec2 size) {
  // Clipped to the cell: the column decides the width.
  DrawTextIn(ImGui::GetWindowDrawList(), pos, ImVec2(std::max(size.x, 0.f), size.y), text_, Font(FontStyle::Regular),
             ToU32(ThemeColor("foreground")), align_);
}

std::shared_ptr<Cell> NewCell(Align align) {
  auto c = std::make_shared<Cell>(align);
  std::lock_guard<std::mutex> lock(R().mu);
  R().cells.push_back(c);
  return c;
}

void RefreshCells() {
  RetryUnresolvedGlyphs();
  RunOnMain([] {
    // Strong references keep these cells alive after the lock is released, so Redraw runs outside
    // it.
    std::vector<std::shared_ptr<Cell>> live;
    {
      std::lock_guard<std::mutex> lock(R().mu);
      std::vector<std::weak_ptr<Cell>> kept;
      for (auto& w : R().cells) {
        if (auto c = w.lock()) {
          kept.push_back(w);
          live.push_back(std::move(c));
        }
      }
      R().cells.swap(kept);
    }
    for (auto& c : live) c->Redraw();
    RequestRedraw();
  });
}

size_t TrackedCells() {
  std::lock_guard<std::mutex> lock(R().mu);
  return R().cells.size();
}

}  // namespace ui
