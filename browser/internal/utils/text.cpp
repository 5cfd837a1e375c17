// Text cleaning: character classes by Unicode category (ICU) over a decoder
// that turns each bad byte into one U+FFFD.
#include "internal/utils/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "internal/utils/utf8.h"

namespace utils {
namespace {

constexpr char32_t kZWNJ = 0x200C;
constexpr char32_t kZWJ = 0x200D;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool isLineBreak(char32_t r) {
  return r < 0x20 || (r >= 0x7F && r <= 0x9F) || r == 0x2028 || r == 0x2029;
}

bool isSpace(char32_t r) {
  return r == 0x20 || (r >= 0xA0 && u_charType(static_cast<UChar32>(r)) == U_SPACE_SEPARATOR);
}

bool isMark(char32_t r) {
  if (r < 0x300) return false;
  const int8_t t = u_charType(static_cast<UChar32>(r));
  return t == U_NON_SPACING_MARK || t == U_ENCLOSING_MARK;
}

bool isJoiner(char32_t r) { return r == kZWNJ || r == kZWJ; }

// Removes trailing U+0020, U+200C and U+200D.
void trimTrailingGlue(std::string& s) {
  for (;;) {
    if (!s.empty() && s.back() == ' ') {
      s.pop_back();
    } else if (s.size() >= 3 && s.compare(s.size() - 3, 2, "\xE2\x80") == 0 &&
               (s.back() == '\x8C' || s.back() == '\x8D')) {
      s.resize(s.size() - 3);
    } else {
      return;
    }
  }
}

// The slow path of CleanText, written into out (cleared first).
void cleanInto(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(std::min<size_t>(in.size(), 1024));
  int pendingSpaces = 0;  // saturates at 2, all that is ever emitted
  bool pendingBreak = false;
  bool afterBase = false;
  int marks = 0;
  size_t written = 0;
  bool truncated = false;

  auto emit = [&](char32_t r) {
    if (written >= kCleanTextLimit) {
      truncated = true;
      return false;
    }
    AppendRune(out, r);
    ++written;
    return true;
  };

  for (size_t i = 0; i < in.size() && !truncated;) {
    const Rune rune = DecodeRune(in, i);
    i += rune.size;
    const char32_t r = rune.cp;
    if (isLineBreak(r)) {
      pendingBreak = true;
      afterBase = false;
    } else if (isSpace(r)) {
      pendingSpaces = std::min(pendingSpaces + 1, 2);
      afterBase = false;
    } else if (r >= 0x80 && dropRune(r)) {
      // invisible: the state does not change
    } else if (isMark(r)) {
      if (afterBase && pendingSpaces == 0 && !pendingBreak && marks < 4 && emit(r)) ++marks;
    } else if (isJoiner(r)) {
      if (afterBase && pendingSpaces == 0 && !pendingBreak) emit(r);
    } else {
      if ((pendingSpaces > 0 || pendingBreak) && written > 0) {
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

  trimTrailingGlue(out);
  if (truncated) {
    out.resize(trimToRunes(out, kCleanTextLimit - 1).size());
    trimTrailingGlue(out);
    out.append(kEllipsis);
  }
}

}  // namespace

bool ValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    if (r.cp == kReplacementChar && r.size == 1) return false;
    i += r.size;
  }
  return true;
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += DecodeRune(s, i).size) ++n;
  return n;
}

bool isCleanASCII(std::string_view text) {
  if (text.empty()) return true;
  if (text.size() > kCleanTextLimit || text.front() == ' ' || text.back() == ' ') return false;
  int run = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) return false;
    if (c == ' ') {
      if (++run >= 3) return false;
    } else {
      run = 0;
    }
  }
  return true;
}

bool dropRune(char32_t r) {
  if (r == kReplacementChar) return true;
  if (isJoiner(r)) return false;
  if (r >= 0xD800 && r <= 0xDFFF) return true;
  const int8_t t = u_charType(static_cast<UChar32>(r));
  if (t == U_FORMAT_CHAR || t == U_PRIVATE_USE_CHAR) return true;
  if ((r & 0xFFFE) == 0xFFFE || (r >= 0xFDD0 && r <= 0xFDEF)) return true;
  switch (r) {
    case 0x034F: case 0x115F: case 0x1160: case 0x17B4: case 0x17B5:
    case 0x180B: case 0x180C: case 0x180D: case 0x180E: case 0x180F:
    case 0x2800: case 0x3164: case 0xFFA0:
      return true;
    default:
      return false;
  }
}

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
  const bool changed = out != text;
  text.swap(out);
  return changed;
}

std::string_view CleanTextView(std::string_view text, std::string& scratch) {
  if (isCleanASCII(text)) return text;
  cleanInto(text, scratch);
  return scratch;
}

std::string_view trimToRunes(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < n; ++count) i += DecodeRune(text, i).size;
  return text.substr(0, i);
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
  while (i < text.size() && chars.size() <= static_cast<size_t>(n)) {
    const Rune r = DecodeRune(text, i);
    chars.push_back({i, r.cp});
    i += r.size;
  }
  if (chars.size() <= static_cast<size_t>(n)) return std::string(text);

  size_t cut = static_cast<size_t>(n);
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
  const auto upper = static_cast<char32_t>(u_toupper(static_cast<UChar32>(first.cp)));
  if (upper == first.cp) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  AppendRune(out, upper);
  out.append(text.substr(static_cast<size_t>(first.size)));
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  auto isWhite = [](const Rune& r) {
    return !(r.cp == kReplacementChar && r.size == 1) && u_isUWhiteSpace(static_cast<UChar32>(r.cp));
  };
  size_t begin = 0;
  while (begin < text.size()) {
    const Rune r = DecodeRune(text, begin);
    if (!isWhite(r)) break;
    begin += r.size;
  }
  size_t end = begin;
  for (size_t i = begin; i < text.size();) {
    const Rune r = DecodeRune(text, i);
    i += r.size;
    if (!isWhite(r)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::string OrDash(std::string_view text) {
  if (TrimSpace(text).empty()) return "-";
  return std::string(text);
}

}  // namespace utils
