// The table-cell label: shows its text made drawable, redrawn once the
// fonts are loaded.
#pragma once

#include <memory>
#include <string>

#include "internal/app/ui/widget.h"

namespace ui {

class Cell : public Widget {
 public:
  explicit Cell(Align align) : align_(align) {}
  void SetText(std::string_view src);
  const std::string& Text() const { return text_; }
  const std::string& Source() const { return src_; }
  // Recomputes the shown text; changes the label only when it differs.
  void Redraw();
  // How many times the shown text was changed (for tests and caches).
  int Revision() const { return revision_; }

  ImVec2 MinSize() override { return ImVec2(0, 0); }
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }

 private:
  Align align_;
  std::string src_, text_;
  int revision_ = 0;
};

// A cell registered for the redraw when the fonts become ready.
std::shared_ptr<Cell> NewCell(Align align);
// Posts a redraw of every live registered cell and forgets the dead ones.
void RefreshCells();
// The number of registered references (live or not yet forgotten).
size_t TrackedCells();

}  // namespace ui
