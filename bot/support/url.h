// Url: a URL split into scheme, host, port and path, and the joining of a base with a path.
#pragma once

#include "support/string.h"

namespace tstd {

struct Url {
  String scheme;  // lower case; empty for the empty Url
  String host;    // as written, without IPv6 brackets
  String port;    // as written; "443" for https and "80" otherwise when absent
  String path;    // everything after the authority's "/", query included

  // A text without "://" gives the empty Url; nothing else fails.
  static Url parse(StringRef text);
  // base and path trimmed of blanks and joined by one "/"; "http://" is put
  // in front of a base without a scheme.
  static String join(StringRef base, StringRef path);

  bool empty() const { return scheme.empty() && host.empty() && port.empty() && path.empty(); }
};

}  // namespace tstd
