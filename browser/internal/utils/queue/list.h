// Endpoint lists: ordered addresses or URLs, each optionally in a named
// racing group, with a one-entry-per-line text form and a JSON-object form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/config/store/json_reader.h"
#include "internal/i18n/i18n.h"

namespace queue {

struct Entry {
  std::string Addr;   // a host:port address or a web URL
  std::string Queue;  // racing-group name; empty means ungrouped

  bool operator==(const Entry&) const = default;
};

// Entries added through add (and so through ParseLines and UnmarshalJSON)
// have a trimmed, non-empty Addr, a trimmed lower-case Queue, and no two
// share an Addr.
struct List {
  std::vector<Entry> Entries;

  // Appends the normalised entry unless its address is empty or already
  // listed; true when it was appended.
  bool add(std::string_view addr, std::string_view group);
  List Clone() const;
  // One line per entry, in list order: the address as a JSON string, and
  // when grouped ": " and the group as a JSON string.
  std::vector<std::string> Lines() const;
  // The addresses in racing order: the groups sorted by queueLess, each with
  // its addresses in list order, then one group per ungrouped entry.
  std::vector<std::vector<std::string>> Groups() const;
  // {"addr":"group",...} without white space; {} when empty.
  std::string MarshalJSON() const;
  // Replaces the entries on success; an empty text or null gives an empty
  // list. On failure the list is left as it was.
  i18n::Error UnmarshalJSON(std::string_view text);
  // The same for a value already parsed (a member of a larger file).
  i18n::Error UnmarshalValue(const store::JsonValue& v);

  bool operator==(const List&) const = default;
};

// The address trimmed; the group trimmed and lower-cased.
Entry normalize(std::string_view addr, std::string_view group);

// One line of the text form; none for an empty or malformed line.
std::optional<Entry> ParseLine(std::string_view line);
List ParseLines(const std::vector<std::string>& lines);

// Reads the quoted string that text begins with (escapes \a \b \f \n \r \t
// \v \\ \" \xHH \uHHHH \UHHHHHHHH and three octal digits).
struct Quoted {
  std::string value;
  std::string_view rest;  // what follows the closing quote
};
std::optional<Quoted> cutQuoted(std::string_view text);

// text as a JSON string with <, > and & left as they are.
std::string quote(std::string_view text);

// Group order: decimal integers (optionally signed) first, by value, then
// by text; then the other names byte by byte.
bool queueLess(std::string_view a, std::string_view b);

}  // namespace queue
