// A select that keeps its focus while the arrows step it, and a list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "internal/app/ui/widget.h"

namespace ui {

class Select : public Focusable {
 public:
  explicit Select(std::vector<std::string> options) : options(std::move(options)) {}
  std::vector<std::string> options;
  std::string placeHolder;  // empty: the kit's "(Select one)"
  const std::string& Selected() const { return selected_; }
  int SelectedIndex() const;
  // Sets the choice without firing the change callback.
  void SetSelected(const std::string& s) { selected_ = s; }
  void SetSelectedIndex(int i);
  // Sets the change callback afterwards, so setting the initial value does
  // not fire it.
  void OnChange(std::function<void(const std::string&)> f) { onChanged_ = std::move(f); }
  void Enable() { disabled_ = false; }
  void Disable() { disabled_ = true; }
  bool Disabled() const { return disabled_; }
  bool ListOpen() const { return open_; }

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent& k) override;
  void FocusLost() override { closeList_ = true; }
  bool Focusable_() const override { return Visible() && !disabled_; }

 private:
  void Choose(int i);
  std::string selected_;
  bool disabled_ = false;
  bool open_ = false, openList_ = false, closeList_ = false;
  std::function<void(const std::string&)> onChanged_;
};

std::shared_ptr<Select> NewSelect(std::vector<std::string> options);

// A scrolling list of rows made and refreshed by the caller's functions.
class List : public Focusable {
 public:
  List(std::function<int()> length, std::function<WidgetPtr()> create, std::function<void(int, Widget&)> update);
  std::function<void(int)> OnSelected;
  int Selected() const { return selected_; }
  void Select(int i);
  void Unselect() { selected_ = -1; }
  // Scrolls to the first row at the next draw.
  void ScrollToTop() { scrollTop_ = true; }

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent& k) override;

 private:
  std::function<int()> length_;
  std::function<WidgetPtr()> create_;
  std::function<void(int, Widget&)> update_;
  std::vector<WidgetPtr> pool_;
  int selected_ = -1;
  bool scrollTo_ = false;
  bool scrollTop_ = false;
};

std::shared_ptr<List> NewList(std::function<int()> length, std::function<WidgetPtr()> create,
                              std::function<void(int, Widget&)> update);

}  // namespace ui
