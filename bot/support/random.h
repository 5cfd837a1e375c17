// The process-wide pseudo-random generator (xoshiro256**, seeded by SplitMix64).
#pragma once

#include <cstdint>

namespace tstd {

class Random {
 public:
  // Seeds from the clock, the process id and an address.
  Random();
  // A generator with the given state words, for reproducible draws.
  Random(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3);

  // Fills the four state words by SplitMix64 steps starting from x.
  void seed(uint64_t x);

  // The next 64-bit output.
  uint64_t next();
  // Uniform in [min, max]; min without drawing when min >= max.
  int32_t get_int(int32_t min, int32_t max);
  // Uniform in [min, max) from the top 24 bits of one output.
  float get_float(float min, float max);

  uint64_t state(int word) const { return s_[word & 3]; }

 private:
  uint64_t s_[4];
};

// The one shared generator; built on first use if a caller comes before load
// finishes.
Random& RandomInstance();

}  // namespace tstd
