// Text cleaning: character classes by Unicode category (ICU) over a decoder
// that turns each bad byte into one U+FFFD.
#include "internal/utils/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "internal/utils/utf8.h"

namespace utils {
namespace {

constexpr char32_t kZWNJ = 0x200C;
constexpr char32_t kZWJ = 0x200D;
// U+2026 in UTF-8: three bytes, but one character towards the limit.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool isMark(char32_t r) {
  // No combining marks exist below U+0300, so the category lookup can be skipped.
  if (r < 0x300) return false;
  const int8_t t = u_charType(static_cast<UChar32>(r));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK;
}

bool isJoiner(char32_t r) { return r == kZWNJ || r == kZWJ; }

// How CleanText treats one character.
enum class Kind { LineBreak, Space, Invisible, Mark, Joiner, Base };

// Declared ahead because classify needs it; the definition stands further down, next to dropRune.
bool dropByCategory(char32_t r, int8_t category);

// One category lookup per character; ASCII needs none.
Kind classify(char32_t r) {
  if (r < 0x80) {
    // Tab, newline, the other ASCII controls and DEL all count as line breaks, so they part words
    // instead of gluing them together.
    if (r < 0x20 || r == 0x7F) return Kind::LineBreak;
    return r == 0x20 ? Kind::Space : Kind::Base;
  }
  if (r <= 0x9F || r == 0x2028 || r == 0x2029) return Kind::LineBreak;
  const int8_t t = u_charType(static_cast<UChar32>(r));
  if (t == U_SPACE_SEPARATOR) return Kind::Space;
  // Has to come before the mark test: U+034F, for one, is a non-spacing mark by category and would
  // otherwise be kept.
  if (dropByCategory(r, t)) return Kind::Invisible;
  if (t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK) return Kind::Mark;
  if (isJoiner(r)) return Kind::Joiner;
  return Kind::Base;
}

// The length of s[0, n) without trailing U+0020, U+200C and U+200D.
size_t trimTrailingGlue(const char* s, size_t n) {
  // Comparing raw bytes from the end is sound because 0xE2 is only ever a lead byte in UTF-8. For
  // "a", U+200D, space, n goes 5, 4, 1; text made of glue alone gives 0.
  for (;;) {
    if (n >= 1 && s[n - 1] == ' ') {
      n -= 1;
    } else if (n >= 3 && s[n - 3] == '\xE2' && s[n - 2] == '\x80' && (s[n - 1] == '\x8C' || s[n - 1] == '\x8D')) {
      n -= 3;
    } else {
      return n;
    }
  }
}

// Writes the UTF-8 form of cp at p; the bytes written.
inline size_t encodeRune(char* p, char32_t cp) {
  // The caller provides room for up to 4 bytes, and cp is not checked. U+2026 takes the three-byte
  // branch: 0xE0 | 2, 0x80 | 0, 0x80 | 0x26, which is E2 80 A6.
  if (cp < 0x80) {
    p[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    p[0] = static_cast<char>(0xC0 | (cp >> 6));
    p[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    p[0] = static_cast<char>(0xE0 | (cp >> 12));
    p[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    p[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  p[0] = static_cast<char>(0xF0 | (cp >> 18));
  p[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  p[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  p[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The slow path of CleanText, written into out (replaced). The text is built
// in a stack buffer that holds the longest possible result (256 characters
// of 4 bytes), so out is allocated once, at its final size.
void cleanInto(std::string_view in, std::string& out) {
  char buf[kCleanTextLimit * 4];
  size_t len = 0;         // bytes in buf
  size_t written = 0;     // characters in buf
  size_t lenAt255 = 0;    // bytes of the first 255 characters, for the cut
  int pendingSpaces = 0;  // saturates at 2, all that is ever emitted
  bool pendingBreak = false;
  // True while a base character has been seen with no space or break since; marks and joiners are
  // kept only then.
  bool afterBase = false;
  int marks = 0;
  bool truncated = false;

  auto emit = [&](char32_t r) {
    // Only an attempt to write one character too many sets truncated, so a text of exactly the
    // limit keeps its last character and gets no ellipsis. The check also keeps buf from
    // overrunning.
    if (written >= kCleanTextLimit) {
      truncated = true;
      return false;
    }
    len += encodeRune(buf + len, r);
    // Remembers where the text must end so that it fits the limit together with the ellipsis.
    if (++written == kCleanTextLimit - 1) lenAt255 = len;
    return true;
  };

  for (size_t i = 0; i < in.size() && !truncated;) {
    const Rune rune = DecodeRune(in, i);
    i += static_cast<size_t>(rune.size);
    const char32_t r = rune.cp;
    switch (classify(r)) {
      case Kind::LineBreak:
        // Only noted here: whether a gap is written depends on a base character following it.
        pendingBreak = true;
        afterBase = false;
        continue;
      case Kind::Space:
        pendingSpaces = std::min(pendingSpaces + 1, 2);
        afterBase = false;
        continue;
      // Leaves all state alone, so a mark after an invisible character still attaches to the base
      // before it.
      case Kind::Invisible: continue;
      case Kind::Mark:
        // At most four marks stay on one base; a fifth is dropped without ending the text.
        if (afterBase && pendingSpaces == 0 && !pendingBreak && marks < 4 && emit(r)) ++marks;
        continue;
      case Kind::Joiner:
        if (afterBase && pendingSpaces == 0 && !pendingBreak) emit(r);
        continue;
      case Kind::Base:
        // Gaps are written here only, just before a base, so leading ones vanish through written >
        // 0 and trailing ones are never written.
        if ((pendingSpaces > 0 || pendingBreak) && written > 0) {
          // Spaces win over breaks: "a\n\nb" gets one space, "a \n b" gets two, and "a\n b" gets
          // one.
          const int n = pendingSpaces > 0 ? pendingSpaces : 1;
          for (int k = 0; k < n; ++k) emit(' ');
        }
        pendingSpaces = 0;
        pendingBreak = false;
        afterBase = true;
        marks = 0;
        emit(r);
    }
  }

  // Pending spaces never reach buf at the end, but a joiner kept after the last base can.
  len = trimTrailingGlue(buf, len);
  if (!truncated) {
    out.assign(buf, len);
    return;
  }
  // Trimmed again at the shorter cut, which may fall just after a space or joiner; otherwise the
  // ellipsis would follow a gap.
  len = trimTrailingGlue(buf, lenAt255);
  out.reserve(len + kEllipsis.size());
  out.assign(buf, len);
  out.append(kEllipsis);
}

}  // namespace

bool ValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    // The size tells a bad byte from a real U+FFFD in the text, which takes three bytes and is
    // valid.
    if (r.cp == kReplacementChar && r.size == 1) return false;
    i += r.size;
  }
  return true;
}

std::string ToValidUTF8(std::string_view s) {
  std::string out;
  // Only a first guess: each bad byte grows from one byte to three.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    if (r.cp == kReplacementChar && r.size == 1) {
      AppendRune(out, kReplacementChar);
    } else {
      out.append(s.substr(i, static_cast<size_t>(r.size)));
    }
    i += static_cast<size_t>(r.size);
  }
  return out;
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  // A bad byte counts as one character, just as the other functions here step over it.
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).size) ++n;
  return n;
}

// True only for text that cleanInto would return unchanged: printable ASCII within the limit, no
// space at either end and no three spaces in a row. Since each byte is one character here, the
// byte count can stand for the character count.
bool isCleanASCII(std::string_view text) {
  const size_t n = text.size();
  if (n == 0) return true;
  const char* p = text.data();
  if (n > kCleanTextLimit || p[0] == ' ' || p[n - 1] == ' ') return false;
#if defined(__SSE2__)
  // 16 bytes at a time: any byte outside 0x20..0x7E, then three spaces in a
  // row, tracked across chunks through the last two bytes' space bits.
  const __m128i low = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), space = _mm_set1_epi8(' ');
  uint32_t carried = 0;
  for (size_t i = 0; i < n; i += 16) {
    __m128i v;
    if (n - i >= 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    } else {
      alignas(16) char tail[16];
      // The filler is neither a space nor a control character, so it cannot cause a rejection, and
      // the copy avoids reading past the end of the text.
      std::memset(tail, 'a', sizeof tail);
      std::memcpy(tail, p + i, n - i);
      v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    }
    // Signed compare: bytes from 0x80 on count as below 0x20.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, del)))) return false;
    const auto spaces = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
    // Bits 0 and 1 stand for the last two bytes of the previous chunk. With spaces at bytes 14 and
    // 15 and then at byte 0 of the next chunk, carried is 3, run is 1 << 2 | 3 = 7, and the test
    // below yields 1.
    const uint32_t run = spaces << 2 | carried;
    if (run & (run >> 1) & (run >> 2)) return false;
    carried = (spaces >> 14) & 3;
  }
  return true;
#else
  unsigned run = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    // One unsigned comparison covers both ends: 0x1F wraps to a huge value, 0x7E gives 0x5E and
    // passes, 0x7F gives 0x5F and fails.
    if (c - 0x20u > 0x5Eu) return false;
    run = c == ' ' ? run + 1 : 0;
    if (run >= 3) return false;
  }
  return true;
#endif
}

bool dropRune(char32_t r) { return dropByCategory(r, u_charType(static_cast<UChar32>(r))); }

namespace {

bool dropByCategory(char32_t r, int8_t t) {
  if (r == kReplacementChar) return true;
  // Must precede the category test, since both joiners are format characters and would be dropped
  // by it.
  if (isJoiner(r)) return false;
  if (r >= 0xD800 && r <= 0xDFFF) return true;
  if (t == U_FORMAT_CHAR || t == U_PRIVATE_USE_CHAR) return true;
  // Noncharacters: the last two code points of every plane, as in 0x1FFFF & 0xFFFE = 0xFFFE, and
  // the block from U+FDD0.
  if ((r & 0xFFFE) == 0xFFFE || (r >= 0xFDD0 && r <= 0xFDEF)) return true;
  // Code points listed singly because the category alone need not give them away: U+3164 is a
  // letter and U+2800 a symbol, yet both show as blank.
  switch (r) {
    case 0x034F:
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x180B:
    case 0x180C:
    case 0x180D:
    case 0x180E:
    case 0x180F:
    case 0x2800:
    case 0x3164:
    case 0xFFA0: return true;
    default: return false;
  }
}

}  // namespace

std::string CleanText(std::string_view text) {
  if (isCleanASCII(text)) return std::string(text);
  std::string out;
  cleanInto(text, out);
  return out;
}

bool CleanTextInPlace(std::string& text) {
  if (isCleanASCII(text)) return false;
  std::string out;
  cleanInto(text, out);
  // The slow path also takes text that is already clean, such as accented words, so only a
  // comparison tells whether anything changed.
  const bool changed = out != text;
  text.swap(out);
  return changed;
}

// The result points into text or into scratch, so both must outlive it, and scratch must not be
// changed while the view is in use.
std::string_view CleanTextView(std::string_view text, std::string& scratch) {
  if (isCleanASCII(text)) return text;
  cleanInto(text, scratch);
  return scratch;
}

std::string TruncateText(std::string_view text, int n) {
  if (n <= 0) return {};
  // Byte offsets of the first n + 1 characters, and their code points.
  struct Pos {
    size_t off;
    char32_t cp;
  };
  std::vector<Pos> chars;
  size_t i = 0;
  // Reads one character beyond n: its presence proves the text too long, and the loop below needs
  // it as the character after the cut.
  while (i < text.size() && chars.size() <= static_cast<size_t>(n)) {
    const Rune r = DecodeRune(text, i);
    chars.push_back({i, r.cp});
    i += r.size;
  }
  if (chars.size() <= static_cast<size_t>(n)) return std::string(text);

  size_t cut = static_cast<size_t>(n);
  // Moves the cut back until it neither follows a space, joiner or mark nor separates a base from
  // its marks. With n = 3, "ab cd" becomes "ab" plus the ellipsis; with n = 2, "a", "e", U+0301 is
  // cut before the "e". The ellipsis comes on top of n, and cut may reach 0, leaving it alone.
  while (cut > 0) {
    const char32_t last = chars[cut - 1].cp;
    if (last == 0x20 || isJoiner(last) || isMark(last)) {
      --cut;
      continue;
    }
    const char32_t next = chars[cut].cp;
    if (next == kZWJ || isMark(next)) {
      --cut;
      continue;
    }
    break;
  }
  std::string out(text.substr(0, chars[cut].off));
  out.append(kEllipsis);
  return out;
}

std::string UpperFirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  const Rune first = DecodeRune(text, 0);
  if (first.cp == kReplacementChar && first.size == 1) return std::string(text);
  // Maps one character to one, so U+00DF, whose full uppercase is two letters, comes back
  // unchanged.
  const auto upper = static_cast<char32_t>(u_toupper(static_cast<UChar32>(first.cp)));
  if (upper == first.cp) return std::string(text);
  std::string out;
  // The uppercase form can need more bytes than the original: U+0250 takes two, its capital U+2C6F
  // three.
  out.reserve(text.size() + 2);
  AppendRune(out, upper);
  out.append(text.substr(static_cast<size_t>(first.size)));
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  auto isWhite = [](const Rune& r) {
    // A bad byte is never white space, so it survives at either end.
    return !(r.cp == kReplacementChar && r.size == 1) && u_isUWhiteSpace(static_cast<UChar32>(r.cp));
  };
  size_t begin = 0;
  while (begin < text.size()) {
    const Rune r = DecodeRune(text, begin);
    if (!isWhite(r)) break;
    begin += r.size;
  }
  size_t end = begin;
  // The decoder only goes forwards, so the end is found by remembering the position after the last
  // character that is not white. Text of white space alone leaves end at begin, giving an empty
  // view.
  for (size_t i = begin; i < text.size();) {
    const Rune r = DecodeRune(text, i);
    i += r.size;
    if (!isWhite(r)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string OrDash(std::string_view text) {
  if (TrimSpace(text).empty()) return "-";
  // Trimming serves only the test; other text is returned with its outer spaces.
  return std::string(text);
}

}  // namespace utils
