// Containers that place other widgets.
#include "internal/app/ui/boxes.h"

#include <imgui_internal.h>

#include <algorithm>

namespace ui {
namespace {

// Each container sizes itself from its visible children's MinSize, and its Draw divides the given
// rectangle among them. Both halves must apply the same gaps and skip rules, or a parent reserves
// a different room from the one that gets painted. No layout is cached: sizes are measured again
// on every draw, so a child hidden or resized in between is picked up. Scroll alone carries state
// from call to call, the pending scrollTo_. Children are drawn from a copied pointer or list,
// because their callbacks may change the container.
float GapOr(float gap) { return gap < 0 ? Padding() : gap; }

bool Shown(const WidgetPtr& w) { return w && w->Visible(); }

// Draws a child; a copy of the pointer keeps it alive should a callback
// replace the container's objects while it draws.
void DrawChild(WidgetPtr w, ImVec2 pos, ImVec2 size) {
  if (Shown(w)) w->Draw(pos, size);
}

}  // namespace

float Padding() { return ThemeSize("padding"); }

// The length along the box's line and across it.
static float& Along(ImVec2& v, bool vertical) { return vertical ? v.y : v.x; }
static float& Across(ImVec2& v, bool vertical) { return vertical ? v.x : v.y; }

ImVec2 Box::MinSize() {
  ImVec2 m(0, 0);
  int n = 0;
  for (auto& o : objects) {
    if (!Shown(o)) continue;
    ImVec2 c = o->MinSize();
    Across(m, vertical_) = std::max(Across(m, vertical_), Across(c, vertical_));
    Along(m, vertical_) += Along(c, vertical_);
    ++n;
  }
  // Two visible children out of three give one gap. With none visible the test also prevents n - 1
  // from subtracting a gap.
  if (n > 1) Along(m, vertical_) += GapOr(gap) * (n - 1);
  return m;
}

void Box::Draw(ImVec2 pos, ImVec2 size) {
  // The loop walks a copy, since a child's callback may clear or refill objects and invalidate its
  // iterators.
  auto objs = objects;
  float g = GapOr(gap);
  ImVec2 at = pos;
  for (auto& o : objs) {
    if (!Shown(o)) continue;
    ImVec2 m = o->MinSize();
    // Across the line the child gets the box's full size; along it only its minimum, even where
    // that runs past the box.
    ImVec2 cell = size;
    Along(cell, vertical_) = Along(m, vertical_);
    DrawChild(o, at, cell);
    Along(at, vertical_) += Along(m, vertical_) + g;
  }
}

ImVec2 Inset::MinSize() {
  ImVec2 c = Shown(content) ? content->MinSize() : ImVec2(0, 0);
  return ImVec2(c.x + left + right, c.y + top + bottom);
}

void Inset::Draw(ImVec2 pos, ImVec2 size) {
  // Insets larger than the area leave the content a size of zero, not a negative one.
  DrawChild(content, ImVec2(pos.x + left, pos.y + top),
            ImVec2(std::max(0.f, size.x - left - right), std::max(0.f, size.y - top - bottom)));
}

ImVec2 Grid::MinSize() {
  // A column count below 1 would divide by zero further down.
  int cols = std::max(columns, 1);
  float cellW = 0, h = 0, rowH = 0;
  int rows = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (Shown(objects[i])) {
      ImVec2 c = objects[i]->MinSize();
      cellW = std::max(cellW, c.x);
      rowH = std::max(rowH, c.y);
    }
    // A row ends at its last column or at the last object. A hidden or null slot still uses up its
    // column, and a row with nothing visible still adds its gap.
    if ((i + 1) % cols == 0 || i + 1 == objects.size()) {
      h += rowH;
      rowH = 0;
      ++rows;
    }
  }
  float g = GapOr(gap);
  if (rows > 1) h += g * (rows - 1);
  return ImVec2(cellW * cols + g * (cols - 1), h);
}

void Grid::Draw(ImVec2 pos, ImVec2 size) {
  auto objs = objects;
  int cols = std::max(columns, 1);
  float g = GapOr(gap);
  float cellW = std::max(0.f, (size.x - g * (cols - 1)) / cols);
  float y = pos.y;
  for (size_t row = 0; row * cols < objs.size(); ++row) {
    // The row is measured before any of it is drawn, because every cell gets the height of the
    // tallest.
    float rowH = 0;
    for (int c = 0; c < cols && row * cols + c < objs.size(); ++c)
      if (Shown(objs[row * cols + c])) rowH = std::max(rowH, objs[row * cols + c]->MinSize().y);
    for (int c = 0; c < cols && row * cols + c < objs.size(); ++c)
      DrawChild(objs[row * cols + c], ImVec2(pos.x + c * (cellW + g), y), ImVec2(cellW, rowH));
    y += rowH + g;
  }
}

ImVec2 Scroll::MinSize() {
  ImVec2 c = Shown(content) ? content->MinSize() : ImVec2(0, 0);
  // Asking for at most 32 in height lets a parent make the area shorter than the content, which
  // then scrolls.
  return ImVec2(c.x, std::min(c.y, 32.f));
}

void Scroll::Draw(ImVec2 pos, ImVec2 size) {
  WidgetPtr c = content;
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushID(this);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  // ImGui reads a child size of zero or less as the space remaining, hence the floor of 1.
  ImGui::BeginChild("##scroll", ImVec2(std::max(size.x, 1.f), std::max(size.y, 1.f)), false);
  ImGui::PopStyleVar();
  // The request is used once; kept, it would undo the user's own scrolling on each frame.
  if (scrollTo_ >= 0) {
    ImGui::SetScrollY(scrollTo_);
    scrollTo_ = -1;
  }
  if (Shown(c)) {
    float h = std::max(c->MinSize().y, size.y);
    ImVec2 p = ImGui::GetCursorScreenPos();
    c->Draw(p, ImVec2(size.x, h));
    // Drawing moved the cursor. The Dummy at the content's origin tells ImGui the full height that
    // can be scrolled.
    ImGui::SetCursorScreenPos(p);
    ImGui::Dummy(ImVec2(1, h));
  }
  ImGui::EndChild();
  ImGui::PopID();
}

Rgba Paint::Resolve() const {
  if (color.empty()) return Rgba{};
  Rgba c = ThemeColor(color);
  // Without the cap, 256 would wrap to 0 and turn opaque into invisible.
  if (alpha >= 0) c.A = static_cast<uint8_t>(std::min(alpha, 255));
  return c;
}

ImVec2 Background::MinSize() { return Shown(content) ? content->MinSize() : ImVec2(0, 0); }

void Background::Draw(ImVec2 pos, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 end(pos.x + size.x, pos.y + size.y);
  Rgba f = fill.Resolve();
  if (f.A) dl->AddRectFilled(pos, end, ToU32(f), radius);
  Rgba s = stroke.Resolve();
  if (s.A && strokeWidth > 0) dl->AddRect(pos, end, ToU32(s), radius, 0, strokeWidth);
  DrawChild(content, pos, size);
}

ImVec2 Center::MinSize() {
  // Both sides must be positive; with only one set, the content's own minimum is used.
  if (fixed.x > 0 && fixed.y > 0) return fixed;
  return Shown(content) ? content->MinSize() : ImVec2(0, 0);
}

void Center::Draw(ImVec2 pos, ImVec2 size) {
  ImVec2 m = MinSize();
  // Content larger than the area starts at the top left corner and keeps its size.
  DrawChild(content, ImVec2(pos.x + std::max(0.f, (size.x - m.x) / 2), pos.y + std::max(0.f, (size.y - m.y) / 2)), m);
}

ImVec2 Separator::MinSize() {
  float t = ThemeSize("separatorThickness");
  return ImVec2(0, t > 0 ? t : 1);
}

void Separator::Draw(ImVec2 pos, ImVec2 size) {
  ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y),
                                            ToU32(ThemeColor("separator")));
}

ImVec2 Border::MinSize() {
  ImVec2 m(0, 0);
  int n = 0;
  for (const WidgetPtr& o : {top, center, bottom}) {
    if (!Shown(o)) continue;
    ImVec2 c = o->MinSize();
    m.x = std::max(m.x, c.x);
    m.y += c.y;
    ++n;
  }
  if (n > 1) m.y += GapOr(gap) * (n - 1);
  return m;
}

void Border::Draw(ImVec2 pos, ImVec2 size) {
  // Copies of all three, so that a callback in the top object cannot swap the others midway
  // through the draw.
  WidgetPtr t = top, b = bottom, c = center;
  float g = GapOr(gap);
  float y0 = pos.y, y1 = pos.y + size.y;
  if (Shown(t)) {
    float h = t->MinSize().y;
    DrawChild(t, pos, ImVec2(size.x, h));
    y0 += h + g;
  }
  if (Shown(b)) {
    float h = b->MinSize().y;
    DrawChild(b, ImVec2(pos.x, y1 - h), ImVec2(size.x, h));
    y1 -= h + g;
  }
  // With an area from y 0 to 100, a top of 20, a bottom of 10 and a gap of 4, the centre runs from
  // 24 to 86.
  DrawChild(c, ImVec2(pos.x, y0), ImVec2(size.x, std::max(0.f, y1 - y0)));
}

ImVec2 Holder::MinSize() { return Shown(content) ? content->MinSize() : ImVec2(0, 0); }

void Holder::Draw(ImVec2 pos, ImVec2 size) { DrawChild(content, pos, size); }

}  // namespace ui
