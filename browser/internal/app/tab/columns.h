// The column table: each column's header, cell text and natural order, and
// the stable sort built on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/app/tab/tab.h"

namespace tab {

// The prepared values one sort compares, made once per record and pass:
// every column's natural order is "num rising, then text rising", so a
// column that runs from high to low stores its value negated.
struct sortKey {
  int64_t num = 0;        // the column's number in rising order
  std::string_view text;  // lower-cased name, game or map, or the address
  uint32_t len = 0;       // length of text
  size_t off = 0;         // where text starts in the pass's text buffer
};

struct columnDef {
  std::string_view key;
  std::string_view labelKey;  // translation key of the header
  float width;                // default width
  float compactWidth;         // width in CompactWidths
  std::string (*text)(const model::GameServer&);
  // Fills k.num for s, or appends its text to buf.
  void (*fill)(sortKey& k, const model::GameServer& s, std::string& buf);
  bool desc;  // the natural order runs from high to low
};

// The column of a key, or null.
const columnDef* findColumn(std::string_view key);
// The cell text of a column for a record; empty for an unknown key.
std::string cellText(std::string_view key, const model::GameServer& s);
// A default width: the page's own, else the column table's, else 100.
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
void appendLower(std::string& out, std::string_view s);

}  // namespace tab
