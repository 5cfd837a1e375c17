// Shared small maths of the library.
#pragma once

#include <climits>
#include <cmath>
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

// A float from a variable or the engine, clamped before any conversion: NaN gives the low bound.
inline float ClampFloat(float value, float low, float high) {
  if (!(value >= low)) return low;  // also NaN
  if (value > high) return high;
  return value;
}

// Truncation, saturated at the int range, 0 for NaN.
inline int FloatToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return INT_MAX;  // the largest float below 2^31
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

// A number from outside as an int: truncated and saturated at the int range; `fallback` for NaN and infinity.
inline int FiniteToInt(float value, int fallback) { return std::isfinite(value) ? FloatToInt(value) : fallback; }
