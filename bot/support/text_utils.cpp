// Boolean words and host:port splitting.
#include "support/text_utils.h"

namespace tstd::Strings {

bool to_bool(StringRef text, bool fallback) {
  if (text.equals("1")) return true;
  if (text.equals("0")) return false;
  for (const char* word : {"yes", "true", "on", "enable", "enabled"})
    if (iequals(text, word)) return true;
  for (const char* word : {"no", "false", "off", "disable", "disabled"})
    if (iequals(text, word)) return false;
  return fallback;
}

StringPair split_host_port(StringRef text) {
  const StringRef blanks("\r\n\t ");
  StringRef all = text.trim(blanks);
  // Each early return hands back this default, so "db:" comes back whole as host "db:" with port
  // "80", its colon kept.
  StringPair out{String(all), String("80")};
  if (all.empty()) return out;
  size_t colon = all.rfind(":");
  if (colon == npos) return out;
  // The first trim only reached the outer ends, so blanks beside the colon need this one: "a : 81"
  // gives "a" and "81".
  StringRef host = StringRef(all.data, colon).trim(blanks);
  StringRef port = StringRef(all.data + colon + 1, all.length - colon - 1).trim(blanks);
  if (host.empty() || port.empty()) return out;
  out.first.assign(host);
  out.second.assign(port);
  return out;
}

}  // namespace tstd::Strings
