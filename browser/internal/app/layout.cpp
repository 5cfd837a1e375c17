// The main window's containers.
#include "internal/app/layout.h"

#include <algorithm>

namespace app {
namespace {

// A null slot and a hidden widget count the same, so the containers below can leave a slot empty
// without a check of their own.
bool shown(const ui::WidgetPtr& w) { return w && w->Visible(); }

}  // namespace

ImVec2 HBox::MinSize() {
  ImVec2 m(0, 0);
  int n = 0;
  for (auto& o : objects) {
    if (!shown(o)) continue;
    ImVec2 s = o->MinSize();
    m.x += s.x;
    m.y = std::max(m.y, s.y);
    ++n;
  }
  // Gaps lie only between shown objects: three shown at spacing 8 add 16, while one or none adds
  // nothing.
  if (n > 1) m.x += spacing * static_cast<float>(n - 1);
  return m;
}

// Two passes, since the filler's width is known only once the others are summed. At width 300 and
// spacing 10, fixed widths of 50 and 80 beside a filler give fixed = 130 + 20, which leaves rest =
// 150.
void HBox::Draw(ImVec2 pos, ImVec2 size) {
  float fixed = 0;
  int n = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!shown(objects[i])) continue;
    if (static_cast<int>(i) != filler) fixed += objects[i]->MinSize().x;
    ++n;
  }
  if (n > 1) fixed += spacing * static_cast<float>(n - 1);
  const float rest = std::max(0.f, size.x - fixed);
  float x = pos.x;
  for (size_t i = 0; i < objects.size(); ++i) {
    auto& o = objects[i];
    if (!shown(o)) continue;
    ImVec2 m = o->MinSize();
    float w = static_cast<int>(i) == filler ? rest : m.x;
    // An object that does not fill the height is centred at its minimum, cut to the row's height.
    float h = o->FillsHeight() ? size.y : std::min(m.y, size.y);
    o->Draw(ImVec2(x, pos.y + (size.y - h) / 2), ImVec2(w, h));
    x += w + spacing;
  }
}

ImVec2 Grid::MinSize() {
  ImVec2 m(0, 0);
  for (auto& c : cells) {
    if (!shown(c)) continue;
    ImVec2 s = c->MinSize();
    m.x = std::max(m.x, s.x);
    m.y = std::max(m.y, s.y);
  }
  // Hidden cells still count as columns, as in Draw, so hiding one never shifts or widens its
  // neighbours.
  const float n = static_cast<float>(cells.size());
  return ImVec2(m.x * n + spacing * std::max(0.f, n - 1), m.y);
}

void Grid::Draw(ImVec2 pos, ImVec2 size) {
  if (cells.empty()) return;
  const float n = static_cast<float>(cells.size());
  // Three cells in a width of 320 at spacing 10 get (320 - 20) / 3 = 100 each.
  const float w = std::max(0.f, (size.x - spacing * (n - 1)) / n);
  float x = pos.x;
  for (auto& c : cells) {
    if (shown(c)) c->Draw(ImVec2(x, pos.y), ImVec2(w, size.y));
    x += w + spacing;
  }
}

ImVec2 Border::MinSize() {
  ImVec2 m(0, 0);
  for (const ui::WidgetPtr* w : {&top, &bottom, &center}) {
    if (!shown(*w)) continue;
    ImVec2 s = (*w)->MinSize();
    m.x = std::max(m.x, s.x);
    m.y += s.y + spacing;
  }
  return m;
}

// The edges are placed first and the centre gets what is left. With height 400, top 30, bottom 20
// and spacing 5, the centre runs from 35 to 375.
void Border::Draw(ImVec2 pos, ImVec2 size) {
  float y = pos.y, bottomY = pos.y + size.y;
  if (shown(top)) {
    float h = top->MinSize().y;
    top->Draw(ImVec2(pos.x, y), ImVec2(size.x, h));
    y += h + spacing;
  }
  if (shown(bottom)) {
    float h = bottom->MinSize().y;
    bottomY -= h;
    bottom->Draw(ImVec2(pos.x, bottomY), ImVec2(size.x, h));
    bottomY -= spacing;
  }
  if (shown(center)) center->Draw(ImVec2(pos.x, y), ImVec2(size.x, std::max(0.f, bottomY - y)));
}

ImVec2 Stack::MinSize() { return shown(object_) ? object_->MinSize() : ImVec2(0, 0); }

void Stack::Draw(ImVec2 pos, ImVec2 size) {
  if (shown(object_)) object_->Draw(pos, size);
}

void showIf(ui::Widget* object, bool on) {
  if (!object) return;
  if (on) object->Show();
  else object->Hide();
}

}  // namespace app
