// The kit's widget model: objects placed in a rectangle each frame, and the
// keyboard focus they can hold.
#pragma once

#include <functional>
#include <memory>

#include <imgui.h>

namespace ui {

class Canvas;

enum class Align { Leading, Center, Trailing };

// A key press (or repeat) as the window saw it: a GLFW key code and its
// modifier bits.
struct KeyEvent {
  int key = 0;
  int mods = 0;
};

// Something drawn in a rectangle of screen pixels inside a frame.
class Widget {
 public:
  virtual ~Widget() = default;
  virtual ImVec2 MinSize() = 0;
  // Draws into the rectangle at pos of the given size (UI thread, in a frame).
  virtual void Draw(ImVec2 pos, ImVec2 size) = 0;
  // Whether a row should give it its full height (table cells) rather than
  // its minimum height, centred.
  virtual bool FillsHeight() const { return false; }
  bool Visible() const { return visible_; }
  void Show() { visible_ = true; }
  void Hide() { visible_ = false; }

 private:
  bool visible_ = true;
};

using WidgetPtr = std::shared_ptr<Widget>;

// Places w at the cursor with the given width (its minimum when <= 0) and its
// minimum height, then moves the cursor below it.
void Place(Widget& w, float width = 0);

// A widget that can hold the canvas's keyboard focus. While it does, every
// typed key goes to it and none reaches the window's key handler.
class Focusable : public Widget {
 public:
  ~Focusable() override;
  // A key typed while focused; the widget takes every key it is given.
  virtual void TypedKey(const KeyEvent& k) = 0;
  virtual void FocusGained() {}
  virtual void FocusLost() {}
  // Whether it can take focus now (visible and enabled).
  virtual bool Focusable_() const { return Visible(); }
  // Whether it handles keys with Ctrl, Alt or Super itself (text editing);
  // otherwise the window's shortcuts still work while it has the focus.
  virtual bool KeepsShortcuts() const { return false; }
  bool Focused() const;

 protected:
  // Records that it was drawn on the current canvas this frame (for the Tab
  // order and for Unfocus), with the rectangle it covers.
  void Drawn(ImVec2 pos, ImVec2 size);
  // Counts a click in the rectangle of the current ImGui window (a pop-up
  // of the widget's own) as a click on the widget, so it keeps the focus.
  void ClaimClicks(ImVec2 pos, ImVec2 size);
  Canvas* canvas_ = nullptr;
  friend class Canvas;
  friend void Unfocus(Focusable* w);
};

// Drops the keyboard focus of the canvas that shows w; nothing when no
// canvas shows it.
void Unfocus(Focusable* w);

}  // namespace ui
