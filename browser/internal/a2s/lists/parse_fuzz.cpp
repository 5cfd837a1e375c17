// Any list text: the parsers must never fail, and what they keep must be
// well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/a2s/addr.h"
#include "internal/a2s/lists/lists.h"

// Runs arbitrary bytes through line splitting, both line parsers and the rank building, and aborts
// when a result breaks its format, so that the fuzzer reports the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = lists::SplitLines(text);
  for (const std::string& l : lines)
    if (l.empty() || l[0] == '#' || l.rfind("//", 0) == 0) std::abort();

  const std::vector<lists::sortEntry> entries = lists::parseSortEntries(lines);
  for (const lists::sortEntry& e : entries) {
    const auto [host, port] = a2s::ParseAddr(e.addr, 1);
    // Parsing and joining again must give the same text, or one server could appear under two map
    // keys.
    if (!a2s::IsPublicServer(host, port) || a2s::JoinAddr(host, port) != e.addr) std::abort();
    if (!e.color.empty() && e.color.size() != 7 && e.color.size() != 9) std::abort();
  }
  for (const auto& [addr, info] : lists::buildSortInfos(entries)) {
    // END starts at 2000000, so this bound allows a million END entries.
    if (info.Rank < 0 || info.Rank >= 3000000) std::abort();
  }
  if (auto ratings = lists::parseRatingEntries(lines)) {
    for (const store::RatingEntry& r : *ratings)
      if (r.Server.empty()) std::abort();
  }
  return 0;
}
