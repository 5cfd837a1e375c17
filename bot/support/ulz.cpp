// ULZ encoder (hash chains, one lazy step) and the bounds-checked decoder.
#include "support/ulz.h"

#include <bit>
#include <cstring>

namespace tstd {
namespace {

static_assert(std::endian::native == std::endian::little, "the stream's words are little-endian");

constexpr int32_t kWindow = 0x20000;
constexpr uint32_t kSlotMask = 0x1FFFF;
constexpr size_t kTableEntries = 0x20000;
constexpr int kProbes = 32;
constexpr int kMaxVarintBytes = 5;

uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint32_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
uint32_t hash4(uint32_t v) { return (v * 0x9E3779B9u) >> 15; }

size_t varint_size(uint32_t v) {
  size_t n = 1;
  while (v > 127) {
    v = (v - 128) >> 7;
    ++n;
  }
  return n;
}

uint8_t* put_varint(uint8_t* out, uint32_t v) {
  while (v > 127) {
    *out++ = static_cast<uint8_t>((v & 0x7F) | 0x80);
    v = (v - 128) >> 7;
  }
  *out++ = static_cast<uint8_t>(v);
  return out;
}

// The common prefix of a and b, from `start` up to `limit` bytes.
int32_t common_length(const uint8_t* a, const uint8_t* b, int32_t start, int32_t limit) {
  int32_t n = start;
  while (n + 8 <= limit) {
    uint64_t x = load64(a + n) ^ load64(b + n);
    if (x != 0) return n + std::countr_zero(x) / 8;
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// One token's bytes, counted before anything is written.
size_t token_size(uint32_t lit, uint32_t match) {
  size_t n = 1 + lit;
  if (lit >= 7) n += varint_size(lit - 7);
  if (match != 0) {
    n += 2;
    if (match - 4 >= 15) n += varint_size(match - 19);
  }
  return n;
}

uint8_t* put_literals(uint8_t* out, uint8_t token, const uint8_t* from, uint32_t lit) {
  if (lit < 7) {
    *out++ = static_cast<uint8_t>(token + lit * 32);
  } else {
    *out++ = static_cast<uint8_t>(token + 0xE0);
    out = put_varint(out, lit - 7);
  }
  std::memcpy(out, from, lit);
  return out + lit;
}

// Reads one length varint: at most five bytes, never past the input, and
// never more than `room` (what is left of the output).
bool get_varint(const uint8_t*& in, const uint8_t* end, uint64_t room, uint64_t& value) {
  uint64_t v = 0;
  for (int i = 0; i < kMaxVarintBytes; ++i) {
    if (in == end) return false;
    uint8_t b = *in++;
    v += uint64_t{b} << (7 * i);
    if (b < 0x80) {
      if (v > room) return false;
      value = v;
      return true;
    }
  }
  return false;
}

// Copies len bytes from d behind op; the copy may overlap what it produces.
// `end` is the output's end: nothing at or past it is written.
void copy_match(uint8_t* op, size_t d, size_t len, const uint8_t* end) {
  const uint8_t* src = op - d;
  size_t room = static_cast<size_t>(end - op);
  if (d >= 16 && room >= len + 16) {
    for (size_t i = 0; i < len; i += 16) std::memcpy(op + i, src + i, 16);
    return;
  }
  if (d == 1) {
    std::memset(op, *src, len);
    return;
  }
  if (d >= len) {
    std::memcpy(op, src, len);
    return;
  }
  // A repeating pattern of d bytes: each copy doubles the stretch that
  // holds it, and every stretch starts d bytes behind op.
  size_t done = 0;
  while (done < len) {
    size_t n = done + d < len - done ? done + d : len - done;
    std::memcpy(op + done, src, n);
    done += n;
  }
}

// copy_match for when at least len + 16 bytes of room follow op.
void wild_match(uint8_t* op, size_t d, size_t len) {
  const uint8_t* src = op - d;
  if (d >= 16) {
    // Most matches are short: two words without a loop.
    std::memcpy(op, src, 16);
    std::memcpy(op + 16, src + 16, 16);
    for (size_t i = 32; i < len; i += 16) std::memcpy(op + i, src + i, 16);
  } else if (d >= 8) {
    for (size_t i = 0; i < len; i += 8) std::memcpy(op + i, src + i, 8);
  } else {
    // Eight bytes one by one, then whole words from a whole number of
    // periods back (8 to 14 bytes).
    for (size_t i = 0; i < 8; ++i) op[i] = src[i];
    const size_t back = d * ((8 + d - 1) / d);
    for (size_t i = 8; i < len; i += 8) std::memcpy(op + i, op + i - back, 8);
  }
}

// Decodes tokens while far from both ends, where a token with one-byte
// varints (at most 134 literals and 146 match bytes) cannot break any bound,
// so its copies may move whole words and run a little past what they
// produce. Stops before the first token it does not take; false for a
// distance outside the output.
bool decode_far(const uint8_t*& ip_io, const uint8_t* ie, uint8_t*& op_io, const uint8_t* oe, const uint8_t* output) {
  if (ie - ip_io < 160 || oe - op_io < 320) return true;
  const uint8_t* ip = ip_io;
  uint8_t* op = op_io;
  const uint8_t* const ip_last = ie - 160;
  const uint8_t* const op_last = oe - 320;
  bool ok = true;
  while (ip <= ip_last && op <= op_last) {
    const uint32_t token = *ip;
    const uint8_t* p = ip + 1;
    size_t lit = token >> 5;
    size_t len = (token & 15) + 4;
    if (lit == 7) {
      if (*p >= 0x80) break;
      lit += *p++;
    }
    const uint8_t* literals = p;
    p += lit;
    // Long matches are too common to branch on well.
    const size_t long_match = len == 19;
    const size_t extra = *p & (0 - long_match);
    if (extra >= 0x80) break;
    len += extra;
    p += long_match;
    const size_t d = (static_cast<size_t>(token & 0x10) << 12) | load16(p);
    uint8_t* const match = op + lit;
    // One compare for both: a distance of 0 wraps around.
    if (d - 1 >= static_cast<size_t>(match - output)) {
      ok = false;
      break;
    }
    std::memcpy(op, literals, 16);
    for (size_t i = 16; i < lit; i += 16) std::memcpy(op + i, literals + i, 16);
    wild_match(match, d, len);
    op = match + len;
    ip = p + 2;
  }
  ip_io = ip;
  op_io = op;
  return ok;
}

}  // namespace

int32_t ULZ::compress(const uint8_t* input, int32_t length, uint8_t* output, int32_t capacity) {
  if (length <= 0 || input == nullptr || output == nullptr || capacity <= 0) return 0;
  if (head_.length() != kTableEntries) {
    if (!head_.resize(kTableEntries) || !chain_.resize(kTableEntries)) fatal_error("Array: reserve failed");
  }
  std::memset(head_.data(), 0xFF, kTableEntries * sizeof(int32_t));
  std::memset(chain_.data(), 0xFF, kTableEntries * sizeof(int32_t));
  int32_t* head = head_.data();
  int32_t* chain = chain_.data();

  const uint8_t* in = input;
  const int32_t n = length;
  uint8_t* out = output;
  const uint8_t* out_end = output + capacity;
  bool fits = true;

  auto insert = [&](int32_t q) {
    uint32_t h = hash4(load32(in + q));
    chain[static_cast<uint32_t>(q) & kSlotMask] = head[h];
    head[h] = q;
  };
  // The longest match at p of at most `limit` bytes, newest candidate first;
  // the first of equally long matches (the nearest) wins.
  auto find = [&](int32_t p, int32_t limit, int32_t& distance) {
    uint32_t v = load32(in + p);
    int32_t lowest = p - kWindow >= 0 ? p - kWindow : -1;
    int32_t s = head[hash4(v)];
    int32_t best = 0;
    for (int probes = 0; s > lowest;) {
      if (in[s + best] == in[p + best] && load32(in + s) == v) {
        int32_t len = common_length(in + s, in + p, 4, limit);
        if (len > best) {
          best = len;
          distance = p - s;
          if (best == limit) break;
        }
      }
      if (++probes == kProbes) break;
      s = chain[static_cast<uint32_t>(s) & kSlotMask];
    }
    return best;
  };

  int32_t p = 0;
  int32_t anchor = 0;
  while (p < n && fits) {
    int32_t left = n - p;
    if (left < 4) {
      ++p;
      continue;
    }
    int32_t distance = 0;
    int32_t best = find(p, left, distance);
    int32_t lit = p - anchor;
    bool take = best >= 4 && !(best == 4 && lit > 134);
    if (take && best < left && lit != 6) {
      int32_t q = p + 1;
      int32_t ignored = 0;
      if (q + best + 1 <= n && q <= n - 4 && find(q, best + 1, ignored) == best + 1) take = false;
    }
    if (!take) {
      insert(p);
      ++p;
      continue;
    }
    uint32_t m = static_cast<uint32_t>(best);
    if (token_size(static_cast<uint32_t>(lit), m) > static_cast<size_t>(out_end - out)) {
      fits = false;
      break;
    }
    uint8_t token = static_cast<uint8_t>(((distance >> 12) & 0x10) + (m - 4 < 15 ? m - 4 : 15));
    out = put_literals(out, token, in + anchor, static_cast<uint32_t>(lit));
    if (m - 4 >= 15) out = put_varint(out, m - 19);
    *out++ = static_cast<uint8_t>(distance & 0xFF);
    *out++ = static_cast<uint8_t>((distance >> 8) & 0xFF);
    int32_t stop = p + best;
    int32_t last_insert = n - 4;
    for (; p < stop; ++p)
      if (p <= last_insert) insert(p);
    anchor = p;
  }
  if (fits && anchor < n) {
    uint32_t lit = static_cast<uint32_t>(n - anchor);
    if (token_size(lit, 0) > static_cast<size_t>(out_end - out)) fits = false;
    else out = put_literals(out, 0, in + anchor, lit);
  }
  // The tables go back to their inline room, so memory is held only while
  // a compression runs.
  head_ = SmallArray<int32_t, 64>();
  chain_ = SmallArray<int32_t, 64>();
  return fits ? static_cast<int32_t>(out - output) : 0;
}

int32_t ULZ::decompress(const uint8_t* input, int32_t length, uint8_t* output, int32_t output_length) {
  if (length < 0 || output_length < 0) return -1;
  if ((length > 0 && input == nullptr) || (output_length > 0 && output == nullptr)) return -1;
  const uint8_t* ip = input;
  const uint8_t* const ie = input + length;
  uint8_t* op = output;
  uint8_t* const oe = output + output_length;

  while (ip < ie) {
    if (!decode_far(ip, ie, op, oe, output)) return -1;
    if (ip == ie) break;
    const uint32_t token = *ip++;
    if (token >= 32) {
      size_t lit = token >> 5;
      if (lit == 7) {
        uint64_t v;
        if (!get_varint(ip, ie, static_cast<uint64_t>(oe - op), v)) return -1;
        lit = static_cast<size_t>(v) + 7;
      }
      size_t in_left = static_cast<size_t>(ie - ip);
      size_t out_left = static_cast<size_t>(oe - op);
      if (lit > out_left || lit > in_left) return -1;
      if (lit <= 16 && in_left >= 16 && out_left >= 16) std::memcpy(op, ip, 16);
      else std::memcpy(op, ip, lit);
      ip += lit;
      op += lit;
      if (ip == ie) break;
    }
    size_t len = (token & 15) + 4;
    if (len == 19) {
      uint64_t v;
      if (!get_varint(ip, ie, static_cast<uint64_t>(oe - op), v)) return -1;
      len = static_cast<size_t>(v) + 19;
    }
    if (ie - ip < 2 || len > static_cast<size_t>(oe - op)) return -1;
    size_t d = (static_cast<size_t>(token & 0x10) << 12) | ip[0] | (static_cast<size_t>(ip[1]) << 8);
    ip += 2;
    if (d == 0 || d > static_cast<size_t>(op - output)) return -1;
    copy_match(op, d, len, oe);
    op += len;
  }
  return ip == ie && op == oe ? output_length : -1;
}

}  // namespace tstd
