// The master-server page messages, byte for byte.
#include <gtest/gtest.h>

#include "internal/a2s/master/master.h"

namespace master {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The request is the bytes 0x31 0xFF, the seed text, a zero byte, the filter text and a closing
// zero byte. Both zeros are pushed by hand because text() copies characters only, without a
// literal's terminator.
TEST(MasterProtocol, Request) {
  Bytes want = {0x31, 0xFF};
  for (uint8_t b : text("0.0.0.0:0")) want.push_back(b);
  want.push_back(0);
  for (uint8_t b : text("\\gamedir\\dunmark")) want.push_back(b);
  want.push_back(0);
  EXPECT_EQ(masterRequest("0.0.0.0:0"), want);
  // Seed 13 characters, filter 16: with two leading bytes and two zeros the request comes to 33
  // bytes.
  EXPECT_EQ(masterRequest("1.2.3.4:27015").size(), 2u + 13 + 1 + 16 + 1);
}

TEST(MasterProtocol, Replies) {
  // Ports travel high byte first: 0x69 0x87 is 27015, and 0x87 0xDD is 34781, which a signed
  // 16-bit read would turn negative. The last case has 21 bytes: six of header, two records of
  // six, and three over. Its all-zero record is still returned, since ending the list on it is the
  // caller's job.
  const struct {
    const char* name;
    Bytes bytes;
    std::vector<entry> want;
  } cases[] = {
      {"empty", {}, {}},
      {"short", {0xFF, 0xFF, 0xFF, 0xFF, 0x66}, {}},
      {"header only", {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A}, {}},
      {"wrong type", {0xFF, 0xFF, 0xFF, 0xFF, 0x67, 0x0A, 1, 2, 3, 4, 0x69, 0x87}, {}},
      {"wrong second byte", {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0B, 1, 2, 3, 4, 0x69, 0x87}, {}},
      {"split header", {0xFE, 0xFF, 0xFF, 0xFF, 0x66, 0x0A, 1, 2, 3, 4, 0x69, 0x87}, {}},
      {"one record", {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A, 1, 2, 3, 4, 0x69, 0x87}, {{"1.2.3.4", 27015}}},
      {"unsigned port",
       {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A, 255, 254, 253, 252, 0x87, 0xDD},
       {{"255.254.253.252", 34781}}},
      {"leftover bytes ignored",
       {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A, 1, 2, 3, 4, 0x69, 0x87, 0, 0, 0, 0, 0, 0, 9, 9, 9},
       {{"1.2.3.4", 27015}, {"0.0.0.0", 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMasterResponse(c.bytes), c.want) << c.name;
}

TEST(MasterProtocol, HTTPLinks) {
  EXPECT_TRUE(isHTTPLink("http://mirror.example/list.txt"));
  EXPECT_TRUE(isHTTPLink("HTTPS://mirror.example/"));
  EXPECT_FALSE(isHTTPLink("mirror.example:27010"));
  EXPECT_FALSE(isHTTPLink("ftp://mirror.example/"));
  EXPECT_FALSE(isHTTPLink(" http://x"));
}

}  // namespace
}  // namespace master
