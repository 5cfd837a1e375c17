// The one bounds-checked reader of user and director messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A field past the end reads as all bits set (byte 255, integers -1, float
// -1.0); once a field was missing every later field is missing too.
class CMessageReader {
 public:
  static constexpr size_t kMaxText = 2047;

  CMessageReader(const void* data, int size);

  int ReadByte();      // unsigned byte, 255 when missing
  int ReadChar();      // signed byte, -1 when missing
  int ReadShort();     // signed 16-bit, -1 when missing
  int ReadWord();      // unsigned 16-bit, -1 when missing
  int32_t ReadLong();  // signed 32-bit, -1 when missing
  float ReadFloat();   // 32-bit float, -1.0 when missing
  float ReadCoord();   // signed 16-bit / 8, -0.125 when missing
  // A text ends at a 0 byte, a 255 byte or the end; at most 2047 bytes are read.
  std::string ReadString();

  bool Missing() const { return missing_; }  // a field ran past the end
  int Remaining() const { return static_cast<int>(size_ - pos_); }
  int Size() const { return static_cast<int>(size_); }

 private:
  bool Take(size_t count, const uint8_t** out);

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool missing_ = false;
};
