// Buttons, check boxes and links: Escape gives up the focus, Space acts.
#pragma once

#include <functional>
#include <string>

#include "internal/app/ui/icons.h"
#include "internal/app/ui/widget.h"

namespace ui {

enum class Importance { Medium, Low, High, Danger, Warning, Success };
enum class IconPlacement { Leading, Trailing };

class Button : public Focusable {
 public:
  Button(std::string text, Icon icon, std::function<void()> onTapped);
  std::string text;
  Icon icon;
  std::function<void()> OnTapped;
  Importance importance = Importance::Medium;
  Align alignment = Align::Center;
  IconPlacement iconPlacement = IconPlacement::Leading;

  void Enable() { disabled_ = false; }
  void Disable() { disabled_ = true; }
  bool Disabled() const { return disabled_; }
  // The tap: runs OnTapped under the guard, nothing when disabled.
  void Tap();

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent& k) override;
  bool Focusable_() const override { return Visible() && !disabled_; }
  // The centre of where it was last drawn.
  ImVec2 LastCenter() const { return last_; }

 private:
  bool disabled_ = false;
  ImVec2 last_{-1, -1};
};

std::shared_ptr<Button> NewButton(std::string text, std::function<void()> onTapped);
std::shared_ptr<Button> NewButtonWithIcon(std::string text, Icon icon, std::function<void()> onTapped);

class Check : public Focusable {
 public:
  explicit Check(std::string label) : label(std::move(label)) {}
  std::string label;
  bool Checked() const { return checked_; }
  // Sets the state without firing the change callback.
  void SetChecked(bool v) { checked_ = v; }
  // Sets the change callback afterwards, so setting the initial value does
  // not fire it.
  void OnChange(std::function<void(bool)> f) { onChanged_ = std::move(f); }
  void Enable() { disabled_ = false; }
  void Disable() { disabled_ = true; }
  bool Disabled() const { return disabled_; }

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent& k) override;
  bool Focusable_() const override { return Visible() && !disabled_; }

 private:
  void Toggle();
  bool checked_ = false;
  bool disabled_ = false;
  std::function<void(bool)> onChanged_;
};

std::shared_ptr<Check> NewCheck(std::string label);

// How a hyperlink opens its address (set by the application; nothing until then).
void SetURLOpener(std::function<void(const std::string&)> open);

class Hyperlink : public Focusable {
 public:
  Hyperlink(std::string text, std::string url) : text(std::move(text)), url(std::move(url)) {}
  std::string text;
  std::string url;
  // When set, a tap runs it instead of opening the address.
  std::function<void()> OnTapped;
  void Activate();

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;
  void TypedKey(const KeyEvent& k) override;
};

std::shared_ptr<Hyperlink> NewHyperlink(std::string text, std::string url);

}  // namespace ui
