// Column widths shared by a table's header and rows: fitted to the width,
// moved by dragging the header's dividers, reset by a double tap.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/app/ui/rows.h"
#include "internal/app/ui/taps.h"
#include "internal/app/ui/widget.h"

namespace ui {

// 0 no arrow, 1 the up arrow, 2 the down arrow.
using SortDir = int;

// A header cell: upper-case title and sort arrow in a tappable row.
class HeaderCell : public Widget {
 public:
  HeaderCell(std::string title, Align align, std::function<void()> onTap,
             std::function<void(const PointerEvent&)> onSecondaryTap);
  void SetText(std::string title);
  void SetSort(SortDir dir);
  SortDir Sort() const { return dir_; }
  const std::string& Title() const { return text_; }
  // The colour name the title is drawn in now.
  const char* TitleColor() const { return dir_ != 0 ? "primary" : "placeholder"; }
  ClickableRow& Click() { return *click_; }

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return true; }

 private:
  void DrawContent(ImVec2 pos, ImVec2 size);
  std::string text_;
  Align align_;
  SortDir dir_ = 0;
  std::shared_ptr<ClickableRow> click_;
};

std::shared_ptr<HeaderCell> NewHeaderCell(std::string title, Align align, std::function<void()> onTap,
                                          std::function<void(const PointerEvent&)> onSecondaryTap);

// The header's background with its accent line at the bottom.
class HeaderBar : public Widget {
 public:
  explicit HeaderBar(WidgetPtr content) : content(std::move(content)) {}
  WidgetPtr content;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

std::shared_ptr<HeaderBar> NewHeaderBar(WidgetPtr content);

// The draggable handle between two header cells.
class Divider : public Widget {
 public:
  std::function<void(float)> OnDrag;
  std::function<void()> OnDragEnd;
  std::function<void()> OnReset;
  bool Hovered() const { return hovered_; }
  // The gesture rules, callable without a frame.
  void Tapped();
  void SecondaryTapped();
  void Dragged(float dx);
  void DragEnded();

  ImVec2 MinSize() override { return ImVec2(8, 1); }
  void Draw(ImVec2 pos, ImVec2 size) override;

 private:
  void Reset();
  bool hovered_ = false;
  bool dragging_ = false;
  TapTracker taps_;
};

std::shared_ptr<Divider> NewDivider();

class ColumnSet {
 public:
  // Stored widths from 40 to 2000 replace the defaults of their keys; the
  // key "name" is the flexible column.
  ColumnSet(std::vector<std::string> keys, std::vector<float> defaults, const std::map<std::string, float>& stored,
            float flexMin);

  // The header: one cell per key, then a divider in each gap.
  WidgetPtr Header(const std::function<std::shared_ptr<HeaderCell>(const std::string&)>& makeCell, float height);
  std::shared_ptr<HeaderCell> Cell(const std::string& key) const;
  std::shared_ptr<Divider> DividerAt(size_t i) const;
  // A row laid out by the same widths, one object per column in key order.
  WidgetPtr Row(std::vector<WidgetPtr> objects, float height);

  // The widths that differ from their defaults after a drag; null after a
  // reset.
  std::function<void(const std::map<std::string, float>*)> OnResized;

  const std::vector<std::string>& Keys() const { return keys_; }
  const std::vector<float>& Widths() const { return widths_; }
  const std::vector<float>& Defaults() const { return defaults_; }
  int Flex() const { return flex_; }
  float FlexMin() const { return flexMin_; }

  // Moves column i by a drag of dx pixels.
  void Resize(int i, float dx);
  void Save();
  void Reset();

 private:
  friend class ColumnsLayout;
  std::vector<std::string> keys_;
  std::vector<float> defaults_, widths_;
  int flex_ = -1;
  float flexMin_ = 0;
  WidgetPtr header_;
  float headerWidth_ = 0;  // the width the header was last laid out in
  std::map<std::string, std::shared_ptr<HeaderCell>> cells_;
  std::vector<std::shared_ptr<Divider>> dividers_;
  std::vector<WidgetPtr> rows_;
};

}  // namespace ui
