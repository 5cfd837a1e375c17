// Endpoint lists: normalising, both text forms and the racing order.
#include "internal/utils/queue/list.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "internal/config/store/json_reader.h"
#include "internal/config/store/json_writer.h"
#include "internal/utils/queue/text.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

namespace queue {

namespace {

// n hexadecimal digits at the start of s.
std::optional<uint32_t> hexValue(std::string_view s, size_t n) {
  // The length check comes first because from_chars reads up to s.data() + n, which must not pass
  // the end of the view.
  if (s.size() < n) return std::nullopt;
  uint32_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + n, v, 16);
  // A digit run that stops early is refused: for "4 " with n of 2, from_chars stops after the 4,
  // so res.ptr falls one short.
  if (res.ec != std::errc() || res.ptr != s.data() + n) return std::nullopt;
  return v;
}

// from_chars accepts a minus but no plus, so a leading plus is removed by hand, and "+-1" has to
// be refused here or it would read as -1. Trailing text or a value outside int64 gives none, which
// makes queueLess treat the name as text.
std::optional<int64_t> decimalInteger(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-') return std::nullopt;
  }
  int64_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// A number as a group name: its shortest decimal text, never an exponent.
std::string numberText(const store::JsonValue& v) {
  // The text matches what a string value would hold, so 3 and "3" in a JSON list name the same
  // group.
  if (v.kind == store::JsonValue::Kind::Int) return std::to_string(v.integer);
  if (v.kind == store::JsonValue::Kind::Uint) return std::to_string(v.unsign);
  return store::FormatDecimal(v.number);
}

}  // namespace

Entry normalize(std::string_view addr, std::string_view group) {
  return Entry{std::string(utils::TrimSpace(addr)), lowerCase(utils::TrimSpace(group))};
}

bool List::add(std::string_view addr, std::string_view group) {
  Entry e = normalize(addr, group);
  if (e.Addr.empty()) return false;
  // The comparison is exact and the first entry keeps its group. The scan is linear, so filling a
  // list costs quadratic time in its length.
  for (const Entry& have : Entries)
    if (have.Addr == e.Addr) return false;
  Entries.push_back(std::move(e));
  return true;
}

List List::Clone() const { return *this; }

// The value is built as a new string, but rest is a view into s, so the text behind s must outlive
// the result.
std::optional<Quoted> cutQuoted(std::string_view s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') return Quoted{std::move(out), s.substr(i + 1)};
    if (c == '\n') return std::nullopt;
    if (c != '\\') {
      // A byte that is not UTF-8 becomes U+FFFD, as the rune decoder gives it.
      const utils::Rune r = utils::DecodeRune(s, i);
      utils::AppendRune(out, r.cp);
      i += static_cast<size_t>(r.size);
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    const char e = s[i++];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        auto v = hexValue(s.substr(i), 2);
        if (!v) return std::nullopt;
        // Adds one raw byte, not a code point: \xc3\xa9 yields two bytes that together form a
        // single UTF-8 character.
        out += static_cast<char>(*v);
        i += 2;
        break;
      }
      case 'u':
      case 'U': {
        const size_t n = e == 'u' ? 4 : 8;
        auto v = hexValue(s.substr(i), n);
        // Surrogates and values above 0x10FFFF have no UTF-8 encoding, so they are refused before
        // AppendRune.
        if (!v || *v > 0x10FFFF || (*v >= 0xD800 && *v <= 0xDFFF)) return std::nullopt;
        utils::AppendRune(out, static_cast<char32_t>(*v));
        i += n;
        break;
      }
      default: {
        // The first octal digit is already consumed in e, so two more must remain. For \101 the
        // value goes 1, then 1*8+0 = 8, then 8*8+1 = 65, the letter A.
        if (e < '0' || e > '7' || i + 2 > s.size()) return std::nullopt;
        uint32_t v = static_cast<uint32_t>(e - '0');
        for (size_t k = 0; k < 2; ++k) {
          const char d = s[i + k];
          if (d < '0' || d > '7') return std::nullopt;
          v = v * 8 + static_cast<uint32_t>(d - '0');
        }
        // Three octal digits reach 511, but the result has to fit one byte; \400 is 256 and fails.
        if (v > 255) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
      }
    }
  }
  return std::nullopt;
}

std::optional<Entry> ParseLine(std::string_view line) {
  std::string_view t = utils::TrimSpace(line);
  // A single trailing comma is dropped before the form is chosen, so a member line copied out of a
  // JSON object parses. An unquoted address loses its final comma too.
  if (!t.empty() && t.back() == ',') t = utils::TrimSpace(t.substr(0, t.size() - 1));
  if (t.empty()) return std::nullopt;
  Entry e;
  // Unquoted text is taken whole as the address, because a colon in it may belong to host:port or
  // a URL. A group therefore needs a quoted address.
  if (t.front() != '"') {
    e = normalize(t, "");
  } else {
    std::optional<Quoted> addr = cutQuoted(t);
    if (!addr) return std::nullopt;
    std::string group;
    std::string_view rest = utils::TrimSpace(addr->rest);
    // Without a colon here, whatever follows the address is ignored, as is text after a quoted
    // group. An unquoted group instead runs to the end of the line.
    if (!rest.empty() && rest.front() == ':') {
      std::string_view g = utils::TrimSpace(rest.substr(1));
      if (!g.empty() && g.front() == '"') {
        std::optional<Quoted> quoted = cutQuoted(g);
        if (!quoted) return std::nullopt;
        group = std::move(quoted->value);
      } else {
        group = std::string(g);
      }
    }
    e = normalize(addr->value, group);
  }
  if (e.Addr.empty()) return std::nullopt;
  return e;
}

List ParseLines(const std::vector<std::string>& lines) {
  List list;
  for (const std::string& line : lines)
    if (std::optional<Entry> e = ParseLine(line)) list.add(e->Addr, e->Queue);
  return list;
}

std::string quote(std::string_view text) { return store::QuoteJSON(text, /*escapeHTML=*/false); }

std::vector<std::string> List::Lines() const {
  std::vector<std::string> out;
  out.reserve(Entries.size());
  for (const Entry& e : Entries) {
    std::string line = quote(e.Addr);
    if (!e.Queue.empty()) line += ": " + quote(e.Queue);
    out.push_back(std::move(line));
  }
  return out;
}

bool queueLess(std::string_view a, std::string_view b) {
  const std::optional<int64_t> x = decimalInteger(a), y = decimalInteger(b);
  // Equal values fall back to the text, so "01" and "1" have a fixed order instead of counting as
  // equivalent.
  if (x && y) return *x != *y ? *x < *y : a < b;
  if (x || y) return x.has_value();
  return a < b;
}

std::vector<std::vector<std::string>> List::Groups() const {
  std::set<std::string> seen;
  std::vector<std::string> names;
  std::map<std::string, std::vector<std::string>> members;
  std::vector<std::string> alone;
  for (const Entry& raw : Entries) {
    Entry e = normalize(raw.Addr, raw.Queue);
    // Repeats are dropped before the group is looked at, so the first occurrence alone decides
    // where an address goes. Entries is a public field and may hold unnormalised or repeated
    // items, hence normalize above.
    if (e.Addr.empty() || !seen.insert(e.Addr).second) continue;
    if (e.Queue.empty()) {
      alone.push_back(std::move(e.Addr));
      continue;
    }
    auto [it, fresh] = members.try_emplace(e.Queue);
    // Each name is noted once, when its group is created. The map's own byte order would put "10"
    // before "2", so names is sorted separately.
    if (fresh) names.push_back(e.Queue);
    it->second.push_back(std::move(e.Addr));
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return queueLess(a, b); });
  std::vector<std::vector<std::string>> out;
  out.reserve(names.size() + alone.size());
  for (const std::string& name : names) out.push_back(std::move(members[name]));
  // Each ungrouped address becomes a group of one, so RaceQueued tries these one after another.
  for (std::string& addr : alone) out.push_back({std::move(addr)});
  return out;
}

std::string List::MarshalJSON() const {
  store::JsonWriter w(store::JsonWriter::Layout::Compact);
  w.BeginObject();
  std::set<std::string> written;
  for (const Entry& raw : Entries) {
    Entry e = normalize(raw.Addr, raw.Queue);
    // Skipping repeats keeps the object's keys unique and keeps the first entry, as add would.
    if (e.Addr.empty() || !written.insert(e.Addr).second) continue;
    w.Key(e.Addr).String(e.Queue);
  }
  w.EndObject();
  return w.Finish().text;
}

i18n::Error List::UnmarshalJSON(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  if (t.empty() || t == "null") {
    Entries.clear();
    return nullptr;
  }
  // Checked ahead of the parser so that text such as "nul" or an array reports the wrong shape
  // instead of a syntax error.
  if (t.front() != '{') return i18n::KeyError("err_queue_expected_object");
  store::ParseResult parsed = store::ParseJSON(t);
  if (parsed.err) return parsed.err;
  return UnmarshalValue(parsed.value);
}

i18n::Error List::UnmarshalValue(const store::JsonValue& v) {
  if (v.IsNull()) {
    Entries.clear();
    return nullptr;
  }
  if (v.kind != store::JsonValue::Kind::Object) return i18n::KeyError("err_queue_expected_object");
  // Entries gather in a local list that replaces this one after the loop, so a bad value halfway
  // through changes nothing here.
  List list;
  for (const auto& [key, value] : v.members) {
    switch (value.kind) {
      // The result of add is ignored: a blank key is skipped, and of two equal keys the first one
      // stays.
      case store::JsonValue::Kind::String: list.add(key, value.text); break;
      case store::JsonValue::Kind::Null: list.add(key, ""); break;
      case store::JsonValue::Kind::Int:
      case store::JsonValue::Kind::Uint:
      case store::JsonValue::Kind::Float: list.add(key, numberText(value)); break;
      default: return i18n::Errorf("err_queue_bad_value", key);
    }
  }
  *this = std::move(list);
  return nullptr;
}

}  // namespace queue
