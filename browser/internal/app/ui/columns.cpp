// Column widths shared by a table's header and rows: fitted to the width,
// moved by dragging the header's dividers, reset by a double tap.
#include "internal/app/ui/columns.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "internal/app/ui/deps.h"
#include "internal/app/ui/fit.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/icons.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {

// The layout of a header (cells then dividers) or of a row.
class ColumnsLayout : public Widget {
 public:
  ColumnsLayout(ColumnSet* set, std::vector<WidgetPtr> objects, float height, bool center, bool header)
      : set_(set), objects_(std::move(objects)), height_(height), center_(center), header_(header) {}

  // The flexible column counts with its fixed minimum, the others with the smaller of current and
  // default width, so dragging a column wider does not raise the table's minimum. With defaults
  // 300, 150, 150, widths 300, 200, 150 and a flexible minimum of 150 in the first column, the sum
  // is 150 + 150 + 150 = 450.
  ImVec2 MinSize() override {
    float w = 0;
    for (size_t i = 0; i < set_->widths_.size(); ++i)
      w += static_cast<int>(i) == set_->flex_ ? set_->flexMin_ : std::min(set_->widths_[i], set_->defaults_[i]);
    return ImVec2(w, Scaled(height_));
  }

  void Draw(ImVec2 pos, ImVec2 size) override {
    // Only the header records its width; Resize needs it to turn drag pixels into width units.
    if (header_) set_->headerWidth_ = size.x;
    std::vector<float> fitted = FitWidths(set_->widths_, set_->flex_, set_->flexMin_, size.x);
    size_t n = fitted.size();
    float x = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
      Widget* o = objects_[i].get();
      if (!o) continue;
      if (i < n) {
        float w = std::max(fitted[i], 0.0f);
        float h = size.y, y = 0;
        // Rows centre their objects vertically at their minimum height, capped by the row. The
        // header passes center as false, so its cells get the full height.
        if (center_ && !o->FillsHeight()) {
          h = std::min(o->MinSize().y, size.y);
          y = (size.y - h) / 2;
        }
        if (o->Visible()) o->Draw(ImVec2(pos.x + x, pos.y + y), ImVec2(w, h));
        // Advances even when the object is hidden, so the later columns keep their places.
        x += fitted[i];
      } else if (i < 2 * n - 1) {
        // Dividers straddle the boundary after column j.
        size_t j = i - n;
        // With three columns fitted to 300, 200, 150, object 4 is the second divider: j = 4 - 3 =
        // 1, the boundary is at 500, and the handle covers 496 to 504.
        float at = 0;
        for (size_t k = 0; k <= j; ++k) at += fitted[k];
        if (o->Visible()) o->Draw(ImVec2(pos.x + at - 4, pos.y), ImVec2(8, size.y));
      }
    }
  }

 private:
  ColumnSet* set_;
  std::vector<WidgetPtr> objects_;
  float height_;
  bool center_;
  bool header_;
};

HeaderCell::HeaderCell(std::string title, Align align, std::function<void()> onTap,
                       std::function<void(const PointerEvent&)> onSecondaryTap)
    : text_(UpperText(title)), align_(align) {
  // The callback holds a plain this, which works because the cell owns the row that calls it.
  auto content = std::make_shared<Custom>(ImVec2(0, 0), [this](ImVec2 p, ImVec2 s) { DrawContent(p, s); });
  click_ = NewClickableRow(content);
  click_->OnTap = std::move(onTap);
  click_->OnSecondaryTap = std::move(onSecondaryTap);
}

void HeaderCell::SetText(std::string title) { text_ = UpperText(title); }
void HeaderCell::SetSort(SortDir dir) { dir_ = dir; }

// The sort arrow adds to the width, so a sorted column has a larger minimum. Resize reads this
// width as the floor for the column.
ImVec2 HeaderCell::MinSize() {
  ImFont* f = Font(FontStyle::Bold, FontSize::Helper);
  ImVec2 ts = MeasureText(text_, f);
  float icon = dir_ != 0 ? f->FontSize * 1.4f : 0;
  float pad = align_ == Align::Leading ? ThemeSize("innerPadding") : 0;
  return ImVec2(pad + ts.x + icon, ts.y);
}

void HeaderCell::Draw(ImVec2 pos, ImVec2 size) { click_->Draw(pos, size); }

void HeaderCell::DrawContent(ImVec2 pos, ImVec2 size) {
  ImFont* f = Font(FontStyle::Bold, FontSize::Helper);
  ImVec2 ts = MeasureText(text_, f);
  float icon = dir_ != 0 ? f->FontSize * 1.4f : 0;
  float block = ts.x + icon;
  float x = pos.x;
  if (align_ == Align::Leading) x += ThemeSize("innerPadding");
  else if (align_ == Align::Trailing) x = pos.x + size.x - block;
  else x = pos.x + (size.x - block) / 2;
  // A title wider than its cell would start left of it when centred or trailing. A block of 80 in
  // a cell of 60 gives -20 when trailing; starting at the left edge instead keeps the first
  // letters visible.
  x = std::max(x, pos.x);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), true);
  ImU32 col = ToU32(ThemeColor(TitleColor()));
  // Reserves the arrow's space before the text gets any, so a narrow cell shortens the title and
  // still shows the sort direction.
  float room = std::max(pos.x + size.x - x - icon, 0.0f);
  DrawTextIn(dl, ImVec2(x, pos.y), ImVec2(room, size.y), text_, f, col, Align::Leading);
  if (dir_ != 0)
    DrawIcon(ThemeIcon(dir_ == 1 ? "arrowDropUp" : "arrowDropDown"), dl,
             ImVec2(x + std::min(ts.x, room), pos.y + (size.y - icon) / 2), icon, col);
  dl->PopClipRect();
}

std::shared_ptr<HeaderCell> NewHeaderCell(std::string title, Align align, std::function<void()> onTap,
                                          std::function<void(const PointerEvent&)> onSecondaryTap) {
  return std::make_shared<HeaderCell>(std::move(title), align, std::move(onTap), std::move(onSecondaryTap));
}

ImVec2 HeaderBar::MinSize() {
  ImVec2 m = content ? content->MinSize() : ImVec2(0, 0);
  // The 2 extra pixels are the accent line; Draw takes them off again before laying out the
  // content.
  return ImVec2(m.x, m.y + 2);
}

void HeaderBar::Draw(ImVec2 pos, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ToU32(ThemeColor("vtrHeader")));
  if (content && content->Visible()) content->Draw(pos, ImVec2(size.x, size.y - 2));
  dl->AddRectFilled(ImVec2(pos.x, pos.y + size.y - 2), ImVec2(pos.x + size.x, pos.y + size.y),
                    ToU32(ThemeColor("primary")));
}

std::shared_ptr<HeaderBar> NewHeaderBar(WidgetPtr content) { return std::make_shared<HeaderBar>(std::move(content)); }

void Divider::Reset() {
  taps_.Reset();
  if (OnReset) Guarded(OnReset);
}

void Divider::Tapped() {
  // The first tap is only noted; when the tracker accepts a second one as a double tap, the
  // columns are reset.
  if (taps_.Tap(Now())) {
    if (OnReset) Guarded(OnReset);
  }
}

void Divider::SecondaryTapped() { Reset(); }

void Divider::Dragged(float dx) {
  if (OnDrag) Guarded([&] { OnDrag(dx); });
}

void Divider::DragEnded() {
  if (OnDragEnd) Guarded(OnDragEnd);
}

void Divider::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  // Every divider uses the same button label, so the object's address is what keeps their ImGui
  // ids apart.
  ImGui::PushID(this);
  // ImGui requires a non-zero size for an invisible button, hence the minimum of 1.
  ImGui::InvisibleButton("##divider", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  bool hovered = ImGui::IsItemHovered() || ImGui::IsItemActive();
  // The button also becomes active for the right mouse button, so a drag additionally requires the
  // left one to be down.
  bool active = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  bool released = ImGui::IsItemDeactivated();
  bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
  ImGui::PopID();
  if (hovered != hovered_) hovered_ = hovered;
  if (hovered_) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // This is the movement since the last frame, so OnDrag receives steps to add up: moves of 10 and
  // 20 arrive as two calls, not as 10 and then 30.
  float dx = ImGui::GetIO().MouseDelta.x;
  if (active && dx != 0) {
    dragging_ = true;
    Dragged(dx);
  }
  if (released) {
    // Any movement during the press makes it a drag, so its release saves the widths instead of
    // counting as a tap.
    if (dragging_) DragEnded();
    else Tapped();
    dragging_ = false;
  }
  if (right) SecondaryTapped();
  float lw = hovered_ ? 2 : 1;
  float lh = (hovered_ ? 0.7f : 0.4f) * size.y;
  ImVec2 c(pos.x + size.x / 2, pos.y + size.y / 2);
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(c.x - lw / 2, c.y - lh / 2), ImVec2(c.x + lw / 2, c.y + lh / 2),
                                            ToU32(ThemeColor(hovered_ ? "primary" : "separator")));
}

std::shared_ptr<Divider> NewDivider() { return std::make_shared<Divider>(); }

ColumnSet::ColumnSet(std::vector<std::string> keys, std::vector<float> defaults,
                     const std::map<std::string, float>& stored, float flexMin)
    : keys_(std::move(keys)), defaults_(std::move(defaults)), flexMin_(flexMin) {
  // Missing defaults become 100 and surplus ones are dropped, so defaults and widths both have one
  // entry per key. The loops in Resize and Save index them by key position and rely on this.
  defaults_.resize(keys_.size(), 100);
  widths_ = defaults_;
  for (size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == "name" && flex_ < 0) flex_ = static_cast<int>(i);
    auto it = stored.find(keys_[i]);
    if (it != stored.end() && it->second >= 40 && it->second <= 2000) widths_[i] = it->second;
  }
}

// Puts all cells before the dividers, the order ColumnsLayout::Draw decodes by index. The layout
// and the divider callbacks hold a plain pointer to this set, so it must stay at its address for
// as long as they are used.
WidgetPtr ColumnSet::Header(const std::function<std::shared_ptr<HeaderCell>(const std::string&)>& makeCell,
                            float height) {
  std::vector<WidgetPtr> objects;
  for (const auto& k : keys_) {
    auto c = makeCell(k);
    cells_[k] = c;
    objects.push_back(c);
  }
  dividers_.clear();
  // Written as i + 1 < size because size - 1 would wrap around for an empty key list.
  for (size_t i = 0; i + 1 < keys_.size(); ++i) {
    auto d = NewDivider();
    int col = static_cast<int>(i);
    d->OnDrag = [this, col](float dx) { Resize(col, dx); };
    d->OnDragEnd = [this] { Save(); };
    d->OnReset = [this] { Reset(); };
    dividers_.push_back(d);
    objects.push_back(d);
  }
  header_ = std::make_shared<ColumnsLayout>(this, std::move(objects), height, false, true);
  return header_;
}

std::shared_ptr<HeaderCell> ColumnSet::Cell(const std::string& key) const {
  auto it = cells_.find(key);
  return it == cells_.end() ? nullptr : it->second;
}

std::shared_ptr<Divider> ColumnSet::DividerAt(size_t i) const { return i < dividers_.size() ? dividers_[i] : nullptr; }

WidgetPtr ColumnSet::Row(std::vector<WidgetPtr> objects, float height) {
  auto row = std::make_shared<ColumnsLayout>(this, std::move(objects), height, true, false);
  rows_.push_back(row);
  return row;
}

void ColumnSet::Resize(int i, float dx) {
  if (!header_) return;
  float s = 0;
  for (float w : widths_) s += w;
  if (s <= 0) return;
  // Pixels on screen per unit of stored width. For widths summing to 600 in a header of 650, a is
  // about 1.083, so a drag of 26 pixels moves 24 units.
  float a = headerWidth_ / s;
  // The header width is 0 until its first draw; returning here avoids dividing by zero below.
  if (a <= 0) return;
  // Minimums are in width units too: at least 40, or the header cell's pixel width divided by the
  // scale if that is larger.
  std::vector<float> mins(keys_.size(), 40.0f);
  for (size_t k = 0; k < keys_.size(); ++k)
    if (auto c = Cell(keys_[k])) mins[k] = std::max(40.0f, c->MinSize().x / a);
  widths_ = ShiftWidths(widths_, mins, i, dx / a);
  // Header and rows read the widths on their next draw.
  RequestRedraw();
}

// Reports an empty map when no width is more than 0.5 from its default, which differs from the
// null that Reset sends.
void ColumnSet::Save() {
  if (!OnResized) return;
  std::map<std::string, float> changed;
  for (size_t i = 0; i < keys_.size(); ++i)
    if (std::fabs(widths_[i] - defaults_[i]) > 0.5f) changed[keys_[i]] = widths_[i];
  Guarded([&] { OnResized(&changed); });
}

// Goes back to the constructor's defaults, not to the stored widths that may have replaced them at
// the start.
void ColumnSet::Reset() {
  widths_ = defaults_;
  RequestRedraw();
  if (OnResized) Guarded([&] { OnResized(nullptr); });
}

}  // namespace ui
