// The formatter over typed arguments. Format texts come from translation
// files, user files among them, so nothing here trusts the format: every
// mismatch prints a marker and no argument is ever read as another kind.
#include <charconv>
#include <cmath>
#include <string>

#include <unicode/uchar.h>

#include "internal/i18n/i18n.h"
#include "internal/i18n/text.h"

namespace i18n {
namespace {

// Widths and precisions above this print a marker instead, so a stray
// "%999999999s" in a user file cannot ask for a gigabyte of padding.
constexpr int kMaxWidth = 100000;

// What was parsed between '%' and the verb. A width or precision of -1 means none was given, which
// differs from 0: a precision of 0 cuts text to nothing.
struct Spec {
  bool minus = false;  // pad on the right
  bool plus = false;   // sign for non-negative numbers
  bool space = false;  // space for non-negative numbers
  bool zero = false;   // pad numbers with zeros
  int width = -1;
  int precision = -1;
};

template <class T>
std::string Decimal(T n) {
  // A 64-bit integer needs at most 20 characters, so the conversion cannot run out of room.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, r.ptr);
}

std::string Float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same value, so
  // 2.5 prints as "2.5".
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

const char* KindName(const Arg::Value& v) {
  // The case numbers follow the order of the alternatives in Arg::Value. Plain, Described and
  // Format use the same numbers, so reordering the variant means changing all of them.
  switch (v.index()) {
    case 0: return "string";
    case 1: return "int";
    case 2: return "uint";
    case 3: return "float";
    case 4: return "bool";
    default: return "error";
  }
}

// The default text form of any argument (%v).
std::string Plain(const Arg::Value& v) {
  switch (v.index()) {
    case 0: return std::get<0>(v);
    case 1: return Decimal(std::get<1>(v));
    case 2: return Decimal(std::get<2>(v));
    case 3: return Float(std::get<3>(v));
    case 4: return std::get<4>(v) ? "true" : "false";
    default: {
      const Error& e = std::get<5>(v);
      return e ? e->Message() : "<nil>";
    }
  }
}

// "kind=value" as shown inside markers.
std::string Described(const Arg::Value& v) {
  if (v.index() == 5 && !std::get<5>(v)) return "<nil>";
  return std::string(KindName(v)) + "=" + Plain(v);
}

bool IsPrintable(UChar32 c) {
  // Must come before the category switch, because the ordinary space is itself a space separator.
  // Other separators, such as the no-break space, are escaped so they can be seen.
  if (c == ' ') return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return false;
    default: return true;
  }
}

void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  static const char kHex[] = "0123456789abcdef";
  out += prefix;
  // Walks from the highest digit down, keeping leading zeros: 0xA0 with four digits gives "00a0".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

std::string Pad(std::string s, const Spec& spec, bool numeric) {
  if (spec.width < 0) return s;
  // Width counts characters, not bytes, so non-ASCII text lines up as well.
  const size_t have = text::RuneCount(s);
  const size_t want = static_cast<size_t>(spec.width);
  if (have >= want) return s;
  const size_t n = want - have;
  // Tested before the zero flag, so left alignment wins and the number is followed by spaces.
  if (spec.minus) return s + std::string(n, ' ');
  if (numeric && spec.zero) {
    // Zeros go between the sign and the digits: "-42" at width 6 becomes "-00042".
    const size_t sign = (!s.empty() && (s[0] == '-' || s[0] == '+' || s[0] == ' ')) ? 1 : 0;
    return s.insert(sign, n, '0');
  }
  return std::string(n, ' ') + s;
}

std::string Integer(const Arg::Value& v, const Spec& spec) {
  std::string s = v.index() == 1 ? Decimal(std::get<1>(v)) : Decimal(std::get<2>(v));
  // The sign is added before padding so that it counts towards the width. When both flags are set,
  // plus wins over space.
  if (s[0] != '-') {
    if (spec.plus) s.insert(0, 1, '+');
    else if (spec.space) s.insert(0, 1, ' ');
  }
  return Pad(std::move(s), spec, true);
}

std::string Textual(std::string s, const Spec& spec, bool quoted) {
  // Cutting happens before quoting, so the quotes and escapes are not counted: precision 2 turns
  // abc into "ab" with its quotes intact. The width applied afterwards does count them.
  if (spec.precision >= 0) s = std::string(text::FirstRunes(s, static_cast<size_t>(spec.precision)));
  if (quoted) s = Quote(s);
  return Pad(std::move(s), spec, false);
}

// Reads a width or precision; sets *bad when it is too large.
int ReadNumber(std::string_view f, size_t& i, bool* bad) {
  int n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    // Stops accumulating once past the limit, which keeps n from overflowing however many digits
    // follow. For 999999999 it stops at 999999, while the loop still consumes the remaining
    // digits.
    if (n <= kMaxWidth) n = n * 10 + (f[i] - '0');
    ++i;
  }
  if (n > kMaxWidth) {
    *bad = true;
    return -1;
  }
  return n;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const UChar32 c = text::Decode(s, i);
    // A negative result marks bytes that do not decode; the raw byte is shown as an escape
    // instead.
    if (c < 0) {
      AppendHex(out, "\\x", static_cast<uint8_t>(s[start]), 2);
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (IsPrintable(c)) {
      // Copies the original bytes of the character, so printable non-ASCII text stays readable.
      out.append(s.substr(start, i - start));
    } else if (c < 0x80) {
      AppendHex(out, "\\x", static_cast<uint32_t>(c), 2);
    } else if (c < 0x10000) {
      AppendHex(out, "\\u", static_cast<uint32_t>(c), 4);
    } else {
      AppendHex(out, "\\U", static_cast<uint32_t>(c), 8);
    }
  }
  out += '"';
  return out;
}

std::string Format(std::string_view f, std::span<const Arg> args) {
  std::string out;
  out.reserve(f.size() + 16 * args.size());
  size_t next = 0;
  size_t i = 0;
  while (i < f.size()) {
    const size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    i = pct + 1;

    Spec spec;
    // Flags may come in any order and repeat; '#' is accepted without effect.
    for (; i < f.size(); ++i) {
      const char c = f[i];
      if (c == '-') spec.minus = true;
      else if (c == '+') spec.plus = true;
      else if (c == ' ') spec.space = true;
      else if (c == '0') spec.zero = true;
      else if (c != '#') break;
    }
    bool badWidth = false, badPrecision = false;
    // Leading zeros were already taken as flags, so "%05d" means the zero flag with width 5.
    spec.width = (i < f.size() && f[i] >= '1' && f[i] <= '9') ? ReadNumber(f, i, &badWidth) : -1;
    if (i < f.size() && f[i] == '.') {
      ++i;
      // No digits after the dot reads as 0, so "%.s" prints an empty text.
      spec.precision = ReadNumber(f, i, &badPrecision);
      if (badPrecision) spec.precision = -1;
    }
    if (i >= f.size()) {
      out += "%!(NOVERB)";
      break;
    }

    const size_t verbStart = i;
    // Takes the verb as a whole character, so a marker never shows half of a multi-byte one.
    text::Decode(f, i);
    const std::string_view verb = f.substr(verbStart, i - verbStart);
    // A literal percent sign uses up no argument.
    if (verb == "%") {
      out += '%';
      continue;
    }
    // After the marker the argument is still printed, just without the rejected width:
    // "%999999999d" with 7 gives "%!(BADWIDTH)7".
    if (badWidth) out += "%!(BADWIDTH)";
    if (badPrecision) out += "%!(BADPREC)";
    if (next >= args.size()) {
      out += "%!";
      out.append(verb);
      out += "(MISSING)";
      continue;
    }
    // The argument is used up even when the verb does not fit, so later verbs keep their own
    // arguments.
    const Arg::Value& v = args[next++].value();
    const bool isText = v.index() == 0;
    const bool isInt = v.index() == 1 || v.index() == 2;
    const bool isError = v.index() == 5;
    if (verb == "d" && isInt) {
      out += Integer(v, spec);
    } else if ((verb == "s" || verb == "q") && (isText || isError)) {
      out += Textual(Plain(v), spec, verb == "q");
    } else if (verb == "v") {
      // Floats and bools print only through this verb; signs and zero padding apply only to
      // integers.
      out += isInt ? Integer(v, spec) : Textual(Plain(v), spec, false);
    } else {
      // A mismatch shows the verb, kind and value: "%d" with the text abc gives "%!d(string=abc)".
      out += "%!";
      out.append(verb);
      out += "(" + Described(v) + ")";
    }
  }

  // Leftover arguments are listed rather than dropped, so a translation that lacks a verb still
  // shows the data.
  if (next < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < args.size(); ++k) {
      if (k > next) out += ", ";
      out += Described(args[k].value());
    }
    out += ")";
  }
  return out;
}

}  // namespace i18n
