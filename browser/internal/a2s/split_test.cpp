// Joining split replies.
#include "internal/a2s/split.h"

#include <gtest/gtest.h>

#include "fake_packets.h"

namespace {

using a2s::Bytes;
using a2s::fake::SplitParts;

Bytes sampleReply() {
  return a2s::fake::PlayersReply({{"alice", 1, 2}, {"bob", 3, 4}, {"carol", 5, 6}, {"dave", 7, 8}});
}

// Feeds datagrams to a joiner the way the read loop does.
std::pair<Bytes, i18n::Error> joinAll(const std::vector<Bytes>& datagrams) {
  a2s::SplitJoiner j;
  if (i18n::Error err = j.Start(datagrams.at(0))) return {{}, err};
  for (size_t i = 1; i < datagrams.size() && !j.Complete(); ++i)
    if (i18n::Error err = j.Add(datagrams[i])) return {{}, err};
  // Stands in for the read loop's failing Read: the datagrams ran out with a part still absent.
  if (!j.Complete()) return {{}, i18n::NewError("incomplete")};
  return j.Join();
}

TEST(SplitJoiner, OutOfOrderInBothHalfOrders) {
  const Bytes reply = sampleReply();
  for (bool indexFirst : {false, true}) {
    auto parts = SplitParts(reply, 77, 3, indexFirst);
    // 0x30 0x31 0x32 or 0x03 0x13 0x23 for parts 0..2
    EXPECT_EQ(parts[1][8], indexFirst ? 0x13 : 0x31);
    // Four FF bytes instead of the split marker; this and the lone 0xFE below must be skipped
    // without an error or a change to the count.
    const Bytes stray = {0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0};
    auto [joined, err] = joinAll({parts[2], stray, parts[0], Bytes{0xFE}, parts[1]});
    ASSERT_FALSE(err) << i18n::Message(err);
    EXPECT_EQ(joined, reply);
  }
}

TEST(SplitJoiner, PartsOfAnotherReplyAreIgnored) {
  const Bytes reply = sampleReply();
  auto parts = SplitParts(reply, 5, 2, false);
  auto otherID = SplitParts(reply, 6, 2, false);
  auto otherCount = SplitParts(reply, 5, 3, false);
  auto [joined, err] = joinAll({parts[0], otherID[1], otherCount[1], parts[1]});
  ASSERT_FALSE(err);
  EXPECT_EQ(joined, reply);
  // The joins above can't show that the id is checked, because otherID[1] carries the same payload
  // as parts[1]. Here, taking it would complete the reply, while ignoring it leaves one part of
  // two and an error.
  EXPECT_TRUE(joinAll({parts[0], otherID[1]}).second);  // never completes
}

TEST(SplitJoiner, RepeatedIndexReplacesTheEarlierCopy) {
  const Bytes reply = sampleReply();
  auto parts = SplitParts(reply, 1, 2, false);
  Bytes garbled = parts[0];
  garbled.back() ^= 0xFF;
  // Keeping the first copy would leave the flipped byte in the result; counting the repeat as a
  // new part would end the feeding before parts[1] and make Join fail.
  auto [joined, err] = joinAll({garbled, parts[0], parts[1]});
  ASSERT_FALSE(err);
  EXPECT_EQ(joined, reply);
}

TEST(SplitJoiner, BadHeaders) {
  struct Case {
    const char* what;
    std::vector<Bytes> datagrams;
    const i18n::Error* err;
  };
  // Marker and id only, one byte short of a full part header.
  const Bytes hdr = {0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
  auto part = [&](uint8_t halves) {
    Bytes b = hdr;
    b.push_back(halves);
    b.push_back('x');
    return b;
  };
  // The later 8-byte datagram carries the split marker, so it is an error rather than ignored.
  // Likewise 0x33 fails on its equal halves before its count is compared with the first part's 2.
  const Case cases[] = {
      {"first of 8 bytes", {hdr}, &a2s::ErrShortPacket()},
      {"equal halves", {part(0x22)}, &a2s::ErrBadHeader()},
      {"count 1", {part(0x10)}, &a2s::ErrBadHeader()},
      {"later part of 8 bytes", {part(0x20), hdr}, &a2s::ErrShortPacket()},
      {"later part with equal halves", {part(0x20), part(0x33)}, &a2s::ErrBadHeader()},
  };
  for (const Case& c : cases) EXPECT_TRUE(i18n::Is(joinAll(c.datagrams).second, *c.err)) << c.what;
  // An empty payload part of exactly 9 bytes is fine.
  Bytes empty0 = hdr, empty1 = hdr;
  // Count 2 with indexes 0 and 1. A slot counts as filled by holding a value, not by its size, so
  // empty payloads still complete the reply.
  empty0.push_back(0x20);
  empty1.push_back(0x21);
  auto [joined, err] = joinAll({empty0, empty1});
  EXPECT_FALSE(err);
  EXPECT_TRUE(joined.empty());
}

TEST(SplitJoiner, FifteenPartsTheMostAHalfHolds) {
  const Bytes reply = sampleReply();
  auto parts = SplitParts(reply, 9, 15, false);
  // Index 14 comes first and index 0 last, so the order of the result can come only from the
  // slots.
  std::vector<Bytes> reversed(parts.rbegin(), parts.rend());
  auto [joined, err] = joinAll(reversed);
  ASSERT_FALSE(err);
  EXPECT_EQ(joined, reply);
}

}  // namespace
