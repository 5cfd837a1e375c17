// The column table: each column's header, cell text and natural order, and
// the stable sort built on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/app/tab/tab.h"

namespace tab {

// The prepared values one sort compares, made once per record and pass.
// Only the fields the sort column reads are filled.
struct sortKey {
  ServerPtr* srv = nullptr;  // the record, in the list being sorted
  std::string name;     // lower-cased raw name
  std::string addr;     // Address
  std::string game;     // lower-cased game name
  std::string mapName;  // lower-cased map name
  std::chrono::system_clock::time_point lastVisit{};
  int64_t players = 0;
  int64_t ping = 0;
  int64_t rating = 0;
  bool password = false;
};

struct columnDef {
  std::string_view key;
  std::string_view labelKey;  // translation key of the header
  float width;                // default width
  float compactWidth;         // width in CompactWidths
  std::string (*text)(const model::GameServer&);
  // True when a comes first in the column's natural order.
  bool (*less)(const sortKey& a, const sortKey& b);
  // Fills the fields of k that less reads.
  void (*fill)(sortKey& k, const model::GameServer& s);
  bool desc;  // the natural order runs from high to low
};

// The column of a key, or null.
const columnDef* findColumn(std::string_view key);
// The cell text of a column for a record; empty for an unknown key.
std::string cellText(std::string_view key, const model::GameServer& s);
// A default width: the Spec's, else the column table's, else 100.
float columnWidth(const Spec& spec, std::string_view key);
// The translated header of a column, or the key itself when unknown.
std::string headerText(std::string_view key);
// flag exclusive-or the column's desc (false for an unknown column).
bool flipDesc(std::string_view key, bool flag);
// Sorts in place by the column's order (reversed: arguments swapped, so
// equal records keep their input order either way); an unknown column
// leaves the list as it is.
void sortServers(ServerList& records, std::string_view key, bool reversed);

// Simple per-character lower-casing, quick for ASCII.
std::string lowerText(std::string_view s);

}  // namespace tab
