// The one bounds-checked reader of user and director messages.
#include "core/msg_reader.h"

#include <cstring>

// Decodes little-endian fields one after another from a caller's buffer, which is not copied and
// so must outlive the reader. The fixed-size reads go through Take, which moves the shared
// position and latches the missing state; ReadString walks the bytes itself. Fields carry no tags,
// so callers must read them in the order they were written. A null buffer or a size of 0 or less
// acts as an empty message.
CMessageReader::CMessageReader(const void* data, int size)
    : data_(static_cast<const uint8_t*>(data)), size_(data && size > 0 ? static_cast<size_t>(size) : 0) {}

// Position never exceeds size, so the subtraction cannot wrap, as adding a large count to the
// position could.
bool CMessageReader::Take(size_t count, const uint8_t** out) {
  if (missing_ || size_ - pos_ < count) {
    missing_ = true;
    pos_ = size_;
    return false;
  }
  *out = data_ + pos_;
  pos_ += count;
  return true;
}

int CMessageReader::ReadByte() {
  const uint8_t* p;
  return Take(1, &p) ? p[0] : 255;
}

int CMessageReader::ReadChar() {
  const uint8_t* p;
  return Take(1, &p) ? static_cast<int8_t>(p[0]) : -1;
}

int CMessageReader::ReadShort() {
  const uint8_t* p;
  if (!Take(2, &p)) return -1;
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

int CMessageReader::ReadWord() {
  const uint8_t* p;
  if (!Take(2, &p)) return -1;
  return p[0] | (p[1] << 8);
}

int32_t CMessageReader::ReadLong() {
  const uint8_t* p;
  if (!Take(4, &p)) return -1;
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(v);
}

float CMessageReader::ReadFloat() {
  const uint8_t* p;
  if (!Take(4, &p)) return -1.0f;
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

float CMessageReader::ReadCoord() { return static_cast<float>(ReadShort()) * (1.0f / 8.0f); }

// Reaching the end without a terminator does not mark a field missing. A text cut at the limit
// leaves its remaining bytes for the next read.
std::string CMessageReader::ReadString() {
  std::string text;
  if (missing_) return text;
  while (text.size() < kMaxText && pos_ < size_) {
    uint8_t c = data_[pos_++];
    if (c == 0 || c == 255) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}
