// Byte-exact JSON writer: layout, string escapes and shortest numbers.
#include "internal/config/store/json_writer.h"

#include <charconv>
#include <cmath>

#include "internal/utils/utf8.h"

namespace store {

namespace {

// Builds JSON text in one string while a stack of open containers decides where commas, line
// breaks and indentation go. Every value passes beforeValue, which checks that a value may stand
// there and writes its separator; for object members Key has already written it. Completing a
// value at the top level sets done_, and Finish hands out the text only then. The first error is
// kept, and from then on the writing calls add nothing. Numbers are split into shortest digits and
// a decimal exponent, then laid out as plain decimals or in exponent form.
const char kHex[] = "0123456789abcdef";

void appendU(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

// The shortest digits that read back as v, and the decimal exponent of the
// first digit: v = 0.d1d2d3... * 10^(exp + 1).
template <class F>
void shortestDigits(F v, std::string& digits, int& exp, bool& negative) {
  // The shortest scientific form of a double takes at most 24 characters, so 64 always suffice and
  // res.ec needs no check.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  // The sign is read from the text and not by comparing with zero, so -0.0 keeps its minus.
  negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  const size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  // For 1280.5 the text is "1.2805e+03", which gives the digits "12805" and the exponent 3. stoi
  // accepts the plus sign and the leading zero.
  exp = std::stoi(std::string(s.substr(e + 1)));
}

template <class F>
std::string plainDecimal(F v) {
  std::string digits;
  int exp;
  bool negative;
  shortestDigits(v, digits, exp, negative);
  std::string out = negative ? "-" : "";
  const int n = static_cast<int>(digits.size());
  // The value is below 1: 2.5e-8 has the digits "25" and exp -8, so seven zeros follow the point
  // and the result is 0.000000025.
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else if (exp + 1 >= n) {
    out += digits;
    // All digits lie before the point, so zeros fill the rest: 1e20 has one digit and exp 20,
    // which adds 20 zeros.
    out.append(static_cast<size_t>(exp + 1 - n), '0');
  } else {
    // The point falls inside the digits: "12805" with exp 3 splits after four digits into 1280.5.
    out += digits.substr(0, static_cast<size_t>(exp + 1));
    out += '.';
    out += digits.substr(static_cast<size_t>(exp + 1));
  }
  return out;
}

// Exponent form below 1e-6 and from 1e21 on ("1e-7", "1e+21"), plain
// decimals otherwise. The bounds are judged in the value's own precision.
template <class F>
std::string formatShortest(F v) {
  // Empty text is the signal for NaN and infinities, and number() turns it into an error.
  if (!std::isfinite(v)) return {};
  const F abs = std::fabs(v);
  // Zero needs its own test because it lies below the lower bound and would otherwise come out in
  // exponent form. The casts matter for floats: 1e-6f is slightly less than the double 1e-6, so an
  // uncast bound would print it as 1e-6 instead of 0.000001.
  if (abs == 0 || (abs >= static_cast<F>(1e-6) && abs < static_cast<F>(1e21))) return plainDecimal(v);
  std::string digits;
  int exp;
  bool negative;
  shortestDigits(v, digits, exp, negative);
  std::string out = negative ? "-" : "";
  out += digits[0];
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exp < 0 ? "e-" : "e+";
  // Printing the exponent as an integer drops the padding of to_chars, so "1e-07" becomes "1e-7".
  out += std::to_string(exp < 0 ? -exp : exp);
  return out;
}

}  // namespace

void AppendQuotedJSON(std::string& out, std::string_view s, bool escapeHTML) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || (escapeHTML && (c == '<' || c == '>' || c == '&'))) {
            appendU(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const utils::Rune r = utils::DecodeRune(s, i);
    // A real U+FFFD in the text decodes to the same code point but takes three bytes, so the size
    // tells a bad byte from a valid character. Advancing by one byte lets the next byte be judged
    // on its own: E2 82 followed by 'z' gives two replacements and keeps the z.
    if (r.cp == utils::kReplacementChar && r.size == 1) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (r.cp == 0x2028 || r.cp == 0x2029) {
      appendU(out, r.cp);
    } else {
      out.append(s.substr(i, static_cast<size_t>(r.size)));
    }
    i += static_cast<size_t>(r.size);
  }
  out += '"';
}

std::string QuoteJSON(std::string_view text, bool escapeHTML) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuotedJSON(out, text, escapeHTML);
  return out;
}

std::string FormatJSONDouble(double d) { return formatShortest(d); }
std::string FormatJSONFloat(float f) { return formatShortest(f); }
std::string FormatDecimal(double d) { return std::isfinite(d) ? plainDecimal(d) : std::string(); }

JsonWriter::JsonWriter(Layout layout, bool escapeHTML) : layout_(layout), escapeHTML_(escapeHTML) {}

void JsonWriter::Fail(i18n::Error err) {
  if (!err_) err_ = std::move(err);
}

void JsonWriter::newline(size_t depth) {
  if (layout_ != Layout::Indented) return;
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

// Places the separator and indentation for a value; false when a value is
// not allowed here.
bool JsonWriter::beforeValue() {
  if (err_) return false;
  if (stack_.empty()) {
    if (done_) {
      Fail(i18n::NewError("json: more than one value written"));
      return false;
    }
    return true;
  }
  Level& top = stack_.back();
  if (top.object) {
    if (!top.keyPending) {
      Fail(i18n::NewError("json: object member written without a key"));
      return false;
    }
    // Key has already written the comma, the line break and the name, so the value follows
    // directly and only uses up the pending key.
    top.keyPending = false;
    return true;
  }
  if (!top.empty) out_ += ',';
  top.empty = false;
  newline(stack_.size());
  return true;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  if (err_) return *this;
  if (stack_.empty() || !stack_.back().object || stack_.back().keyPending) {
    Fail(i18n::NewError("json: key written outside an object"));
    return *this;
  }
  Level& top = stack_.back();
  if (!top.empty) out_ += ',';
  top.empty = false;
  // Until a value clears this flag, a second Key or the end of the object is an error.
  top.keyPending = true;
  newline(stack_.size());
  AppendQuotedJSON(out_, name, escapeHTML_);
  out_ += layout_ == Layout::Indented ? ": " : ":";
  return *this;
}

JsonWriter& JsonWriter::BeginObject() {
  if (!beforeValue()) return *this;
  out_ += '{';
  stack_.push_back(Level{true});
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  if (!beforeValue()) return *this;
  out_ += '[';
  stack_.push_back(Level{false});
  return *this;
}

void JsonWriter::close(bool object) {
  if (err_) return;
  if (stack_.empty() || stack_.back().object != object || stack_.back().keyPending) {
    Fail(i18n::NewError("json: unbalanced end of a container"));
    return;
  }
  // Must be read before the pop, which destroys the level.
  const bool empty = stack_.back().empty;
  stack_.pop_back();
  // After the pop the stack size is the depth of the container itself, so the bracket lines up
  // with the line that opened it. Empty containers skip the break and stay "[]" or "{}".
  if (!empty) newline(stack_.size());
  out_ += object ? '}' : ']';
  if (stack_.empty()) done_ = true;
}

JsonWriter& JsonWriter::EndObject() {
  close(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  close(false);
  return *this;
}

void JsonWriter::scalar(std::string_view text) {
  if (!beforeValue()) return;
  out_ += text;
  if (stack_.empty()) done_ = true;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  // Escapes straight into out_ instead of going through scalar, so the done_ update is repeated
  // here.
  if (!beforeValue()) return *this;
  AppendQuotedJSON(out_, text, escapeHTML_);
  if (stack_.empty()) done_ = true;
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t n) {
  scalar(std::to_string(n));
  return *this;
}

JsonWriter& JsonWriter::Uint(uint64_t n) {
  scalar(std::to_string(n));
  return *this;
}

void JsonWriter::number(const std::string& text, bool nan, bool positive) {
  // Failing before beforeValue leaves no stray comma or consumed key behind for a number that
  // cannot be written.
  if (text.empty()) {
    Fail(i18n::NewError(std::string("json: unsupported value: ") + (nan ? "NaN" : positive ? "+Inf" : "-Inf")));
    return;
  }
  scalar(text);
}

JsonWriter& JsonWriter::Double(double d) {
  number(FormatJSONDouble(d), std::isnan(d), d > 0);
  return *this;
}

JsonWriter& JsonWriter::Float(float f) {
  number(FormatJSONFloat(f), std::isnan(f), f > 0);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool b) {
  scalar(b ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  scalar("null");
  return *this;
}

JsonWriter::Result JsonWriter::Finish() {
  // Catches a writer that was given nothing and containers left open. The text is moved out on
  // success, so Finish is meant to be the last call.
  if (!err_ && (!done_ || !stack_.empty())) Fail(i18n::NewError("json: incomplete value"));
  if (err_) return {std::string(), err_};
  return {std::move(out_), nullptr};
}

}  // namespace store
