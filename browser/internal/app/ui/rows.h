// Small widgets: labels, captions, rows that report taps and hover, the
// wheel catcher and the minimum-size layout.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/app/ui/fonts.h"
#include "internal/app/ui/taps.h"
#include "internal/app/ui/widget.h"

namespace ui {

// A plain text in the theme's foreground colour (or a named colour).
class Label : public Widget {
 public:
  Label(std::string text, Align align = Align::Leading) : text(std::move(text)), align(align) {}
  std::string text;
  Align align;
  FontStyle style = FontStyle::Regular;
  FontSize size = FontSize::Text;
  std::string color = "foreground";
  // When above 0, the pixel size to draw at instead of size's.
  float px = 0;
  // Wraps at the width it is given instead of ending in "…".
  bool wrap = false;
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// Upper-cased bold text in the "placeholder" colour at "helperText" size.
class Caption : public Widget {
 public:
  Caption(std::string text, Align align);
  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;

 private:
  std::string text_;
  Align align_;
};

std::shared_ptr<Caption> NewCaption(std::string text, Align align);

struct PointerEvent {
  ImVec2 pos;  // screen position of the pointer
};

// A row around any content that reports taps, double taps, secondary taps
// and hover changes.
class ClickableRow : public Widget {
 public:
  explicit ClickableRow(WidgetPtr content) : content(std::move(content)) {}
  WidgetPtr content;
  std::function<void()> OnTap;
  std::function<void(const PointerEvent&)> OnSecondaryTap;
  std::function<void()> OnDoubleTap;
  std::function<void(bool)> OnHoverChanged;
  bool Hovered() const { return hovered_; }
  void ResetTap() { taps_.Reset(); }
  void ClearHover() { SetHover(false); }
  // The tap rules, callable without a frame.
  void Tapped();
  void SecondaryTapped(const PointerEvent& e);
  void SetHover(bool h);

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  bool FillsHeight() const override { return content && content->FillsHeight(); }

 private:
  bool hovered_ = false;
  TapTracker taps_;
};

std::shared_ptr<ClickableRow> NewClickableRow(WidgetPtr content);

struct ScrollEvent {
  ImVec2 pos;
  float dy = 0;  // wheel steps, positive away from the user
};

// Draws nothing; reports the wheel over its area.
class WheelCatcher : public Widget {
 public:
  explicit WheelCatcher(std::function<void(const ScrollEvent&)> onScroll) : OnScroll(std::move(onScroll)) {}
  std::function<void(const ScrollEvent&)> OnScroll;
  ImVec2 MinSize() override { return ImVec2(0, 0); }
  void Draw(ImVec2 pos, ImVec2 size) override;
};

std::shared_ptr<WheelCatcher> NewWheelCatcher(std::function<void(const ScrollEvent&)> onScroll);

// Objects stacked over each other in the whole area, with a fixed minimum.
class MinSizeLayout : public Widget {
 public:
  MinSizeLayout(ImVec2 minSize, std::vector<WidgetPtr> objects) : minSize(minSize), objects(std::move(objects)) {}
  ImVec2 minSize;
  std::vector<WidgetPtr> objects;
  ImVec2 MinSize() override { return minSize; }
  void Draw(ImVec2 pos, ImVec2 size) override;
};

// A widget drawn by a function, with a given minimum size.
class Custom : public Widget {
 public:
  Custom(ImVec2 min, std::function<void(ImVec2, ImVec2)> draw) : min_(min), draw_(std::move(draw)) {}
  ImVec2 MinSize() override { return min_; }
  void Draw(ImVec2 pos, ImVec2 size) override;

 private:
  ImVec2 min_;
  std::function<void(ImVec2, ImVec2)> draw_;
};

}  // namespace ui
