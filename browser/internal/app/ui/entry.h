// A single-line (or multi-line) text entry that gives up the focus on
// Escape and on a Return it does not use, and keeps its text on Escape.
#pragma once

#include <functional>
#include <string>

#include "internal/app/ui/widget.h"

namespace ui {

class Entry : public Focusable {
 public:
  Entry() = default;

  const std::string& Text() const { return text_; }
  // Sets the text without firing OnChanged.
  void SetText(std::string s) { text_ = std::move(s); }
  std::string placeHolder;
  bool multiLine = false;
  bool password = false;
  // Set by callers: Escape runs OnEscape instead of unfocusing; Return runs
  // OnSubmitted; every edit runs OnChanged.
  std::function<void()> OnEscape;
  std::function<void(const std::string&)> OnSubmitted;
  std::function<void(const std::string&)> OnChanged;

  void Enable() { disabled_ = false; }
  void Disable() { disabled_ = true; }
  bool Disabled() const { return disabled_; }
  // Asks for the keyboard focus on the canvas that draws it next.
  void RequestFocus() { wantFocus_ = true; }

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent&) override {}
  bool KeepsShortcuts() const override { return true; }
  void FocusGained() override;
  void FocusLost() override;
  bool Focusable_() const override { return Visible() && !disabled_; }

 private:
  std::string text_;
  bool disabled_ = false;
  bool wantFocus_ = false;  // take the focus at the next draw
  bool activate_ = false;   // make the ImGui input active at the next draw
  int awaiting_ = 0;        // frames left for an activation to take hold
  unsigned id_ = 0;         // the ImGui id of the input, once drawn
  void* ctx_ = nullptr;     // the ImGui context it was drawn in
};

}  // namespace ui
