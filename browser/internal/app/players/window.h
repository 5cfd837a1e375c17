// The players dialog on screen: one window of the modal layer with the
// server's fields, the players table, the check box and the button row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "internal/app/players/players.h"
#include "internal/app/ui/canvas.h"

namespace players {

// The endless progress bar shown while a query cycle runs.
class busyBar : public ui::Widget {
 public:
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

class window : public ui::Overlay, public std::enable_shared_from_this<window> {
 public:
  window(std::shared_ptr<view> v, ui::Canvas* canvas);
  void Show();
  void DrawOverlay(ui::Canvas& c, bool top) override;
  const char* WindowName() const override { return name_.c_str(); }
  ui::Canvas* Canvas() const { return canvas_; }
  // Where the body with the rows was drawn last (screen pixels).
  ImVec2 bodyPos{}, bodySize{};
  bool noPlayersDrawn = false;  // the last frame showed the "no players" label

 private:
  float drawForms(view& v, ImVec2 at, float width);
  void drawBody(view& v, ImVec2 pos, ImVec2 size);

  std::shared_ptr<view> v_;  // kept while the dialog is on the canvas
  ui::Canvas* canvas_;
  std::string name_;
  std::vector<std::shared_ptr<ui::Label>> captions_;  // left three, then right three
  std::shared_ptr<ui::Label> empty_;
  std::shared_ptr<ui::WheelCatcher> wheel_;
};

}  // namespace players
