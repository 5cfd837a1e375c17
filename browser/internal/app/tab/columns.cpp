// The column table: each column's header, cell text and natural order, and
// the stable sort built on it.
#include "internal/app/tab/columns.h"

#include <algorithm>
#include <array>

#include "internal/i18n/i18n.h"
#include "internal/i18n/text.h"
#include "internal/utils/text.h"

namespace tab {

const std::vector<std::string> DefaultColumns{"name", "address", "game", "players", "password", "map", "latency"};
const std::vector<std::string> HistoryColumns{"name",    "address",  "game", "lastvisit",
                                              "players", "password", "map",  "latency"};
const std::vector<std::string> RatingColumns{"name",    "address",  "game", "rating",
                                             "players", "password", "map",  "latency"};

std::string lowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return i18n::text::Lower(s);
    if (u >= 'A' && u <= 'Z') c = static_cast<char>(u + ('a' - 'A'));
  }
  return out;
}

namespace {

std::string nameText(const model::GameServer& s) {
  std::string n = utils::CleanText(s.Name);
  return n.empty() ? s.Address() : n;
}
std::string addressText(const model::GameServer& s) { return s.Address(); }
std::string gameText(const model::GameServer& s) { return utils::CleanText(s.GameName); }
std::string mapText(const model::GameServer& s) { return utils::CleanText(s.MapName); }
std::string lastVisitText(const model::GameServer& s) {
  if (s.LastVisit == std::chrono::system_clock::time_point{}) return i18n::L("symbol_no");
  return i18n::FormatDateTime(i18n::L("format_datetime"), s.LastVisit);
}
std::string playersText(const model::GameServer& s) { return s.PlayersString(); }
std::string passwordText(const model::GameServer& s) {
  return s.PasswordString(i18n::L("symbol_yes"), i18n::L("symbol_no"));
}
std::string latencyText(const model::GameServer& s) { return s.PingString(i18n::L("symbol_loading")); }
std::string ratingText(const model::GameServer& s) {
  return s.RatingScore == 0 ? i18n::L("symbol_no") : std::to_string(s.RatingScore);
}

const std::array<columnDef, 9> kColumns{{
    {"name", "label_server", 320, 250, nameText,
     [](const sortKey& a, const sortKey& b) { return a.name < b.name; },
     [](sortKey& k, const model::GameServer& s) { k.name = lowerText(s.Name); }, false},
    {"address", "label_address", 200, 170, addressText,
     [](const sortKey& a, const sortKey& b) { return a.addr < b.addr; },
     [](sortKey& k, const model::GameServer& s) { k.addr = s.Address(); }, false},
    {"game", "label_game", 200, 140, gameText,
     [](const sortKey& a, const sortKey& b) { return a.game < b.game; },
     [](sortKey& k, const model::GameServer& s) { k.game = lowerText(s.GameName); }, false},
    {"lastvisit", "label_last_visit", 200, 150, lastVisitText,
     [](const sortKey& a, const sortKey& b) { return a.lastVisit > b.lastVisit; },
     [](sortKey& k, const model::GameServer& s) { k.lastVisit = s.LastVisit; }, true},
    {"players", "label_players", 80, 80, playersText,
     [](const sortKey& a, const sortKey& b) { return a.players > b.players; },
     [](sortKey& k, const model::GameServer& s) { k.players = s.Players; }, true},
    {"password", "label_password", 90, 90, passwordText,
     [](const sortKey& a, const sortKey& b) { return !a.password && b.password; },
     [](sortKey& k, const model::GameServer& s) { k.password = s.HasPassword; }, false},
    {"map", "label_map", 150, 130, mapText,
     [](const sortKey& a, const sortKey& b) { return a.mapName < b.mapName; },
     [](sortKey& k, const model::GameServer& s) { k.mapName = lowerText(s.MapName); }, false},
    {"latency", "label_ping", 90, 70, latencyText,
     [](const sortKey& a, const sortKey& b) { return a.ping < b.ping; },
     [](sortKey& k, const model::GameServer& s) { k.ping = s.Ping; }, false},
    {"rating", "label_rating", 200, 150, ratingText,
     [](const sortKey& a, const sortKey& b) { return a.rating > b.rating; },
     [](sortKey& k, const model::GameServer& s) { k.rating = s.RatingScore; }, true},
}};

}  // namespace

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

bool flipDesc(std::string_view key, bool flag) {
  const columnDef* c = findColumn(key);
  return flag != (c && c->desc);
}

void sortServers(ServerList& records, std::string_view key, bool reversed) {
  const columnDef* c = findColumn(key);
  if (!c || !c->less) return;
  std::vector<sortKey> keys(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    keys[i].srv = &records[i];
    c->fill(keys[i], *records[i]);
  }
  // Sorting pointers keeps the moves cheap; the keys stay where they are.
  std::vector<const sortKey*> order(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) order[i] = &keys[i];
  auto less = c->less;
  if (reversed)
    std::stable_sort(order.begin(), order.end(), [less](const sortKey* x, const sortKey* y) { return less(*y, *x); });
  else
    std::stable_sort(order.begin(), order.end(), [less](const sortKey* x, const sortKey* y) { return less(*x, *y); });
  ServerList sorted;
  sorted.reserve(records.size());
  for (const sortKey* k : order) sorted.push_back(std::move(*k->srv));
  records.swap(sorted);
}

}  // namespace tab
