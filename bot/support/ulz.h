// ULZ: the byte-oriented LZ77 codec of the bot data files.
#pragma once

#include <cstdint>

#include "support/array.h"

namespace tstd {

// Stream: tokens of one byte (bits 7-5 literal run, 7 = varint + 7; bit 4 bit 16
// of the distance; bits 3-0 match length - 4, 15 = varint + 19), then the
// literal varint, the literals, the match varint and the low 16 bits of the
// distance (little-endian). No header: the container records the size.
class ULZ {
 public:
  // Room that always suffices for n input bytes.
  static constexpr int64_t bound(int32_t n) { return int64_t{n} + n / 64 + 64; }

  ULZ() = default;
  ULZ(const ULZ&) = delete;
  ULZ& operator=(const ULZ&) = delete;

  // Bytes written to output; 0 for an empty input, a negative length, or when
  // the stream would not fit in capacity bytes (nothing past it is written).
  int32_t compress(const uint8_t* input, int32_t length, uint8_t* output, int32_t capacity);

  // The output length on success; -1 for any malformed stream, including one
  // that does not fill exactly output_length bytes. Writes stay inside output.
  static int32_t decompress(const uint8_t* input, int32_t length, uint8_t* output, int32_t output_length);

  // Entries held by the match tables; inline between compressions.
  size_t table_capacity() const { return head_.capacity() + chain_.capacity(); }

 private:
  SmallArray<int32_t, 64> head_;   // newest position per 17-bit hash, or -1
  SmallArray<int32_t, 64> chain_;  // previous candidate per position & 0x1FFFF, or -1
};

}  // namespace tstd
