// Translation files are read through a SAX handler of our own, so the
// file rules (case-insensitive top-level keys, strings or null only, later
// duplicates win, no byte-order mark) are ours and not the library's.
#include "internal/i18n/translation_file.h"

#include <nlohmann/json.hpp>

namespace i18n::detail {
namespace {

// Folds ASCII letters only and compares all other bytes exactly, so no locale affects which
// top-level keys match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Receives the parser's events and builds file_ from them. depth_ and member_ decide what each
// value means, and any callback that returns false ends the parse, with the reason left in error_.
class Handler {
 public:
  using json = nlohmann::json;
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  // A null counts as empty rather than absent. At depth 1 it wipes whatever an earlier duplicate
  // of the same member stored, and at depth 2 it leaves the key in the map with an empty text.
  bool null() {
    if (depth_ == 0) return Fail("expected a JSON object, found null");
    if (depth_ == 1) {
      if (member_ == Member::kBase) file_.base.clear();
      else Section().clear();
      return true;
    }
    Section()[key_].clear();
    return true;
  }
  bool boolean(bool) { return WrongType("a boolean"); }
  bool number_integer(number_integer_t) { return WrongType("a number"); }
  bool number_unsigned(number_unsigned_t) { return WrongType("a number"); }
  bool number_float(number_float_t, const string_t&) { return WrongType("a number"); }
  bool binary(binary_t&) { return WrongType("binary data"); }
  bool string(string_t& s) {
    if (depth_ == 1 && member_ == Member::kBase) {
      file_.base = std::move(s);
      return true;
    }
    // Plain assignment into the map is what lets a later duplicate win: "a": "1" followed by "a":
    // "2" leaves "2".
    if (depth_ == 2) {
      Section()[key_] = std::move(s);
      return true;
    }
    return WrongType("a string");
  }
  bool start_object(std::size_t) {
    // Objects may open only at the top or as the value of a section. Anything deeper, or an object
    // for "base", is refused, so depth_ never exceeds 2.
    if (depth_ == 0 || (depth_ == 1 && member_ != Member::kBase)) {
      if (depth_ == 1) Section().clear();  // a repeated section replaces the earlier one
      ++depth_;
      return true;
    }
    return WrongType("an object");
  }
  bool key(string_t& k) {
    if (depth_ == 2) {
      key_ = std::move(k);
      return true;
    }
    // Reached only at depth 1, so a text key named "base" inside a section is ordinary data.
    // member_ keeps its value until the next top-level key.
    if (EqualsIgnoringCase(k, "base")) member_ = Member::kBase;
    else if (EqualsIgnoringCase(k, "vtr")) member_ = Member::kVtr;
    else if (EqualsIgnoringCase(k, "toolkit")) member_ = Member::kToolkit;
    else return Fail("unknown top-level key " + Quote(k));
    return true;
  }
  bool end_object() {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) { return WrongType("an array"); }
  bool end_array() { return Fail("unexpected end of array"); }
  // Called by the library for malformed JSON; refusals by the callbacks above do not come through
  // here.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // Drop the library's "[json.exception...] " tag; the rest reads well.
    std::string_view what = ex.what();
    if (what.starts_with("[")) {
      if (size_t close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
    }
    return Fail(std::string(what));
  }

  TranslationFile& file() { return file_; }
  const std::string& error() const { return error_; }

 private:
  enum class Member { kBase, kVtr, kToolkit };

  // Anything but kVtr gives the toolkit map, so callers must rule out kBase first.
  Strings& Section() { return member_ == Member::kVtr ? file_.vtr : file_.toolkit; }
  const char* MemberName() const {
    return member_ == Member::kBase ? "base" : member_ == Member::kVtr ? "vtr" : "toolkit";
  }

  // The first message is kept. The false result is handed back by the callbacks to stop the
  // parser.
  bool Fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // Words the refusal by position: the top value, "base", a whole section, or one text inside a
  // section, where key_ names the culprit.
  bool WrongType(const char* found) {
    if (depth_ == 0) return Fail(std::string("expected a JSON object, found ") + found);
    if (depth_ == 1 && member_ == Member::kBase)
      return Fail(std::string("\"base\" must be a string or null, found ") + found);
    if (depth_ == 1) return Fail(Quote(MemberName()) + " must be an object or null, found " + found);
    return Fail(Quote(MemberName()) + ": the value of " + Quote(key_) + " must be a string or null, found " + found);
  }

  TranslationFile file_;
  int depth_ = 0;  // 0 before the top object, 1 inside it, 2 inside a section
  Member member_ = Member::kBase;
  std::string key_;  // the current key inside a section
  std::string error_;
};

}  // namespace

// *out is assigned only after a successful parse, so a refused file leaves the caller's object as
// it was, even when some sections had already been read.
Error ParseTranslationFile(std::string_view data, TranslationFile* out) {
  // The library would skip a byte-order mark silently; the format refuses it.
  if (data.starts_with("\xEF\xBB\xBF")) return NewError("the file begins with a byte-order mark");
  Handler handler;
  const bool ok = nlohmann::json::sax_parse(data.data(), data.data() + data.size(), &handler,
                                            nlohmann::json::input_format_t::json, /*strict=*/false);
  if (!ok) return NewError(handler.error().empty() ? "invalid JSON" : handler.error());
  *out = std::move(handler.file());
  return nullptr;
}

}  // namespace i18n::detail
