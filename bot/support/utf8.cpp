// UTF-8 case conversion from two small sorted tables, in place, never growing the text.
#include "support/utf8.h"

#include <algorithm>
#include <array>

namespace tstd {
namespace {

// Every code point from first to last maps to itself plus delta; in an
// alternating range only those at an even distance from first do.
struct CaseRange {
  // first and last are both inclusive. An alternating range with delta -1 starts on a small
  // letter: from 0x0101, 0x0103 maps to 0x0102, while 0x0102 is at an odd distance and stays.
  int32_t first;
  int32_t last;
  int32_t delta;
  bool alternating;
};

struct CasePair {
  int32_t from;
  int32_t to;
};

// Rows must ascend by first without overlapping, since range_maps bisects them.
// sorted_without_overlap checks this, and the same for the reversed table, at compile time.
constexpr CaseRange kUpperRanges[] = {
    {0x0061, 0x007A, -32, false},  {0x00E0, 0x00F6, -32, false},  {0x00F8, 0x00FE, -32, false},
    {0x0101, 0x012F, -1, true},    {0x0133, 0x0137, -1, true},    {0x013A, 0x0148, -1, true},
    {0x014B, 0x0177, -1, true},    {0x017A, 0x017E, -1, true},    {0x0183, 0x0185, -1, true},
    {0x01A1, 0x01A5, -1, true},    {0x01B4, 0x01B6, -1, true},    {0x01CE, 0x01DC, -1, true},
    {0x01DF, 0x01EF, -1, true},    {0x01F9, 0x021F, -1, true},    {0x0223, 0x0233, -1, true},
    {0x0256, 0x0257, -205, false}, {0x028A, 0x028B, -217, false}, {0x03AD, 0x03AF, -37, false},
    {0x03B1, 0x03B8, -32, false},  {0x03BA, 0x03BB, -32, false},  {0x03BD, 0x03C1, -32, false},
    {0x03C3, 0x03CB, -32, false},  {0x03CD, 0x03CE, -63, false},  {0x03D9, 0x03EF, -1, true},
    {0x0430, 0x044F, -32, false},  {0x0450, 0x045F, -80, false},  {0x0461, 0x0481, -1, true},
    {0x048B, 0x04BF, -1, true},    {0x04C2, 0x04CE, -1, true},    {0x04D1, 0x04F5, -1, true},
    {0x0501, 0x050F, -1, true},    {0x0561, 0x0586, -48, false},  {0x1E01, 0x1E95, -1, true},
    {0x1EA1, 0x1EF9, -1, true},    {0x1F00, 0x1F07, 8, false},    {0x1F10, 0x1F15, 8, false},
    {0x1F20, 0x1F27, 8, false},    {0x1F30, 0x1F37, 8, false},    {0x1F40, 0x1F45, 8, false},
    {0x1F51, 0x1F57, 8, true},     {0x1F60, 0x1F67, 8, false},    {0x1F70, 0x1F71, 74, false},
    {0x1F72, 0x1F75, 86, false},   {0x1F76, 0x1F77, 100, false},  {0x1F78, 0x1F79, 128, false},
    {0x1F7A, 0x1F7B, 112, false},  {0x1F7C, 0x1F7D, 126, false},  {0x1F80, 0x1F87, 8, false},
    {0x1F90, 0x1F97, 8, false},    {0x1FA0, 0x1FA7, 8, false},    {0x1FB0, 0x1FB1, 8, false},
    {0x1FD0, 0x1FD1, 8, false},    {0x1FE0, 0x1FE1, 8, false},    {0x2170, 0x217F, -16, false},
    {0x24D0, 0x24E9, -26, false},  {0xFF41, 0xFF5A, -32, false},
};
static_assert(std::size(kUpperRanges) == 56);

// Single letters outside the ranges and their capitals.
constexpr CasePair kUpperSingles[] = {
    {0x00FF, 0x0178}, {0x0131, 0x0049}, {0x0188, 0x0187}, {0x018C, 0x018B}, {0x0192, 0x0191}, {0x0195, 0x01F6},
    {0x0199, 0x0198}, {0x019E, 0x0220}, {0x01A8, 0x01A7}, {0x01AD, 0x01AC}, {0x01B0, 0x01AF}, {0x01B9, 0x01B8},
    {0x01BD, 0x01BC}, {0x01BF, 0x01F7}, {0x01C6, 0x01C4}, {0x01C9, 0x01C7}, {0x01CC, 0x01CA}, {0x01DD, 0x018E},
    {0x01F3, 0x01F1}, {0x01F5, 0x01F4}, {0x0253, 0x0181}, {0x0254, 0x0186}, {0x0259, 0x018F}, {0x025B, 0x0190},
    {0x0260, 0x0193}, {0x0263, 0x0194}, {0x0268, 0x0197}, {0x0269, 0x0196}, {0x026F, 0x019C}, {0x0272, 0x019D},
    {0x0275, 0x019F}, {0x0280, 0x01A6}, {0x0283, 0x01A9}, {0x0288, 0x01AE}, {0x0292, 0x01B7}, {0x03AC, 0x0386},
    {0x03B9, 0x0399}, {0x03BC, 0x039C}, {0x03CC, 0x038C}, {0x03F2, 0x03F9}, {0x03F8, 0x03F7}, {0x03FB, 0x03FA},
    {0x04F9, 0x04F8}, {0x1FB3, 0x1FBC}, {0x1FC3, 0x1FCC}, {0x1FE5, 0x1FEC}, {0x1FF3, 0x1FFC},
};
// Rows must also ascend by from, since pair_maps bisects them; sorted_without_overlap covers the
// ranges alone.
static_assert(std::size(kUpperSingles) == 47);

template <size_t N>
constexpr bool range_maps(const CaseRange (&table)[N], int32_t cp, int32_t& out) {
  // The last range that starts at or before cp.
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (table[mid].first <= cp) lo = mid + 1;
    else hi = mid;
  }
  // lo is now the number of ranges starting at or before cp, so 0 means cp lies before the first.
  // Otherwise only range lo - 1 can hold cp, as ranges do not overlap; out is left alone on a
  // miss.
  if (lo == 0) return false;
  const CaseRange& r = table[lo - 1];
  if (cp > r.last || (r.alternating && ((cp - r.first) & 1) != 0)) return false;
  out = cp + r.delta;
  return true;
}

template <size_t N>
constexpr bool pair_maps(const CasePair (&table)[N], int32_t cp, int32_t& out) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (table[mid].from < cp) lo = mid + 1;
    else hi = mid;
  }
  if (lo == N || table[lo].from != cp) return false;
  out = table[lo].to;
  return true;
}

// The lower-case tables are the upper-case ones turned round.
struct LowerTables {
  CaseRange ranges[std::size(kUpperRanges)];
  CasePair singles[std::size(kUpperSingles)];
  // Counts the pairs kept while the table is built; lookups bisect the whole array.
  size_t single_count;
};

constexpr LowerTables make_lower_tables() {
  LowerTables t{};
  for (size_t i = 0; i < std::size(kUpperRanges); ++i) {
    const CaseRange& u = kUpperRanges[i];
    // Both ends move by delta, which keeps the parity test valid: {0x0061, 0x007A, -32} becomes
    // {0x0041, 0x005A, 32}.
    t.ranges[i] = {u.first + u.delta, u.last + u.delta, -u.delta, u.alternating};
  }
  // The capitals do not come in the order of their small letters: 0x0256 to 0x0257 become 0x0189
  // to 0x018A, ahead of many earlier rows. The sort has to precede the next loop, which bisects
  // the ranges.
  std::sort(std::begin(t.ranges), std::end(t.ranges),
            [](const CaseRange& a, const CaseRange& b) { return a.first < b.first; });
  // A capital that a range already turns back (I from both i and dotless i)
  // keeps the range's small letter.
  for (const CasePair& p : kUpperSingles) {
    int32_t ignored = 0;
    // 0x0131 pairs with 0x0049, which the range 0x0041 to 0x005A already covers, so it is dropped;
    // 0x00FF pairs with 0x0178, which no range covers, and becomes {0x0178, 0x00FF}.
    if (!range_maps(t.ranges, p.to, ignored)) t.singles[t.single_count++] = {p.to, p.from};
  }
  std::sort(t.singles, t.singles + t.single_count,
            [](const CasePair& a, const CasePair& b) { return a.from < b.from; });
  // Unused slots sort last so the bisection over all of them stays correct.
  for (size_t i = t.single_count; i < std::size(t.singles); ++i) t.singles[i] = {INT32_MAX, INT32_MAX};
  return t;
}

constexpr LowerTables kLower = make_lower_tables();

constexpr bool sorted_without_overlap() {
  for (size_t i = 1; i < std::size(kLower.ranges); ++i)
    if (kLower.ranges[i].first <= kLower.ranges[i - 1].last) return false;
  for (size_t i = 1; i < std::size(kUpperRanges); ++i)
    if (kUpperRanges[i].first <= kUpperRanges[i - 1].last) return false;
  return true;
}
static_assert(sorted_without_overlap());

}  // namespace

Utf8::Utf8() {
  // The encoding as first published: sequences of one to six bytes.
  static constexpr ByteClass kClasses[] = {
      {0x80, 0x00, 0, 0x7F, 0},
      {0xE0, 0xC0, 6, 0x7FF, 0x80},
      {0xF0, 0xE0, 12, 0xFFFF, 0x800},
      {0xF8, 0xF0, 18, 0x1FFFFF, 0x10000},
      {0xFC, 0xF8, 24, 0x3FFFFFF, 0x200000},
      {0xFE, 0xFC, 30, 0x7FFFFFFF, 0x4000000},
  };
  // Order matters: convert_in_place takes the first class whose largest value is high enough, so
  // shorter forms must come first. Bytes 0x80 to 0xBF, 0xFE and 0xFF match no class.
  for (const ByteClass& c : kClasses) classes_.push(c);
}

const Utf8& Utf8::instance() {
  // A function-local static is built once, at the first call, whichever file's initialiser makes
  // it.
  static const Utf8 one;
  return one;
}

namespace {

// Filled while the library loads, before any thread can ask.
[[maybe_unused]] const Utf8& load_time_utf8 = Utf8::instance();

}  // namespace

int32_t Utf8::upper_of(int32_t cp) {
  int32_t out = cp;
  if (range_maps(kUpperRanges, cp, out)) return out;
  if (pair_maps(kUpperSingles, cp, out)) return out;
  return cp;
}

int32_t Utf8::lower_of(int32_t cp) {
  int32_t out = cp;
  if (range_maps(kLower.ranges, cp, out)) return out;
  // INT32_MAX, which a six-byte sequence can reach, finds a filler slot and maps to itself.
  if (pair_maps(kLower.singles, cp, out)) return out;
  return cp;
}

// Decodes at read and writes the mapped character at write, with write never ahead of read, so one
// buffer serves both. U+00E9 to upper case: C3 A9 gives 0xE9, map returns 0xC9, and C3 89 is
// written.
template <class Map>
void Utf8::convert_in_place(String& text, Map map) const {
  char* s = text.data();
  size_t n = text.length();
  size_t read = 0, write = 0;
  while (read < n) {
    auto lead = static_cast<unsigned char>(s[read]);
    const ByteClass* cls = nullptr;
    size_t length = 0;
    for (size_t i = 0; i < classes_.length(); ++i) {
      if ((lead & classes_[i].mask) == classes_[i].value) {
        cls = &classes_[i];
        // shift holds 6 for each continuation byte, so 12 means three bytes in all.
        length = static_cast<size_t>(cls->shift / 6) + 1;
        break;
      }
    }
    bool valid = cls != nullptr;
    uint32_t cp = 0;
    if (valid) {
      cp = lead & ~static_cast<uint32_t>(cls->mask) & 0xFFu;
      for (size_t k = 1; k < length && valid; ++k) {
        // A sequence cut off by the end of the text or by a byte other than 10xxxxxx is invalid.
        if (read + k >= n || (static_cast<unsigned char>(s[read + k]) & 0xC0u) != 0x80u) valid = false;
        else cp = (cp << 6) | (static_cast<unsigned char>(s[read + k]) & 0x3Fu);
      }
      if (valid && cp < static_cast<uint32_t>(cls->smallest)) valid = false;  // over-long form
    }
    if (!valid) {
      // Only the lead byte is copied; the next round starts at the byte after it, so a valid
      // character right behind a broken one is still converted.
      s[write++] = s[read++];
      continue;
    }

    auto mapped = static_cast<uint32_t>(map(static_cast<int32_t>(cp)));
    const ByteClass* out = nullptr;
    // Picks the shortest form that holds the mapped value, which may be shorter than the one read:
    // dotless i, 0x0131, takes two bytes and its capital 0x49 one.
    for (size_t i = 0; i < classes_.length(); ++i) {
      if (static_cast<uint32_t>(classes_[i].largest) >= mapped) {
        out = &classes_[i];
        break;
      }
    }
    size_t written = length;
    if (out == nullptr || static_cast<size_t>(out->shift / 6) + 1 > length) {
      // Would overtake the reading position; the tables never ask for it.
      std::memmove(s + write, s + read, length);
    } else {
      int32_t shift = out->shift;
      written = static_cast<size_t>(shift / 6) + 1;
      s[write] = static_cast<char>((mapped >> shift) | static_cast<uint32_t>(out->value));
      for (size_t k = 1; k < written; ++k) {
        shift -= 6;
        s[write + k] = static_cast<char>(0x80u | ((mapped >> shift) & 0x3Fu));
      }
    }
    write += written;
    read += length;
  }
  // The text has become shorter, so the stale bytes from write onwards are cut off.
  if (write < n) text.set_length(write);
}

String& Utf8::to_upper(StringRef text, String& out) {
  out.assign(text);
  instance().convert_in_place(out, upper_of);
  return out;
}

String Utf8::lowercase(StringRef text) {
  String out(text);
  instance().convert_in_place(out, lower_of);
  return out;
}

}  // namespace tstd
