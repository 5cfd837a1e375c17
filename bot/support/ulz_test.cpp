// Tests of ULZ: golden streams derived from the format by hand, round trips,
// the encoder's limits and a decoder that refuses every malformed stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/sample_data_test.h"
#include "support/ulz.h"

namespace tstd {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The format's varint, in 64 bits so that the tests can also write values no
// encoder would produce.
void put_varint(Bytes& out, uint64_t v) {
  // Taking 128 off before the shift gives every value a single encoding: 256 writes 80, leaves
  // (256 - 128) >> 7 = 1 and ends with 01. The reader adds whole bytes, flag bit included: 128 +
  // (1 << 7) = 256.
  while (v > 127) {
    out.push_back(static_cast<uint8_t>((v & 0x7F) | 0x80));
    v = (v - 128) >> 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Writes one token by the format's rules: literals, then an optional match.
void put_token(Bytes& out, const uint8_t* literals, size_t lit, size_t match, size_t distance) {
  uint8_t token = 0;
  token |= static_cast<uint8_t>((lit < 7 ? lit : 7) << 5);
  // match is 0 for none or at least 4; with 1 to 3 the unsigned match - 4 would wrap and pick the
  // varint form.
  if (match != 0) {
    // Moves bit 16 of the distance to bit 4: 70000 is 0x11170, which shifts to 0x11 and leaves
    // 0x10. The low 16 bits, 0x1170, follow at the end as 70 11.
    token |= static_cast<uint8_t>((distance >> 12) & 0x10);
    token |= static_cast<uint8_t>(match - 4 < 15 ? match - 4 : 15);
  }
  out.push_back(token);
  // The literal varint precedes the literals and the match varint follows them. A run of exactly 7
  // still writes a varint, the byte 00.
  if (lit >= 7) put_varint(out, lit - 7);
  out.insert(out.end(), literals, literals + lit);
  if (match == 0) return;
  if (match - 4 >= 15) put_varint(out, match - 19);
  out.push_back(static_cast<uint8_t>(distance & 0xFF));
  out.push_back(static_cast<uint8_t>((distance >> 8) & 0xFF));
}

Bytes compress(const Bytes& input) {
  ULZ ulz;
  Bytes out(static_cast<size_t>(ULZ::bound(static_cast<int32_t>(input.size()))));
  int32_t n =
      ulz.compress(input.data(), static_cast<int32_t>(input.size()), out.data(), static_cast<int32_t>(out.size()));
  EXPECT_TRUE(n > 0 || input.empty());
  out.resize(static_cast<size_t>(n));
  return out;
}

// Decodes into a heap block of exactly the given size, so the sanitizer sees
// any write past it.
int32_t decompress(const Bytes& stream, size_t size, Bytes* out = nullptr) {
  Bytes local(size);
  Bytes& target = out != nullptr ? *out : local;
  target.assign(size, 0);
  uint8_t* data = size == 0 ? nullptr : target.data();
  // compress() returns a vector resized down from bound(), whose spare capacity could hide a read
  // past the stream's end. The copy does not inherit that capacity.
  Bytes in_copy(stream);
  const uint8_t* in = in_copy.empty() ? nullptr : in_copy.data();
  return ULZ::decompress(in, static_cast<int32_t>(in_copy.size()), data, static_cast<int32_t>(size));
}

std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Bytes in which no four-byte sequence repeats, so the encoder finds no
// match the test did not plan.
Bytes unique_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  std::set<uint32_t> seen;
  while (out.size() < n) {
    uint8_t b = static_cast<uint8_t>(rng());
    if (out.size() >= 3) {
      // gram holds the last three bytes and b as one 32-bit word. A b that would repeat an earlier
      // word is dropped and the next one drawn, so the result depends on n and seed alone.
      uint32_t gram = uint32_t{out[out.size() - 3]} << 16 | uint32_t{out[out.size() - 2]} << 8 | out[out.size() - 1];
      gram = gram << 8 | b;
      if (seen.count(gram)) continue;
      seen.insert(gram);
    }
    out.push_back(b);
  }
  return out;
}

TEST(UlzFormat, VarintExamples) {
  // Values where the length changes: 127 is the last to fit one byte, 128 the first of two, 16512
  // the first of three. 69980 is the match varint of the 70000-byte golden stream below.
  struct Case {
    uint64_t value;
    const char* bytes;
  } cases[] = {{127, "7F"}, {128, "80 00"}, {255, "FF 00"}, {256, "80 01"}, {16512, "80 80 00"}, {69980, "DC A1 03"}};
  for (const Case& c : cases) {
    Bytes b;
    put_varint(b, c.value);
    EXPECT_EQ(hex(b), c.bytes) << c.value;
  }
}

TEST(UlzFormat, GoldenStreams) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes expected;
  };
  std::vector<Case> cases;

  // 0x84 is 4 << 5 for the four literals plus 8 - 4 for the match. The match is longer than its
  // distance, so the decoder has to copy bytes it has just written.
  cases.push_back({"four literals, then an 8-byte match at distance 4",
                   bytes_of("abcdabcdabcd"),
                   {0x84, 0x61, 0x62, 0x63, 0x64, 0x04, 0x00}});
  cases.push_back({"one byte", bytes_of("x"), {0x20, 0x78}});
  // One literal and a match of 69999 at distance 1: the low bits are 15, and the varint is 69999 -
  // 19 = 69980, written DC A1 03.
  cases.push_back({"70000 equal bytes", Bytes(70000, 'x'), {0x2F, 0x78, 0xDC, 0xA1, 0x03, 0x01, 0x00}});

  {  // Seven literals need the literal varint, even when it is 0.
    Bytes in = bytes_of("abcdefgabcdefg");
    Bytes exp;
    put_token(exp, in.data(), 7, 7, 7);
    EXPECT_EQ(hex(exp), "E3 00 61 62 63 64 65 66 67 07 00");
    cases.push_back({"seven literals", in, exp});
  }
  {  // A distance past 65535 carries its bit 16 in the token.
    Bytes in = unique_bytes(70000, 1);
    in.insert(in.end(), in.begin(), in.begin() + 32);
    Bytes exp;
    put_token(exp, in.data(), 70000, 32, 70000);
    EXPECT_EQ(exp[0], 0xFF);
    cases.push_back({"distance above 65535", in, exp});
  }
  {  // 134 pending literals still take a 4-byte match.
    Bytes u = unique_bytes(134 + 40, 2);
    Bytes in(u.begin(), u.begin() + 134);
    in.insert(in.end(), u.begin(), u.begin() + 4);
    in.insert(in.end(), u.begin() + 134, u.end());
    Bytes exp;
    put_token(exp, in.data(), 134, 4, 134);
    put_token(exp, in.data() + 138, 40, 0, 0);
    cases.push_back({"4-byte match after 134 literals", in, exp});
  }
  {  // 135 pending literals refuse it: the stream is one literal run.
    // 135 - 7 = 128 is the first run whose varint needs two bytes. The expected stream is one run
    // of 135 + 4 + 40 = 179 literals.
    Bytes u = unique_bytes(135 + 40, 3);
    Bytes in(u.begin(), u.begin() + 135);
    in.insert(in.end(), u.begin(), u.begin() + 4);
    in.insert(in.end(), u.begin() + 135, u.end());
    Bytes exp;
    put_token(exp, in.data(), in.size(), 0, 0);
    cases.push_back({"4-byte match refused after 135 literals", in, exp});
  }
  {  // The lazy step: a 5-byte match one byte later beats the 4-byte one.
    // At position 11 "abcd" matches position 0 for 4 bytes; at 12 "bcdef" matches position 5 for 5
    // bytes. Position 11 therefore joins the literals, which makes 12 of them, and the distance is
    // 12 - 5 = 7.
    Bytes in = bytes_of("abcdZbcdefYabcdef");
    Bytes exp;
    put_token(exp, in.data(), 12, 5, 7);
    cases.push_back({"lazy step", in, exp});
  }
  {  // A long literal run whose varint needs two bytes, then a long match.
    // Both varints take two bytes: 300 - 7 = 293 and 200 - 19 = 181 are above 127.
    Bytes in = unique_bytes(300, 4);
    in.insert(in.end(), in.begin(), in.begin() + 200);
    Bytes exp;
    put_token(exp, in.data(), 300, 200, 300);
    cases.push_back({"two-byte varints", in, exp});
  }

  {
    // Forty copies of a word that shares the hash of "abcd" use up the 32
    // probes, so the later "abcd" + tail misses its twin at the start and
    // only "bcd" + tail is matched. Bytes of the three groups never mix.
    auto hash = [](const uint8_t* p) {
      uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      // Keeps the top 17 bits of the product. The case holds only while this matches the encoder's
      // hash; with another one, y would no longer share a chain with x.
      return (v * 0x9E3779B9u) >> 15;
    };
    const uint8_t x[4] = {'a', 'b', 'c', 'd'};
    uint8_t y[4] = {};
    bool found = false;
    for (uint32_t c = 0; c < (1u << 24) && !found; ++c) {
      for (int k = 0; k < 4; ++k) y[k] = static_cast<uint8_t>((c >> (6 * k)) & 0x3F);
      found = hash(y) == hash(x);
    }
    ASSERT_TRUE(found);
    Bytes tail = unique_bytes(400, 6);
    tail.erase(std::remove_if(tail.begin(), tail.end(), [](uint8_t b) { return b < 0x80; }), tail.end());
    tail.resize(20);
    Bytes in(x, x + 4);
    in.insert(in.end(), tail.begin(), tail.end());
    // Every k gets a different closing byte, so a match between two copies ends after the 4 bytes
    // of y.
    for (int k = 1; k <= 40; ++k) {
      in.insert(in.end(), y, y + 4);
      in.push_back(static_cast<uint8_t>(k < 30 ? 0x40 + k : 0x45 + k));
    }
    in.insert(in.end(), x, x + 4);
    in.insert(in.end(), tail.begin(), tail.end());
    ASSERT_EQ(in.size(), 248u);
    Bytes exp;
    put_token(exp, in.data(), 29, 4, 5);
    // Copy k starts at 24 + 5 * (k - 1), and the byte before it, the closing byte of copy k - 1,
    // is its one literal: index 33 for k = 3.
    for (int k = 3; k <= 40; ++k) put_token(exp, in.data() + 24 + 5 * (k - 1) - 1, 1, 4, 5);
    // Copy 40 ends at 223 with its closing byte; that and the 'a' at 224 are the literals. "bcd"
    // plus 20 tail bytes then match from 225 back to 1, a distance of 224.
    put_token(exp, in.data() + 223, 2, 23, 224);
    cases.push_back({"probes spent on colliding words", in, exp});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes got = compress(c.input);
    EXPECT_EQ(hex(got), hex(c.expected));
    Bytes back;
    EXPECT_EQ(decompress(c.expected, c.input.size(), &back), static_cast<int32_t>(c.input.size()));
    EXPECT_EQ(back, c.input);
  }
}

TEST(UlzRoundTrip, EmptyInputAndEmptyStream) {
  ULZ ulz;
  uint8_t out[8] = {0xAA};
  EXPECT_EQ(ulz.compress(out, 0, out, sizeof out), 0);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(ULZ::decompress(nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(ULZ::decompress(nullptr, 0, out, 1), -1);
}

TEST(UlzRoundTrip, VariedInputs) {
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, Bytes>> inputs;
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 17u, 255u, 4096u}) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    inputs.push_back({"random " + std::to_string(n), b});
  }
  inputs.push_back({"graph", test_data::graph_like(4096)});
  inputs.push_back({"matrix", test_data::matrix_like(400)});
  inputs.push_back({"text", test_data::text_like(300000)});
  inputs.push_back({"period 3", test_data::periodic(50000, 3)});
  inputs.push_back({"period 13", test_data::periodic(50000, 13)});
  {
    // Longer than the window, with repeats just inside and just outside it.
    Bytes b = unique_bytes(0x20000 + 500, 9);
    // Copied from 600 to 131572, a distance of 130972, within the limit of 0x1FFFF = 131071. The
    // next copy goes from 0 to 131872 and is out of reach.
    b.insert(b.end(), b.begin() + 600, b.begin() + 900);
    b.insert(b.end(), b.begin(), b.begin() + 300);
    inputs.push_back({"past the window", b});
  }
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    Bytes stream = compress(input);
    EXPECT_LE(static_cast<int64_t>(stream.size()), ULZ::bound(static_cast<int32_t>(input.size())));
    Bytes back;
    ASSERT_EQ(decompress(stream, input.size(), &back), static_cast<int32_t>(input.size()));
    EXPECT_EQ(back, input);
    EXPECT_EQ(decompress(stream, input.size() + 1), -1);
    EXPECT_EQ(decompress(stream, input.size() - 1), -1);
  }
}

// Walks a stream the way the format describes it and checks that every
// match stays inside the window and inside what is left of the input.
void check_tokens(const Bytes& s, size_t total) {
  size_t i = 0, produced = 0;
  auto varint = [&] {
    uint64_t v = 0;
    for (int k = 0;; ++k) {
      uint8_t b = s.at(i++);
      // Adds the byte with its flag bit, which undoes the 128 that put_varint takes off: DC A1 03
      // gives 220 + (161 << 7) + (3 << 14) = 69980.
      v += uint64_t{b} << (7 * k);
      if (b < 0x80) return v;
    }
  };
  while (i < s.size()) {
    uint8_t t = s[i++];
    size_t lit = t >> 5;
    if (lit == 7) lit = varint() + 7;
    i += lit;
    produced += lit;
    // Only the last token may lack a match, and it is recognised by the stream ending right after
    // its literals, not by any bit in the token.
    if (i == s.size()) break;
    size_t m = (t & 15) + 4;
    if (m == 19) m = varint() + 19;
    size_t d = (size_t{t} & 0x10) << 12 | s.at(i) | size_t{s.at(i + 1)} << 8;
    i += 2;
    // A failing assertion here leaves only this helper; the calling test runs on.
    ASSERT_GE(d, 1u);
    ASSERT_LE(d, 0x1FFFFu);
    ASSERT_LE(d, produced);
    ASSERT_LE(produced + m, total);
    produced += m;
  }
  EXPECT_EQ(produced, total);
}

TEST(UlzEncoder, MatchesStayInsideWindowAndInput) {
  Bytes big = test_data::periodic(0x60000, 0x1FFFF);  // repeats lie exactly at the window's edge
  check_tokens(compress(big), big.size());
  // A distance of 0x20000 has bit 17 set, which the token cannot hold: it would be written as
  // distance 0.
  Bytes past = test_data::periodic(0x50000, 0x20000);  // one byte too far: only shorter repeats count
  Bytes stream = compress(past);
  check_tokens(stream, past.size());
  Bytes back;
  ASSERT_EQ(decompress(stream, past.size(), &back), static_cast<int32_t>(past.size()));
  EXPECT_EQ(back, past);
}

TEST(UlzEncoder, TablesAreReleasedAndObjectReusable) {
  ULZ ulz;
  // 64 inline entries in each of the two tables; the same figure after a compression shows that
  // its working tables have been released.
  EXPECT_EQ(ulz.table_capacity(), 128u);
  Bytes in = test_data::text_like(20000);
  Bytes a(static_cast<size_t>(ULZ::bound(20000))), b(a.size());
  int32_t na = ulz.compress(in.data(), 20000, a.data(), static_cast<int32_t>(a.size()));
  EXPECT_EQ(ulz.table_capacity(), 128u);
  int32_t nb = ulz.compress(in.data(), 20000, b.data(), static_cast<int32_t>(b.size()));
  ASSERT_GT(na, 0);
  EXPECT_EQ(na, nb);
  EXPECT_EQ(0, std::memcmp(a.data(), b.data(), static_cast<size_t>(na)));
}

TEST(UlzEncoder, IncompressibleInputStaysWithinBound) {
  std::mt19937 rng(11);
  Bytes in(1 << 20);
  for (auto& v : in) v = static_cast<uint8_t>(rng());
  Bytes stream = compress(in);
  EXPECT_LE(static_cast<int64_t>(stream.size()), ULZ::bound(static_cast<int32_t>(in.size())));
}

TEST(UlzEncoder, RefusesCapacityItCannotMeet) {
  for (const Bytes& in : {test_data::text_like(5000), bytes_of("x"), bytes_of("abcdabcdabcd")}) {
    Bytes exact = compress(in);
    ASSERT_FALSE(exact.empty());
    ULZ ulz;
    for (size_t cap : {exact.size(), exact.size() - 1, size_t{1}}) {
      // Guard bytes behind the capacity must stay untouched.
      Bytes out(cap + 64, 0xCC);
      int32_t n = ulz.compress(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(cap));
      if (cap >= exact.size()) {
        EXPECT_EQ(n, static_cast<int32_t>(exact.size()));
        EXPECT_EQ(0, std::memcmp(out.data(), exact.data(), exact.size()));
      } else {
        EXPECT_EQ(n, 0) << cap;
      }
      for (size_t i = cap; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << "written past capacity at " << i;
    }
  }
}

TEST(UlzDecoder, RefusesMalformedStreams) {
  // v is the raw varint, so the token claims v + 7 literals, while the second argument says how
  // many really follow.
  auto lit_varint = [](uint64_t v, size_t literals) {
    Bytes s{0xE0};
    put_varint(s, v);
    s.insert(s.end(), literals, 'a');
    return s;
  };
  struct Case {
    const char* name;
    Bytes stream;
    size_t size;
  } cases[] = {
      {"first token carries a match", {0x00, 0x01, 0x00}, 4},
      {"distance zero", {0x20, 'a', 0x00, 0x00, 0x00}, 5},
      {"distance before the start", {0x20, 'a', 0x00, 0x02, 0x00}, 5},
      {"bit 16 of the distance before the start", {0x20, 'a', 0x10, 0x01, 0x00}, 5},
      {"missing distance", {0x20, 'a', 0x00}, 5},
      {"half a distance", {0x20, 'a', 0x00, 0x01}, 5},
      {"literals past the input", {0x60, 'a', 'b'}, 3},
      {"literals past the output", {0x60, 'a', 'b', 'c'}, 2},
      {"match past the output", {0x20, 'a', 0x01, 0x01, 0x00}, 5},
      {"trailing input after a full output", {0x20, 'a', 0x00, 0x01, 0x00, 0x20}, 5},
      {"output shorter than expected", {0x20, 'a'}, 2},
      {"literal varint cut at the end", {0xE0, 0x80}, 200},
      {"literal varint longer than five bytes", {0xE0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 300},
      {"literal varint beyond the output", lit_varint(1000, 10), 100},
      // 2^32 - 7 + 7 wraps to 0 in 32 bits.
      {"literal varint wrapping 32 bits", lit_varint(4294967289u, 4), 4},
      {"match varint cut at the end", {0x2F, 'a', 0xFF}, 100},
      {"match varint wrapping 32 bits",
       [] {
         // The one literal already fills the output of 1 byte, so a match length wrapped to 0
         // would end the stream in apparent success. Only noticing the overflow leads to -1.
         Bytes s{0x2F, 'a'};
         put_varint(s, 4294967277u);  // + 19 wraps to 0
         s.push_back(0x01);
         s.push_back(0x00);
         return s;
       }(),
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decompress(c.stream, c.size), -1) << c.name;
  }
}

TEST(UlzDecoder, TruncatedAndMutatedStreamsNeverEscapeTheOutput) {
  std::vector<Bytes> inputs = {test_data::text_like(3000), test_data::graph_like(16), test_data::periodic(2000, 5)};
  for (const Bytes& in : inputs) {
    Bytes stream = compress(in);
    // Every proper prefix is tried, the empty one included, and none may pass for a complete
    // stream.
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      ASSERT_EQ(decompress(part, in.size()), -1) << "cut at " << cut;
    }
    std::mt19937 rng(5);
    for (size_t i = 0; i < stream.size(); ++i) {
      for (int k = 0; k < 4; ++k) {
        Bytes bad = stream;
        // The first round flips the top bit, which changes a token's literal count or a varint's
        // continuation; the other three draw random bytes, which may repeat the old one.
        bad[i] = static_cast<uint8_t>(k == 0 ? bad[i] ^ 0x80 : rng());
        int32_t r = decompress(bad, in.size());
        // A damaged stream may still decode, for example when the changed byte is a literal, so
        // the full length is accepted as well as -1.
        ASSERT_TRUE(r == -1 || r == static_cast<int32_t>(in.size()));
      }
    }
  }
}

}  // namespace
}  // namespace tstd
