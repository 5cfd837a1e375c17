// Fuzz entry: the endpoint-list line parser and the JSON-object reader, with
// write-read round trips of whatever they accept.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal/utils/queue/list.h"
#include "internal/utils/utf8.h"

namespace {

bool validUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const utils::Rune r = utils::DecodeRune(s, i);
    if (r.cp == utils::kReplacementChar && r.size == 1) return false;
    i += static_cast<size_t>(r.size);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  const queue::List parsed = queue::ParseLines(lines);
  for (const queue::Entry& e : parsed.Entries) {
    // The invariants the list promises.
    if (e.Addr.empty() || queue::normalize(e.Addr, e.Queue) != e) std::abort();
  }
  // Lines written by the list read back as the same list, as does its
  // JSON-object form. Both write a byte that is not UTF-8 (plain, or made by
  // a \x or octal escape) as U+FFFD, so only lists of UTF-8 text compare.
  bool utf8 = true;
  for (const queue::Entry& e : parsed.Entries) utf8 = utf8 && validUTF8(e.Addr) && validUTF8(e.Queue);
  if (utf8) {
    if (queue::ParseLines(parsed.Lines()) != parsed) std::abort();
    queue::List back;
    if (back.UnmarshalJSON(parsed.MarshalJSON()) != nullptr || back != parsed) std::abort();
  }
  size_t members = 0;
  for (const auto& g : parsed.Groups()) members += g.size();
  if (members != parsed.Entries.size()) std::abort();

  queue::List fromJSON;
  if (fromJSON.UnmarshalJSON(text) == nullptr) {
    queue::List again;
    if (again.UnmarshalJSON(fromJSON.MarshalJSON()) != nullptr || again != fromJSON) std::abort();
  }
  return 0;
}
