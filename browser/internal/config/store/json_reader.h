// JSON reader for the data folder's files: a document tree that keeps every
// member in document order, and typed reads that decoders build on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"

namespace store {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Int, Uint, Float, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;             // Bool
  int64_t integer = 0;              // Int: an integer literal that fits int64
  uint64_t unsign = 0;              // Uint: an integer literal above INT64_MAX
  double number = 0;                // Float: a literal with a fraction or an exponent
  std::string text;                 // String: the value; Float: the literal as written
  std::vector<JsonValue> items;     // Array
  std::vector<JsonMember> members;  // Object, in document order, repeats kept

  bool IsNull() const { return kind == Kind::Null; }
  // "null", "boolean", "number", "string", "array" or "object".
  std::string_view KindName() const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

// Containers nested deeper than this are refused.
inline constexpr size_t kMaxJsonDepth = 512;

struct ParseResult {
  JsonValue value;
  i18n::Error err;
};

// Parses exactly one JSON value with optional surrounding white space. A
// byte order mark, further text after the value, text that is not UTF-8 and
// nesting beyond kMaxJsonDepth are errors.
ParseResult ParseJSON(std::string_view text);
// The same for the first value of text; whatever follows it is not examined.
ParseResult ParseFirstJSON(std::string_view text);

// Member names match fields without regard to ASCII letter case.
bool EqualFold(std::string_view a, std::string_view b);

// The error for a value of the wrong kind; where names its place ("[2].port").
i18n::Error TypeError(const JsonValue& v, std::string_view want, std::string_view where);
// The error for a member that the layout being read does not have, for the
// strict readers; where names it ("interface.colour").
i18n::Error UnknownMemberError(std::string_view where);

// Typed reads. null leaves the target unchanged; a value of another kind is a
// TypeError. ReadInt refuses fractions, exponents and values beyond int64.
i18n::Error ReadString(const JsonValue& v, std::string& out, std::string_view where);
i18n::Error ReadInt(const JsonValue& v, int64_t& out, std::string_view where);
i18n::Error ReadBool(const JsonValue& v, bool& out, std::string_view where);
i18n::Error ReadDouble(const JsonValue& v, double& out, std::string_view where);
// Refuses a finite number beyond the float range.
i18n::Error ReadFloat(const JsonValue& v, float& out, std::string_view where);

// An array into a fresh vector (null gives an empty one): each element starts
// as T{} and is read by elem(item, T&, where) -> i18n::Error.
template <class T, class F>
i18n::Error ReadArray(const JsonValue& v, std::vector<T>& out, std::string_view where, F&& elem) {
  if (v.IsNull()) {
    out.clear();
    return nullptr;
  }
  if (v.kind != JsonValue::Kind::Array) return TypeError(v, "array", where);
  std::vector<T> result;
  result.reserve(v.items.size());
  for (size_t i = 0; i < v.items.size(); ++i) {
    T item{};
    std::string at = std::string(where) + "[" + std::to_string(i) + "]";
    if (i18n::Error err = elem(v.items[i], item, std::string_view(at))) return err;
    result.push_back(std::move(item));
  }
  out = std::move(result);
  return nullptr;
}

// Calls member(name, value, where) -> i18n::Error for every member in
// document order, so a later member of the same name wins; null calls nothing.
template <class F>
i18n::Error ReadObject(const JsonValue& v, std::string_view where, F&& member) {
  if (v.IsNull()) return nullptr;
  if (v.kind != JsonValue::Kind::Object) return TypeError(v, "object", where);
  for (const auto& [name, value] : v.members) {
    std::string at = where.empty() ? name : std::string(where) + "." + name;
    if (i18n::Error err = member(std::string_view(name), value, std::string_view(at))) return err;
  }
  return nullptr;
}

}  // namespace store
