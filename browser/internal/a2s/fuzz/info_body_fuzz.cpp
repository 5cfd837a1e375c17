// Fuzz entry: the information body decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "internal/a2s/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto [info, err] = a2s::parseA2SInfoBody(a2s::ByteView(data, size));
  if (!err) {
    // An accepted body held every field, so it cannot be shorter than this.
    if (size < 1 + 1 + 4 + 2 + 7) std::abort();
    if (info.Players < 0 || info.Players > 255 || info.MaxPlayers < 0 || info.MaxPlayers > 255) std::abort();
    if (info.Name.size() + info.MapName.size() + info.Game.size() > size) std::abort();
  }
  return 0;
}
