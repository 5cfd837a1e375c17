// Host version comparison: equal accepts, an older host is refused, a newer major is incompatible.
#include "server/meta_version.h"

#include <cstring>

#include "engine/game.h"
#include "engine/meta_api.h"
#include "support/string.h"

namespace bot::meta {

namespace {

// "major:minor" in decimal; false for anything else, read only within the text.
bool SplitVersion(const char* text, long& major, long& minor) {
  if (text == nullptr) return false;
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  auto number = [](const char* from, const char* to, long& out) {
    // Refuses an empty part, as in ":13", and more than nine digits. The largest accepted value,
    // 999999999, fits even a 32-bit long, so the sum below cannot overflow.
    if (from == to || to - from > 9) return false;
    out = 0;
    for (const char* p = from; p < to; ++p) {
      if (*p < '0' || *p > '9') return false;
      out = out * 10 + (*p - '0');
    }
    return true;
  };
  // The second part runs to the end of the text, so in "5:13:1" the extra colon is not a digit and
  // the whole text is refused.
  return number(text, colon, major) && number(colon + 1, colon + std::strlen(colon), minor);
}

}  // namespace

bool CheckHostVersion(const char* host_version, const tstd::Lambda<void(const char*)>& log) {
  // Equal texts are accepted without a log line. A null text goes on and appears as empty in the
  // mismatch line.
  if (host_version != nullptr && std::strcmp(host_version, kMetaInterfaceVersion) == 0) return true;
  tstd::String line;
  line.assignf("%s: meta-interface version mismatch (metamod: %s, %s: %s)", kProductName,
               host_version != nullptr ? host_version : "", kProductName, kMetaInterfaceVersion);
  log(line.c_str());
  long host_major = 0, host_minor = 0, own_major = 0, own_minor = 0;
  SplitVersion(kMetaInterfaceVersion, own_major, own_minor);
  if (!SplitVersion(host_version, host_major, host_minor)) return false;
  // If the plug-in's own version were 5:13, a host with 5:12 or 4:20 would be refused here, 5:14
  // would be accepted after the mismatch line, and 6:0 would be refused by the next test.
  if (host_major < own_major || (host_major == own_major && host_minor < own_minor)) {
    log("metamod version is too old for this plugin; update metamod");
    return false;
  }
  if (host_major > own_major) {
    log("metamod version is incompatible with this plugin; please find a newer version of this plugin");
    return false;
  }
  return true;
}

}  // namespace bot::meta
