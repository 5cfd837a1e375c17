// Small text utilities: the boolean words of conf values and host:port splits.
#pragma once

#include "support/string.h"

namespace tstd {

// Two texts that belong together.
struct StringPair {
  String first;
  String second;
};

namespace Strings {

// "1" and "0", then yes/true/on/enable/enabled and no/false/off/disable/
// disabled compared ASCII case-insensitively; anything else the fallback.
bool to_bool(StringRef text, bool fallback);

// Splits at the last ":" into {host, port}, each trimmed of CR, LF, tab and
// space; without a ":" or with either side empty, the whole trimmed text is
// the host and the port is "80".
StringPair split_host_port(StringRef text);

}  // namespace Strings
}  // namespace tstd
