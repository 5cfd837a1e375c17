// One row widget of the table's virtual list: the cells of a visible row
// over its background, refilled for whichever row it shows.
#include "internal/app/tab/row.h"

#include <imgui.h>

#include <algorithm>
#include <map>

#include "internal/app/ui/columns.h"
#include "internal/utils/color.h"

namespace tab {

// Builds and draws a reusable table row and supplies the icons of its menu. The constructor makes
// a cell per column, lays them out through the table's column set and wraps them in a clickable
// row whose events go back to the table. Painting picks the background from selection, hover and
// highlight, and drawing puts that fill beneath the cells.
ui::Rgba rowFillColor(bool selected, bool hovered, std::string_view colorText) {
  if (selected) return ui::ThemeColor("vtrRowSelected");
  if (hovered) return ui::ThemeColor("vtrRowHover");
  utils::Color c = utils::ParseHexColor(colorText);
  return ui::Rgba{c.R, c.G, c.B, c.A};
}

std::shared_ptr<ui::Cell> newCellLabel(std::string_view key) {
  return ui::NewCell(key == "name" ? ui::Align::Leading : ui::Align::Center);
}

namespace {

// A leading cell set in by the theme's inner padding, as its header title.
class Inset : public ui::Widget {
 public:
  explicit Inset(ui::WidgetPtr w) : w_(std::move(w)) {}
  // The padding is not counted in; it comes out of the width given to Draw.
  ImVec2 MinSize() override { return w_->MinSize(); }
  void Draw(ImVec2 pos, ImVec2 size) override {
    // Capped at the cell width so that the rest cannot go negative: a padding of 8 in a cell 5
    // wide gives a pad of 5 and a width of 0.
    float pad = std::min(ui::ThemeSize("innerPadding"), size.x);
    w_->Draw(ImVec2(pos.x + pad, pos.y), ImVec2(size.x - pad, size.y));
  }
  bool FillsHeight() const override { return w_->FillsHeight(); }

 private:
  ui::WidgetPtr w_;
};

}  // namespace

serverRow::serverRow(Tab& t) : tab(t) {
  std::vector<ui::WidgetPtr> objects;
  for (const auto& key : t.spec_.Columns) {
    auto c = newCellLabel(key);
    // The bare cell is kept here even when the layout gets it wrapped in an Inset. The order must
    // match the columns, since label() finds a cell by the column's index.
    labels.push_back(c);
    objects.push_back(key == "name" ? std::make_shared<Inset>(c) : ui::WidgetPtr(c));
  }
  cells = t.cols_->Row(std::move(objects), Tab::kRowHeight);
  click = ui::NewClickableRow(cells);
  // The callbacks read rowID when the event arrives, so a refilled row acts on the server it shows
  // now. They hold a plain this, so click must not fire after the row is gone.
  click->OnTap = [this] { tab.selectByUser(rowID); };
  click->OnDoubleTap = [this] { tab.launchRow(rowID); };
  click->OnSecondaryTap = [this](const ui::PointerEvent& e) { tab.showRowMenu(rowID, e); };
  click->OnHoverChanged = [this](bool) { paint(tab.isRowSelected(rowID)); };
}

ui::Cell* serverRow::label(std::string_view key) const {
  const auto& keys = tab.spec_.Columns;
  for (size_t i = 0; i < keys.size() && i < labels.size(); ++i)
    if (keys[i] == key) return labels[i].get();
  return nullptr;
}

void serverRow::paint(bool selected) { bg = rowFillColor(selected, click->Hovered(), highlight); }

void serverRow::Refresh() {
  paint(tab.isRowSelected(rowID));
  ui::RequestRedraw();
}

ImVec2 serverRow::MinSize() { return click->MinSize(); }

void drawFilledRow(ui::Widget& content, ui::Rgba fill, ImVec2 pos, ImVec2 size) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Channel 0 ends up beneath channel 1 after the merge, so the fill can be added last and still
  // lie under the text. ImGui cannot nest this split on one draw list, so the content must not
  // split it again.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  content.Draw(pos, size);
  dl->ChannelsSetCurrent(0);
  if (fill.A != 0) dl->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), ui::ToU32(fill));
  dl->ChannelsMerge();
}

void serverRow::Draw(ImVec2 pos, ImVec2 size) {
  lastPos = pos;
  lastSize = size;
  drawFilledRow(*click, bg, pos, size);
}

namespace {

// Maps a 24 by 24 design grid to the screen: at an icon size of 48, k is 2 and the point (12, 12)
// lands 24 pixels from the origin on both axes. Lengths such as line widths have to be multiplied
// by k separately.
struct Grid {
  ImVec2 o;
  float k;
  ImVec2 operator()(float x, float y) const { return ImVec2(o.x + x * k, o.y + y * k); }
};

ui::Icon makeIcon(std::string name, void (*f)(ImDrawList*, const Grid&, ImU32)) {
  return std::make_shared<ui::IconDef>(
      ui::IconDef{std::move(name), [f](ImDrawList* dl, ImVec2 pos, float size, ImU32 c) {
                    f(dl, Grid{pos, size / 24.0f}, c);
                  }});
}

// An arrow into a door.
void login(ImDrawList* dl, const Grid& g, ImU32 c) {
  float k = g.k;
  dl->AddLine(g(3, 12), g(14, 12), c, 2 * k);
  dl->AddTriangleFilled(g(11, 7.5f), g(16, 12), g(11, 16.5f), c);
  dl->AddLine(g(13, 4), g(20, 4), c, 2 * k);
  dl->AddLine(g(20, 4), g(20, 20), c, 2 * k);
  dl->AddLine(g(20, 20), g(13, 20), c, 2 * k);
}

// A head over shoulders.
void account(ImDrawList* dl, const Grid& g, ImU32 c) {
  dl->AddCircleFilled(g(12, 8), 4 * g.k, c, 20);
  dl->AddRectFilled(g(4, 15), g(20, 20), c, 4 * g.k, ImDrawFlags_RoundCornersTop);
}

// A bin with its lid.
void bin(ImDrawList* dl, const Grid& g, ImU32 c) {
  dl->AddRectFilled(g(6, 8), g(18, 21), c, 1.5f * g.k);
  dl->AddRectFilled(g(4, 5), g(20, 7), c);
  dl->AddRectFilled(g(9, 3), g(15, 5), c);
}

}  // namespace

ui::Icon menuIcon(const std::string& name) {
  // Built on the first call and never deleted, so the icons do not depend on the order of
  // destruction at exit.
  static const auto* own = new std::map<std::string, ui::Icon>{
      {"login", makeIcon("login", login)},
      {"account", makeIcon("account", account)},
      {"delete", makeIcon("delete", bin)},
  };
  // Names drawn here win over theme icons of the same name.
  auto it = own->find(name);
  if (it != own->end()) return it->second;
  return ui::ThemeIcon(name);
}

}  // namespace tab
