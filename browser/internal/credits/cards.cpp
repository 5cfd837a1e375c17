// The credit cards and the window's content.
#include "internal/credits/cards.h"

#include <GLFW/glfw3.h>

#include "internal/app/ui/theme.h"
#include "internal/i18n/i18n.h"

namespace credits {

// Builds the widget tree of the credits window: a scrolling column of cards above a separator and
// the OK button. newView takes the people from People(), newCard stacks the wrapped name, the
// wrapped role and a LinksRow, and newLink chooses between a hyperlink and plain text. Names and
// roles are wrapped once, while the tree is built, to the width computed here. The 32 taken off
// that width equals the left and right insets of 16 in newCard, so the two must change together.
// LinksRow instead lets linksLayout break its lines again whenever it is measured or drawn.
float contentMaxWidth() { return kWindowWidth - 2 * ui::ThemeSize("padding") - ui::ThemeSize("scrollBar") - 32 - 8; }

std::shared_ptr<ui::Label> newText(const std::string& text, const std::string& color, float size, ui::FontStyle style) {
  auto l = std::make_shared<ui::Label>(text, ui::Align::Center);
  l->color = color;
  l->px = size;
  l->style = style;
  return l;
}

ui::WidgetPtr newWrappedText(const std::string& text, const std::string& color, float size, float width,
                             ui::FontStyle style) {
  std::vector<ui::WidgetPtr> lines;
  // Measuring and drawing use the same style and size, so a line that fitted while wrapping also
  // fits as a label. A blank text still yields one empty label.
  for (auto& line : wrapLines(text, style, size, width)) lines.push_back(newText(line, color, size, style));
  return std::make_shared<ui::VBox>(std::move(lines), 0);
}

bool parseURL(const std::string& address) {
  size_t colon = address.find(':');
  // Rejects ":x", which has no scheme, and "http:", which has nothing after the colon.
  if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(address[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = address[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  // The bytes are read as unsigned so that those from 0x80 up, as in UTF-8 letters, don't turn
  // negative and count as control characters where char is signed.
  for (unsigned char c : address)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

ui::WidgetPtr newLink(const std::string& title, const std::string& address) {
  if (address.empty() || !parseURL(address))
    return newText(title, "foreground", ui::ThemeSize("text"), ui::FontStyle::Regular);
  return ui::NewHyperlink(title, address);
}

LinksRow::LinksRow(std::vector<ui::WidgetPtr> objs, float maxWidth) : objects(std::move(objs)) {
  layout.maxWidth = maxWidth;
}

ImVec2 LinksRow::MinSize() {
  // The layout's own padding starts at 0, so it has to be set before measuring and again before
  // drawing.
  layout.padding = ui::ThemeSize("padding");
  return layout.MinSize(objects);
}

void LinksRow::Draw(ImVec2 pos, ImVec2 size) {
  layout.padding = ui::ThemeSize("padding");
  auto objs = objects;
  // Layout also shows or hides the separators, so it must run before the Visible() test below.
  auto rects = layout.Layout(objs, size);
  for (size_t i = 0; i < objs.size(); ++i)
    if (objs[i]->Visible()) objs[i]->Draw(ImVec2(pos.x + rects[i].pos.x, pos.y + rects[i].pos.y), rects[i].size);
}

std::shared_ptr<LinksRow> newLinksRow(const std::vector<Link>& links, float width) {
  std::vector<ui::WidgetPtr> objs;
  for (size_t i = 0; i < links.size(); ++i) {
    // A separator goes before every link but the first, which puts link i at position 2i, as
    // linksLayout expects: three links give five objects.
    if (i > 0) objs.push_back(newText("|", "placeholder", ui::ThemeSize("text"), ui::FontStyle::Regular));
    objs.push_back(newLink(links[i].Title, links[i].URL));
  }
  return std::make_shared<LinksRow>(std::move(objs), width);
}

ui::WidgetPtr newCard(const std::string& name, const std::string& role, const std::vector<Link>& links) {
  float t = ui::ThemeSize("text");
  float w = contentMaxWidth();
  std::vector<ui::WidgetPtr> items;
  if (!name.empty()) items.push_back(newWrappedText(name, "foreground", 1.25f * t, w, ui::FontStyle::Bold));
  if (!role.empty()) items.push_back(newWrappedText(role, "placeholder", 0.95f * t, w, ui::FontStyle::Italic));
  if (!links.empty()) items.push_back(newLinksRow(links, w));
  auto box = std::make_shared<ui::VBox>(std::move(items));
  auto inset = std::make_shared<ui::Inset>(box, 12, 16, 12, 16);
  return std::make_shared<ui::Background>(inset, ui::Paint{"overlayBackground"}, ui::Paint{"separator"}, 1, 10);
}

view newView(std::function<void()> close) {
  std::vector<ui::WidgetPtr> cards;
  for (const Person& p : People()) cards.push_back(newCard(p.Name, p.Role, p.Links));
  // Clear of the scroll bar, which is drawn over the column's right edge.
  auto column =
      std::make_shared<ui::Inset>(std::make_shared<ui::VBox>(std::move(cards)), 0, ui::ThemeSize("scrollBar"), 0, 0);
  view v;
  v.ok = ui::NewButton(i18n::L("btn_ok"), close);
  v.ok->importance = ui::Importance::High;
  auto okCell = std::make_shared<ui::Center>(v.ok, ImVec2(ui::Scaled(64), ui::Scaled(32)));
  auto bottom = std::make_shared<ui::VBox>(std::vector<ui::WidgetPtr>{std::make_shared<ui::Separator>(), okCell});
  auto border = std::make_shared<ui::Border>(nullptr, bottom, std::make_shared<ui::Scroll>(column));
  v.root = std::make_shared<ui::Inset>(border, ui::ThemeSize("padding"));
  // close is captured by value because the handler outlives this call.
  v.onKey = [close](const ui::KeyEvent& k) {
    if (k.key == GLFW_KEY_ESCAPE || k.key == GLFW_KEY_ENTER || k.key == GLFW_KEY_KP_ENTER) close();
  };
  return v;
}

}  // namespace credits
