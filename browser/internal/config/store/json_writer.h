// Byte-exact JSON writer for the data folder's files (and the settings file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/i18n/i18n.h"

namespace store {

// Streams one JSON value. Indented output puts every member and element on
// its own line, two spaces per level, "key": value, "[]" and "{}" for empty
// containers and no final line break; compact output has no white space.
// The first error (a number JSON cannot hold, a misplaced call) sticks and
// is returned by Finish.
class JsonWriter {
 public:
  enum class Layout { Compact, Indented };

  // escapeHTML writes <, > and & as \u003c, \u003e and \u0026.
  explicit JsonWriter(Layout layout = Layout::Indented, bool escapeHTML = true);

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next object member.
  JsonWriter& Key(std::string_view name);

  JsonWriter& String(std::string_view text);
  JsonWriter& Int(int64_t n);
  JsonWriter& Uint(uint64_t n);
  // Shortest text that reads back as the same double; NaN and infinities fail.
  JsonWriter& Double(double d);
  // Shortest text that reads back as the same float (1280.5f gives 1280.5).
  JsonWriter& Float(float f);
  JsonWriter& Bool(bool b);
  JsonWriter& Null();

  // Marks the encoding as failed; the first failure is kept.
  void Fail(i18n::Error err);
  const i18n::Error& Err() const { return err_; }

  // The text of the one complete value written, or the error.
  struct Result {
    std::string text;
    i18n::Error err;
  };
  Result Finish();

 private:
  struct Level {
    bool object;
    bool empty = true;
    bool keyPending = false;
  };
  bool beforeValue();
  void newline(size_t depth);
  void close(bool object);
  void scalar(std::string_view text);
  void number(const std::string& text, bool nan, bool positive);

  Layout layout_;
  bool escapeHTML_;
  std::string out_;
  std::vector<Level> stack_;
  bool done_ = false;
  i18n::Error err_;
};

// text as a JSON string: the short escapes \" \\ \b \f \n \r \t, \u00XX for
// other control characters, \u2028 and \u2029 always, <, > and & only with
// escapeHTML; each byte that is not valid UTF-8 becomes \ufffd.
std::string QuoteJSON(std::string_view text, bool escapeHTML);
void AppendQuotedJSON(std::string& out, std::string_view text, bool escapeHTML);

// Number texts as the writer puts them: plain decimals, with an exponent
// only below 1e-6 or from 1e21 on ("1e-7", "1e+21"). Empty for NaN/inf.
std::string FormatJSONDouble(double d);
std::string FormatJSONFloat(float f);
// The shortest digits of d that read back as d, never with an exponent
// (1e21 gives "1000000000000000000000"). Empty for NaN/inf.
std::string FormatDecimal(double d);

}  // namespace store
