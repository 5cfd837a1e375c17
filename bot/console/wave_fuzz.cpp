// Fuzzes the chatter WAV header reader on arbitrary bytes: it must never read outside them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy so that any read past the end trips the sanitizer.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  float seconds = bot::Utility::WaveLength(size > 0 ? copy.get() : nullptr, size);
  if (std::isnan(seconds) || seconds < 0.0f) std::abort();
  return 0;
}
