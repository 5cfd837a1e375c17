// Tap timing shared by rows and column dividers.
#include "internal/app/ui/taps.h"

#include <imgui.h>

namespace ui {

// Recognises double taps by comparing each tap with the one remembered before it.
std::chrono::milliseconds DoubleTapDelay() {
  if (ImGui::GetCurrentContext()) {
    float t = ImGui::GetIO().MouseDoubleClickTime;
    if (t > 0) return std::chrono::milliseconds(static_cast<int>(t * 1000 + 0.5f));
  }
  return std::chrono::milliseconds(300);
}

bool TapTracker::Tap(TimePoint now, bool wantDouble) {
  if (wantDouble && !Empty() && now - last_ <= DoubleTapDelay()) {
    // With the pair forgotten, a third quick tap starts a new one.
    last_ = TimePoint();
    return true;
  }
  last_ = now;
  return false;
}

}  // namespace ui
