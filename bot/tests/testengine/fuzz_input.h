// FuzzInput: the fuzz targets' reader over their input: bytes, little-endian words and texts, zero past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bot::test {

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Bytes up to a zero byte or the end; any length.
  std::string text() {
    std::string out;
    while (at < size && data[at] != 0) out.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    return out;
  }
};

}  // namespace bot::test
