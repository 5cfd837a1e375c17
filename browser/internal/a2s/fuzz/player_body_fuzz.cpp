// Fuzz entry: the player body decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "internal/a2s/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [players, err] = a2s::parseA2SPlayerBody(a2s::ByteView(data, size));
  if (err && !players.empty()) std::abort();
  if (!err) {
    if (players.size() > data[1]) std::abort();
    // Each record takes at least 10 bytes: index, the name's zero, score, time.
    if (2 + players.size() * 10 > size) std::abort();
  }
  return 0;
}
