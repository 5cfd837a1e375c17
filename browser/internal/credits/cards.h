// The credit cards and the window's content, drawn on any canvas.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/app/ui/boxes.h"
#include "internal/app/ui/buttons.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/rows.h"
#include "internal/credits/credits.h"
#include "internal/credits/layout.h"

namespace credits {

// The window's fixed size.
inline constexpr int kWindowWidth = 400;
inline constexpr int kWindowHeight = 400;

// The width left for the texts of a card in the window.
float contentMaxWidth();

// A line of text centred in its width.
std::shared_ptr<ui::Label> newText(const std::string& text, const std::string& color, float size, ui::FontStyle style);
// The text wrapped to width, one centred line each, stacked without gaps.
ui::WidgetPtr newWrappedText(const std::string& text, const std::string& color, float size, float width,
                             ui::FontStyle style);
// A hyperlink, or the title as plain text when the address is empty or
// does not parse.
ui::WidgetPtr newLink(const std::string& title, const std::string& address);
// Whether an address can be opened: a scheme, a colon and more, with no
// white space or control characters.
bool parseURL(const std::string& address);

// The links with a "|" between neighbours, wrapping onto centred lines.
class LinksRow : public ui::Widget {
 public:
  LinksRow(std::vector<ui::WidgetPtr> objects, float maxWidth);
  std::vector<ui::WidgetPtr> objects;
  linksLayout layout;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};
std::shared_ptr<LinksRow> newLinksRow(const std::vector<Link>& links, float width);

// One person: name, role and links, each only when there is one.
ui::WidgetPtr newCard(const std::string& name, const std::string& role, const std::vector<Link>& links);

// The whole window content and its keys: Escape, Return and the keypad
// Enter close; so does the OK button.
struct view {
  ui::WidgetPtr root;
  std::shared_ptr<ui::Button> ok;
  std::function<void(const ui::KeyEvent&)> onKey;
};
view newView(std::function<void()> close);

}  // namespace credits
