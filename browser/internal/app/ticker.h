// The auto-update loop's ticks, and a ticker on the system's clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace app {

// Ticks for the auto-update loop: the descriptor becomes readable when a
// tick is due; Drain takes what is due.
class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual int Fd() const = 0;
  virtual void Drain() = 0;
};
using TickerFactory = std::function<std::unique_ptr<Ticker>(std::chrono::milliseconds period)>;
// A ticker on the system's monotonic clock.
std::unique_ptr<Ticker> NewSystemTicker(std::chrono::milliseconds period);

}  // namespace app
