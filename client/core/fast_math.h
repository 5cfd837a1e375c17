// Shared small maths of the library.
#pragma once

#include <cstdint>
#include <cstring>

// One Newton step on the bit-pattern estimate; 0 for 0.
inline float FastInvSqrt(float x) {
  if (x == 0.0f) return 0.0f;
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = 0x5F3759DFu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.5f - 0.5f * x * y * y);
}
