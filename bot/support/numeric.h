// Float-to-integer conversion that never overflows: the one used for values that come from outside.
#pragma once

#include <cmath>
#include <cstdint>

namespace tstd::Math {

// Truncated toward zero and clamped to the int32 range; NaN gives 0.
inline int32_t saturate_int32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace tstd::Math
