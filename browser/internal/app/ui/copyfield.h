// A read-only field that copies its value on a click, optionally masked
// with an eye to hold for revealing it.
#pragma once

#include <functional>
#include <string>

#include "internal/app/ui/run.h"
#include "internal/app/ui/widget.h"

namespace ui {

class CopyField : public Widget {
 public:
  CopyField(std::function<void(const std::string&)> onCopy, bool masked);
  std::function<void(const std::string&)> OnCopy;
  void SetText(std::string value);
  const std::string& Text() const { return value_; }
  // What the field shows now.
  std::string Shown() const;
  void Copy();
  bool Masked() const { return masked_; }
  bool Revealed() const { return revealed_; }
  // The eye: held down reveals, released masks again.
  void SetHeld(bool down);

  ImVec2 MinSize() override;
  void Draw(ImVec2 pos, ImVec2 size) override;

 private:
  std::string Display() const;
  std::string value_;
  TimePoint copiedUntil_{};
  bool masked_;
  bool revealed_ = false;
  bool down_ = false;
};

std::shared_ptr<CopyField> NewCopyField(std::function<void(const std::string&)> onCopy);
std::shared_ptr<CopyField> NewPasswordCopyField(std::function<void(const std::string&)> onCopy);

}  // namespace ui
