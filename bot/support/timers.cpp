// Engine time source and the Stopwatch and Deadline operations.
#include "support/timers.h"

#include <atomic>
#include <cmath>

namespace tstd {
namespace {

// Reads the game clock through a pointer installed from outside and measures both timer records
// against it. A stamp near -1 is never used in arithmetic but gives a huge sentinel.
std::atomic<const float*> time_source{nullptr};

}  // namespace

void set_engine_time_source(const float* time) { time_source.store(time, std::memory_order_release); }

float engine_time() {
  const float* t = time_source.load(std::memory_order_acquire);
  return t != nullptr ? *t : 0.0f;
}

bool is_unset_time(float t) {
  // At t = -1.0005 the tolerance is 0.001 and the gap 0.0005, so it counts as unset.
  float e = std::fmax(0.001f, std::fmax(std::fabs(t), 1.0f) * 0.000001f);
  return std::fabs(t + 1.0f) <= e;
}

float Stopwatch::elapsed() const { return is_unset_time(stamp) ? 1000000000.0f : engine_time() - stamp; }

void Deadline::set(float seconds) {
  duration = seconds;
  time = engine_time() + seconds;
}

float Deadline::remaining() const { return is_unset_time(time) ? -1000000000.0f : time - engine_time(); }

bool Deadline::passed() const { return is_unset_time(time) || time < engine_time(); }

}  // namespace tstd
