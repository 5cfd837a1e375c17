// Fuzzes the ULZ decoder: the first three bytes give the expected output
// length, the rest is the stream. A stream that decodes must re-encode and
// decode to the same bytes; the raw input must round-trip through the encoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/ulz.h"

namespace {

void round_trip(const uint8_t* data, int32_t n) {
  static tstd::ULZ ulz;
  std::vector<uint8_t> packed(static_cast<size_t>(tstd::ULZ::bound(n)));
  int32_t m = ulz.compress(data, n, packed.data(), static_cast<int32_t>(packed.size()));
  if (m <= 0 && n > 0) std::abort();
  packed.resize(static_cast<size_t>(m));
  std::vector<uint8_t> back(static_cast<size_t>(n));
  if (tstd::ULZ::decompress(packed.data(), m, back.data(), n) != n) std::abort();
  if (n > 0 && std::memcmp(back.data(), data, static_cast<size_t>(n)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t expected = (size_t{data[0]} | size_t{data[1]} << 8 | size_t{data[2]} << 16) % (1u << 18);
  const int32_t stream_size = static_cast<int32_t>(size - 3);
  // Exact-size copies, so any read or write past either end is caught.
  std::vector<uint8_t> stream(data + 3, data + size);
  uint8_t* out = expected == 0 ? nullptr : static_cast<uint8_t*>(std::malloc(expected));
  int32_t r =
      tstd::ULZ::decompress(stream.empty() ? nullptr : stream.data(), stream_size, out, static_cast<int32_t>(expected));
  if (r != -1 && r != static_cast<int32_t>(expected)) std::abort();
  if (r > 0) round_trip(out, r);
  std::free(out);
  // Every compression clears two 512 KiB tables, so the encoder runs on a
  // sixteenth of the inputs to keep the decoder's pace up.
  if ((data[0] & 0x0F) == 0) round_trip(stream.data(), stream_size);
  return 0;
}
