// JSON reader: SAX events from the JSON library into our document tree, with
// the rules the library does not give (no byte order mark, depth limit).
#include "internal/config/store/json_reader.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace store {

namespace {

using Json = nlohmann::json;

// Builds the tree bottom-up from parser events. Containers still open wait on a stack; a finished
// value goes to the innermost one, or becomes the root when none is open. A handler that returns
// false stops the parse, with the reason left in error.
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  JsonValue root;
  std::string error;

  bool null() override { return put(JsonValue{}); }
  bool boolean(bool b) override {
    JsonValue v;
    v.kind = JsonValue::Kind::Bool;
    v.boolean = b;
    return put(std::move(v));
  }
  bool number_integer(number_integer_t n) override {
    JsonValue v;
    v.kind = JsonValue::Kind::Int;
    v.integer = n;
    return put(std::move(v));
  }
  bool number_unsigned(number_unsigned_t n) override {
    JsonValue v;
    // The parser reports integers without a minus sign as unsigned. Up to 9223372036854775807 they
    // become Int, so readers need one case for usual numbers; 9223372036854775808 stays Uint,
    // which ReadInt refuses.
    if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      v.kind = JsonValue::Kind::Int;
      v.integer = static_cast<int64_t>(n);
    } else {
      v.kind = JsonValue::Kind::Uint;
      v.unsign = n;
    }
    return put(std::move(v));
  }
  bool number_float(number_float_t d, const string_t& literal) override {
    JsonValue v;
    v.kind = JsonValue::Kind::Float;
    v.number = d;
    // The number as written in the file, kept so that TypeError can quote it unrounded.
    v.text = literal;
    return put(std::move(v));
  }
  bool string(string_t& s) override {
    JsonValue v;
    v.kind = JsonValue::Kind::String;
    v.text = std::move(s);
    return put(std::move(v));
  }
  bool binary(binary_t&) override {
    error = "json: binary values are not JSON";
    return false;
  }
  bool start_object(std::size_t) override { return open(JsonValue::Kind::Object); }
  bool key(string_t& name) override {
    // Held until the member's value is complete, which for a nested container is only at its end.
    keys_.back() = std::move(name);
    return true;
  }
  bool end_object() override { return closeTop(); }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::Array); }
  bool end_array() override { return closeTop(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string_view what = ex.what();
    // The library prefixes "[json.exception.parse_error.N] "; keep the sentence.
    if (!what.empty() && what.front() == '[') {
      const size_t end = what.find("] ");
      if (end != std::string_view::npos) what.remove_prefix(end + 2);
    }
    error = "json: " + std::string(what);
    return false;
  }

 private:
  bool open(JsonValue::Kind kind) {
    // The limit counts containers open at once, not their total: siblings do not add up, as each
    // is popped when it closes.
    if (open_.size() >= kMaxJsonDepth) {
      error = "json: exceeded max depth";
      return false;
    }
    JsonValue v;
    v.kind = kind;
    open_.push_back(std::move(v));
    // Arrays get an unused name too, so that both stacks have the same height and back() belongs
    // to the same container in each.
    keys_.emplace_back();
    return true;
  }
  bool closeTop() {
    JsonValue v = std::move(open_.back());
    // Popped before put, which would otherwise see the container as its own parent.
    open_.pop_back();
    keys_.pop_back();
    return put(std::move(v));
  }
  bool put(JsonValue v) {
    if (open_.empty()) {
      root = std::move(v);
      return true;
    }
    JsonValue& parent = open_.back();
    if (parent.kind == JsonValue::Kind::Array) {
      parent.items.push_back(std::move(v));
    } else {
      // Members keep the file's order, and a repeated name is added again rather than replacing
      // the first.
      parent.members.push_back(JsonMember{std::move(keys_.back()), std::move(v)});
    }
    return true;
  }

  std::vector<JsonValue> open_;
  std::vector<std::string> keys_;
};

std::string at(std::string_view where) { return where.empty() ? std::string() : " at " + std::string(where); }

}  // namespace

std::string_view JsonValue::KindName() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "boolean";
    case Kind::Int:
    case Kind::Uint:
    case Kind::Float: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "value";
}

namespace {

// strict: nothing but white space may follow the value.
ParseResult parse(std::string_view text, bool strict) {
  // The library skips a byte order mark; the files must not carry one.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    return {JsonValue{}, i18n::NewError("json: invalid character at offset 0: byte order mark")};
  }
  TreeBuilder builder;
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, strict,
                                  /*ignore_comments=*/false);
  if (!ok) {
    if (builder.error.empty()) builder.error = "json: malformed input";
    return {JsonValue{}, i18n::NewError(builder.error)};
  }
  return {std::move(builder.root), nullptr};
}

}  // namespace

// Text after the value is an error here: "{} x" fails, while ParseFirstJSON returns the empty
// object and ignores the rest.
ParseResult ParseJSON(std::string_view text) { return parse(text, true); }

ParseResult ParseFirstJSON(std::string_view text) { return parse(text, false); }

// Folds only the ASCII letters: "Port" equals "PORT", but bytes of other letters in UTF-8 must
// match exactly.
bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Adds the number itself for Float and Uint, where the kind alone would not explain the refusal:
// "cannot decode number 1.5 as integer".
i18n::Error TypeError(const JsonValue& v, std::string_view want, std::string_view where) {
  std::string got(v.KindName());
  if (v.kind == JsonValue::Kind::Float) got += " " + v.text;
  if (v.kind == JsonValue::Kind::Uint) got += " " + std::to_string(v.unsign);
  return i18n::NewError("json: cannot decode " + got + " as " + std::string(want) + at(where));
}

i18n::Error UnknownMemberError(std::string_view where) {
  return i18n::NewError("json: unknown member \"" + std::string(where) + "\"");
}

i18n::Error ReadString(const JsonValue& v, std::string& out, std::string_view where) {
  // A null leaves out as it was, so a value the caller put there beforehand stays. The readers
  // below keep the same rule.
  if (v.IsNull()) return nullptr;
  if (v.kind != JsonValue::Kind::String) return TypeError(v, "string", where);
  out = v.text;
  return nullptr;
}

i18n::Error ReadInt(const JsonValue& v, int64_t& out, std::string_view where) {
  if (v.IsNull()) return nullptr;
  // Judged by how the number was written: 5 is accepted, while 5.0 and 5e0 arrive as Float and are
  // refused.
  if (v.kind != JsonValue::Kind::Int) return TypeError(v, "integer", where);
  out = v.integer;
  return nullptr;
}

i18n::Error ReadBool(const JsonValue& v, bool& out, std::string_view where) {
  if (v.IsNull()) return nullptr;
  if (v.kind != JsonValue::Kind::Bool) return TypeError(v, "boolean", where);
  out = v.boolean;
  return nullptr;
}

i18n::Error ReadDouble(const JsonValue& v, double& out, std::string_view where) {
  switch (v.kind) {
    case JsonValue::Kind::Null: return nullptr;
    // Integers beyond 2^53 may be rounded to the nearest double.
    case JsonValue::Kind::Int: out = static_cast<double>(v.integer); return nullptr;
    case JsonValue::Kind::Uint: out = static_cast<double>(v.unsign); return nullptr;
    case JsonValue::Kind::Float: out = v.number; return nullptr;
    default: return TypeError(v, "number", where);
  }
}

i18n::Error ReadFloat(const JsonValue& v, float& out, std::string_view where) {
  // Starts from the present value, so that a null, which ReadDouble skips, writes the same value
  // back.
  double d = out;
  if (i18n::Error err = ReadDouble(v, d, where)) return err;
  // Checked while still a double, because converting a value out of float's range is undefined.
  // 1e39 is refused; 0.1 passes and is only rounded.
  if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return TypeError(v, "float", where);
  out = static_cast<float>(d);
  return nullptr;
}

}  // namespace store
