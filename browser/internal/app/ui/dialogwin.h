// One dialog of the modal layer: an ordinary ImGui window drawn in stack
// order over the dimmer, with its title, message or content and buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/canvas.h"
#include "internal/app/ui/entry.h"
#include "internal/app/ui/widget.h"

namespace ui {

class DialogWindow : public Overlay, public std::enable_shared_from_this<DialogWindow> {
 public:
  enum class Kind { Error, Info, Confirm, Content };

  DialogWindow(Canvas* parent, Kind kind, std::string title, std::string message);

  // Buttons: one dismiss button for notices; confirm and dismiss for the
  // others (empty labels take the kit's "Yes" and "No").
  void SetConfirmText(std::string s) { confirmText_ = std::move(s); }
  void SetDismissText(std::string s) { dismissText_ = std::move(s); }
  // Drawn centred at its minimum size; in a dialog of fixed size, content
  // that fills its height gets the whole room above the buttons.
  void SetContent(WidgetPtr content) { content_ = std::move(content); }
  void SetEntry(std::shared_ptr<Entry> e) { entry_ = std::move(e); }
  // Runs once when the dialog is gone, however it went.
  void SetOnClosed(std::function<void()> f) { onClosed_ = std::move(f); }
  // The answer of a confirmation: true from its confirm button, false from
  // the dismiss button or from a hide.
  void SetOnAnswer(std::function<void(bool)> f) { onAnswer_ = std::move(f); }
  // A fixed size; without one the dialog fits its content.
  void Resize(ImVec2 size) { size_ = size; }
  ImVec2 FixedSize() const { return size_; }

  void Show();
  // Closes it; a confirmation then answers false.
  void Hide();
  bool Shown() const { return shown_; }
  Kind GetKind() const { return kind_; }
  const std::string& Title() const { return title_; }
  const std::string& Message() const { return message_; }
  // Whether the message is drawn on one line (it fits 0.8 of the canvas).
  bool MessageOnOneLine() const;
  Button& ConfirmButton() { return *confirm_; }
  Button& DismissButton() { return *dismiss_; }

  void DrawOverlay(Canvas& c, bool top) override;
  const char* WindowName() const override { return name_.c_str(); }

 private:
  void Respond(bool answer);
  Canvas* parent_;
  Kind kind_;
  std::string title_, message_, name_;
  std::string confirmText_, dismissText_;
  WidgetPtr content_;
  std::shared_ptr<Entry> entry_;
  std::function<void()> onClosed_;
  std::function<void(bool)> onAnswer_;
  ImVec2 size_{0, 0};
  bool shown_ = false, closed_ = false;
  std::shared_ptr<Button> confirm_, dismiss_;
};

}  // namespace ui
