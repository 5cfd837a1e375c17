// A scanner of JSON structure that records positions and decodes nothing.
#include "core/json_spans.h"

namespace launcher {
namespace {

// Walks JSON text by byte positions alone: scan_object notes where each member's name and value
// stand, and skip_value steps over a value chosen by its first byte. The two call each other for
// nested objects, and of an inner object only the closing brace is used. The value skippers take
// the position of a first byte and return the one past the last, or kNone when the text ends early
// or an expected mark is missing; scan_object turns kNone into an empty result.
constexpr std::size_t kNone = std::string_view::npos;

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && json_blank(text[at])) ++at;
  return at;
}

std::size_t skip_value(std::string_view text, std::size_t at);

std::size_t skip_string(std::string_view text, std::size_t at) {
  // An escape moves two bytes, so an escaped quote cannot end the string. For "a\"b" at 0, i goes
  // 1, 2, 4, 5 and the result is 6.
  std::size_t i = at + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return i < text.size() ? i + 1 : kNone;
}

std::size_t skip_array(std::string_view text, std::size_t at) {
  std::size_t i = skip_blanks(text, at + 1);
  if (i < text.size() && text[i] == ']') return i + 1;
  while (i < text.size()) {
    i = skip_value(text, i);
    if (i == kNone) return kNone;
    i = skip_blanks(text, i);
    if (i >= text.size()) return kNone;
    if (text[i] == ']') return i + 1;
    if (text[i] != ',') return kNone;
    // A value must follow the comma: in [1,] i lands on the bracket, skip_word finds an empty word
    // and the scan fails.
    i = skip_blanks(text, i + 1);
  }
  return kNone;
}

// A number or a literal: the library reads it up to the next blank or
// structural byte.
std::size_t skip_word(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size() && !json_blank(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']') ++i;
  return i > at ? i : kNone;
}

std::size_t skip_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) return kNone;
  switch (text[at]) {
    case '"': return skip_string(text, at);
    case '[': return skip_array(text, at);
    case '{': {
      const auto object = scan_object(text, at);
      return object ? object->close + 1 : kNone;
    }
    default: return skip_word(text, at);
  }
}

}  // namespace

std::optional<ObjectSpan> scan_object(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  ObjectSpan object{at, 0, {}};
  // Set before the blanks are skipped, so that lead up to name holds a member's line break and
  // indentation. For { "a": 1 } the member gets lead 1, name 2, name_end 5, value 7, value_end 8,
  // and close is 9.
  std::size_t lead = at + 1;
  std::size_t i = skip_blanks(text, lead);
  if (i < text.size() && text[i] == '}') {
    object.close = i;
    return object;
  }
  while (i < text.size() && text[i] == '"') {
    MemberSpan m{lead, i, skip_string(text, i), 0, 0};
    if (m.name_end == kNone) return std::nullopt;
    i = skip_blanks(text, m.name_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    m.value = skip_blanks(text, i + 1);
    m.value_end = skip_value(text, m.value);
    if (m.value_end == kNone) return std::nullopt;
    object.members.push_back(m);
    i = skip_blanks(text, m.value_end);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '}') {
      object.close = i;
      return object;
    }
    if (text[i] != ',') return std::nullopt;
    lead = i + 1;
    i = skip_blanks(text, lead);
  }
  return std::nullopt;
}

}  // namespace launcher
