// The column table: each column's header, cell text and natural order, and
// the stable sort built on it.
#include "internal/app/tab/columns.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>

#include "internal/i18n/i18n.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

namespace tab {

// Describes the columns in one table, kColumns, which findColumn searches for the header, text,
// width and direction functions; an unknown key gets a fallback. sortServers fills one key per
// record, gathering texts in a shared buffer, sorts small references that carry a 16-byte prefix
// of the key, and then moves the record pointers into that order. Cells show cleaned text, while
// the sort compares the raw name, game or map in lower case.
const std::vector<std::string> DefaultColumns{"name", "address", "game", "players", "password", "map", "latency"};
const std::vector<std::string> HistoryColumns{"name",    "address",  "game", "lastvisit",
                                              "players", "password", "map",  "latency"};
const std::vector<std::string> RatingColumns{"name",    "address",  "game", "rating",
                                             "players", "password", "map",  "latency"};

void appendLower(std::string& out, std::string_view s) {
  // ASCII straight into place; the rest character by character.
  const size_t start = out.size();
  out.resize(start + s.size());
  char* d = out.data() + start;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    auto u = static_cast<unsigned char>(s[i]);
    if (u >= 0x80) break;
    d[i] = static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
  }
  // Cuts off what the quick loop did not write. The rest is appended, because lower-casing can
  // change a character's length: U+2126 takes three bytes, its lower case U+03C9 two.
  out.resize(start + i);
  while (i < s.size()) {
    auto u = static_cast<unsigned char>(s[i]);
    if (u < 0x80) {
      out.push_back(static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
      ++i;
      continue;
    }
    // A genuine U+FFFD takes three bytes, so the size of 1 tells a failed decode from that
    // character standing in the text.
    utils::Rune r = utils::DecodeRune(s, i);
    // A byte that is not UTF-8 stays as it is.
    if (r.cp == utils::kReplacementChar && r.size == 1) out.push_back(s[i]);
    else utils::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.cp))));
    i += static_cast<size_t>(r.size);
  }
}

std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  appendLower(out, s);
  return out;
}

namespace {

// A name with nothing left after cleaning shows the address. The sort still uses the raw name, so
// such a record is not placed by its address.
std::string nameText(const model::GameServer& s) {
  std::string n = utils::CleanText(s.Name);
  return n.empty() ? s.Address() : n;
}
std::string addressText(const model::GameServer& s) { return s.Address(); }
std::string gameText(const model::GameServer& s) { return utils::CleanText(s.GameName); }
std::string mapText(const model::GameServer& s) { return utils::CleanText(s.MapName); }
std::string lastVisitText(const model::GameServer& s) {
  // The clock's epoch, the default value, stands for "not visited".
  if (s.LastVisit == std::chrono::system_clock::time_point{}) return i18n::L("symbol_no");
  return i18n::FormatDateTime(i18n::L("format_datetime"), s.LastVisit);
}
std::string playersText(const model::GameServer& s) { return s.PlayersString(); }
std::string passwordText(const model::GameServer& s) {
  return s.PasswordString(i18n::L("symbol_yes"), i18n::L("symbol_no"));
}
std::string latencyText(const model::GameServer& s) { return s.PingString(i18n::L("symbol_loading")); }
std::string ratingText(const model::GameServer& s) {
  // Zero alone means no rating; a negative score is printed as a number.
  return s.RatingScore == 0 ? i18n::L("symbol_no") : std::to_string(s.RatingScore);
}

// Leaves the key alone: sortServers notes the offset and length around the call.
void lowered(sortKey&, std::string_view s, std::string& buf) { appendLower(buf, s); }

// Each fill either sets num or appends to buf, as sortServers tells the two kinds apart by an
// empty buffer. The columns that negate num are the ones with desc true, and the two must stay in
// step: 9 players become -9 and so come before 5, stored as -5.
const std::array<columnDef, 9> kColumns{{
    {"name", "label_server", 320, 250, nameText,
     [](sortKey& k, const model::GameServer& s, std::string& buf) { lowered(k, s.Name, buf); }, false},
    {"address", "label_address", 200, 170, addressText,
     [](sortKey&, const model::GameServer& s, std::string& buf) { buf += s.Address(); }, false},
    {"game", "label_game", 200, 140, gameText,
     [](sortKey& k, const model::GameServer& s, std::string& buf) { lowered(k, s.GameName, buf); }, false},
    {"lastvisit", "label_last_visit", 200, 150, lastVisitText,
     [](sortKey& k, const model::GameServer& s, std::string&) { k.num = -s.LastVisit.time_since_epoch().count(); },
     true},
    {"players", "label_players", 80, 80, playersText,
     [](sortKey& k, const model::GameServer& s, std::string&) { k.num = -int64_t{s.Players}; }, true},
    {"password", "label_password", 90, 90, passwordText,
     [](sortKey& k, const model::GameServer& s, std::string&) { k.num = s.HasPassword ? 1 : 0; }, false},
    {"map", "label_map", 150, 130, mapText,
     [](sortKey& k, const model::GameServer& s, std::string& buf) { lowered(k, s.MapName, buf); }, false},
    {"latency", "label_ping", 90, 70, latencyText,
     [](sortKey& k, const model::GameServer& s, std::string&) { k.num = s.Ping; }, false},
    {"rating", "label_rating", 200, 150, ratingText,
     [](sortKey& k, const model::GameServer& s, std::string&) { k.num = -s.RatingScore; }, true},
}};

}  // namespace

// Built on first use and never freed, so the reference stays good even while statics are destroyed
// at exit.
const WidthMap& CompactWidths() {
  static const WidthMap* m = [] {
    auto* w = new WidthMap;
    for (const auto& c : kColumns) (*w)[std::string(c.key)] = c.compactWidth;
    return w;
  }();
  return *m;
}

const columnDef* findColumn(std::string_view key) {
  for (const auto& c : kColumns)
    if (c.key == key) return &c;
  return nullptr;
}

std::string cellText(std::string_view key, const model::GameServer& s) {
  const columnDef* c = findColumn(key);
  return c ? c->text(s) : std::string();
}

float columnWidth(const Spec& spec, std::string_view key) {
  // A page's own widths may cover some columns only; a missing one falls through to the table.
  if (spec.Widths) {
    auto it = spec.Widths->find(key);
    if (it != spec.Widths->end()) return it->second;
  }
  const columnDef* c = findColumn(key);
  return c ? c->width : 100;
}

std::string headerText(std::string_view key) {
  const columnDef* c = findColumn(key);
  return c ? i18n::L(c->labelKey) : std::string(key);
}

// Exclusive-or undoes itself, so one function turns a reversal into a descending flag and back:
// for players false gives true, and true gives false.
bool flipDesc(std::string_view key, bool flag) {
  const columnDef* c = findColumn(key);
  return flag != (c && c->desc);
}

namespace {

// What the sort moves: a 128-bit prefix of the key that orders like the key
// itself (the number biased to unsigned, or the text's first 16 bytes
// big-endian and zero-padded) and the record's position.
struct sortRef {
  uint64_t head, head2;
  uint32_t index;
};

// Asking for the texts reads the record itself, so sortServers requests records 16 ahead and their
// texts only 8 ahead.
void prefetchTexts(const model::GameServer& s) {
  __builtin_prefetch(s.Name.data());
  __builtin_prefetch(s.MapName.data());
}

// "ab" gives 0x6162000000000000, which is below "abc" with 0x6162630000000000. The unsigned cast
// keeps bytes from 0x80 up above ASCII. A real zero byte looks like padding, so equal heads do not
// prove equal texts.
uint64_t textHead(std::string_view t, size_t from) {
  uint64_t h = 0;
  for (size_t j = from; j < from + 8; ++j) h = h << 8 | (j < t.size() ? static_cast<unsigned char>(t[j]) : 0);
  return h;
}

}  // namespace

void sortServers(ServerList& records, std::string_view key, bool reversed) {
  const columnDef* c = findColumn(key);
  // Past this point the list must hold no null pointer, since every record is dereferenced.
  if (!c || !c->fill) return;
  const size_t n = records.size();
  std::vector<sortKey> keys(n);
  std::string buf;
  buf.reserve(n * 32);
  for (size_t i = 0; i < n; ++i) {
    // The records and their texts lie all over the heap: ask for them a
    // few records ahead.
    if (i + 16 < n) __builtin_prefetch(records[i + 16].get());
    if (i + 8 < n) prefetchTexts(*records[i + 8]);
    keys[i].off = buf.size();
    c->fill(keys[i], *records[i], buf);
    keys[i].len = static_cast<uint32_t>(buf.size() - keys[i].off);
  }
  // Also false for a text column whose texts are all empty. Every num is then 0, all heads are
  // equal and the input order stays.
  const bool text = !buf.empty();
  std::vector<sortRef> refs(n);
  for (size_t i = 0; i < n; ++i) {
    // Views only once the buffer has stopped growing.
    keys[i].text = std::string_view(buf.data() + keys[i].off, keys[i].len);
    // For numbers, flipping the sign bit makes unsigned order match signed order: -9 becomes
    // 0x7FFFFFFFFFFFFFF7 and 0 becomes 0x8000000000000000.
    if (text) refs[i] = {textHead(keys[i].text, 0), textHead(keys[i].text, 8), static_cast<uint32_t>(i)};
    else refs[i] = {static_cast<uint64_t>(keys[i].num) ^ (uint64_t{1} << 63), 0, static_cast<uint32_t>(i)};
  }
  // Equal heads of texts fall back to the whole texts; records that are
  // still equal keep their input order, so this order is the stable one
  // (and reversing swaps only the keys, not the positions).
  const sortKey* k = keys.data();
  auto order = [k, text, reversed](const sortRef& a, const sortRef& b) {
    if (a.head != b.head) return reversed ? b.head < a.head : a.head < b.head;
    if (a.head2 != b.head2) return reversed ? b.head2 < a.head2 : a.head2 < b.head2;
    if (text) {
      int cmp = k[a.index].text.compare(k[b.index].text);
      if (cmp != 0) return reversed ? cmp > 0 : cmp < 0;
    }
    return a.index < b.index;
  };
  std::stable_sort(refs.begin(), refs.end(), order);
  ServerList sorted;
  sorted.reserve(n);
  // Each index occurs once in refs, so no pointer is moved from twice; the emptied ones leave with
  // the old list.
  for (const sortRef& r : refs) sorted.push_back(std::move(records[r.index]));
  records.swap(sorted);
}

}  // namespace tab
