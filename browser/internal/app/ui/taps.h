// Tap timing shared by rows and column dividers.
#pragma once

#include <chrono>

#include "internal/app/ui/run.h"

namespace ui {

// The double-tap delay: ImGui's double-click time when a context has one
// above zero, otherwise 300 ms.
std::chrono::milliseconds DoubleTapDelay();

// The last tap of a widget; zero when none.
class TapTracker {
 public:
  // A tap at now: true when it completes a double tap (within the delay of
  // the previous one, inclusive), which forgets the previous tap; otherwise
  // the tap is remembered.
  bool Tap(TimePoint now, bool wantDouble = true);
  void Reset() { last_ = TimePoint(); }
  bool Empty() const { return last_ == TimePoint(); }

 private:
  TimePoint last_{};
};

}  // namespace ui
