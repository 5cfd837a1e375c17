// The bounds-checked message reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/msg_reader.h"

namespace {
// Builds messages byte by byte and reads them back through CMessageReader: field layouts first,
// then reads past the end, then the places where a text stops. The reads in a test advance the
// same reader, so the expectations depend on their order. A field that does not fit gives a fixed
// missing value, and the reader stays in that state for the reads that follow.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}
}  // namespace

TEST(MessageReader, FieldsAreLittleEndianAndSigned) {
  std::vector<uint8_t> m = Bytes(
      {0xFE, 0xFE, 0x34, 0x12, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0x10, 0x00, 0xF8, 0xFF});
  CMessageReader r(m.data(), static_cast<int>(m.size()));
  EXPECT_EQ(r.ReadByte(), 254);
  // The same byte as before, 0xFE, now signed: 254 - 256 = -2.
  EXPECT_EQ(r.ReadChar(), -2);
  EXPECT_EQ(r.ReadShort(), 0x1234);
  EXPECT_EQ(r.ReadWord(), 0xFFFF);
  EXPECT_EQ(r.ReadLong(), 0x12345678);
  EXPECT_EQ(r.ReadFloat(), 1.0f);
  // Coordinates are signed 16-bit eighths: 0x0010 is 16 / 8 = 2.0, and 0xFFF8 is -8 / 8 = -1.0.
  EXPECT_EQ(r.ReadCoord(), 2.0f);
  EXPECT_EQ(r.ReadCoord(), -1.0f);
  EXPECT_FALSE(r.Missing());
  EXPECT_EQ(r.Remaining(), 0);
}

TEST(MessageReader, FieldsPastTheEndReadAsAllBitsSet) {
  CMessageReader empty(nullptr, 0);
  EXPECT_EQ(empty.ReadByte(), 255);
  EXPECT_EQ(empty.ReadChar(), -1);
  EXPECT_EQ(empty.ReadShort(), -1);
  // A missing word gives -1, while 0xFFFF that was really read gives 65535, so the two can be told
  // apart.
  EXPECT_EQ(empty.ReadWord(), -1);
  EXPECT_EQ(empty.ReadLong(), -1);
  // The number -1, not the all-ones bit pattern, which would be a NaN.
  EXPECT_EQ(empty.ReadFloat(), -1.0f);
  // The missing short -1 goes through the same scaling: -1 / 8.
  EXPECT_EQ(empty.ReadCoord(), -0.125f);
  EXPECT_EQ(empty.ReadString(), "");
  EXPECT_TRUE(empty.Missing());

  // A negative length is treated like an empty message.
  CMessageReader negative(nullptr, -5);
  EXPECT_EQ(negative.ReadByte(), 255);
}

TEST(MessageReader, APartialFieldIsMissingAndSoIsEverythingAfter) {
  std::vector<uint8_t> m = Bytes({7, 1, 2, 3});
  CMessageReader r(m.data(), static_cast<int>(m.size()));
  EXPECT_EQ(r.ReadByte(), 7);
  EXPECT_EQ(r.ReadLong(), -1) << "three bytes left for four";
  EXPECT_EQ(r.ReadByte(), 255) << "the remaining bytes are not read after a miss";
  EXPECT_EQ(r.ReadString(), "");
}

TEST(MessageReader, TextsEndAtZeroAt255OrAtTheEnd) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string first, second;
  };
  // In the second case 255 is consumed like a zero, so the next read starts at c. A text without
  // an end mark is still returned, as ab is in the third case, and an empty text uses up its zero.
  const Case cases[] = {
      {Bytes({'a', 'b', 0, 'c', 0}), "ab", "c"},
      {Bytes({'a', 'b', 255, 'c'}), "ab", "c"},
      {Bytes({'a', 'b'}), "ab", ""},
      {Bytes({0, 'x', 0}), "", "x"},
  };
  for (const Case& c : cases) {
    CMessageReader r(c.bytes.data(), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(r.ReadString(), c.first);
    EXPECT_EQ(r.ReadString(), c.second);
  }
}

TEST(MessageReader, TextsAreCutAt2047Bytes) {
  std::vector<uint8_t> m(3000, 'x');
  // The first read stops at 2047 without losing a byte, the second runs to this zero (453 bytes),
  // and the third starts at 2501 and ends with the message (499 bytes).
  m[2500] = 0;
  CMessageReader r(m.data(), static_cast<int>(m.size()));
  EXPECT_EQ(r.ReadString().size(), 2047u);
  EXPECT_EQ(r.ReadString().size(), 2500u - 2047u) << "the rest of the long text comes next";
  EXPECT_EQ(r.ReadString().size(), 3000u - 2501u);
}
