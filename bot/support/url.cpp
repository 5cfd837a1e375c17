// URL splitting and joining, byte by byte, without decoding anything.
#include "support/url.h"

namespace tstd {
namespace {

constexpr StringRef kBlanks("\r\n\t ", 4);

}  // namespace

Url Url::parse(StringRef text) {
  Url url;
  size_t mark = text.find(StringRef("://", 3));
  if (text.empty() || mark == npos) return url;

  url.scheme.assign(text.data, mark);
  char* s = url.scheme.data();
  for (size_t i = 0; i < url.scheme.length(); ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');

  size_t start = mark + 3;
  // Searching from start skips the two slashes of "://".
  size_t slash = text.find('/', start);
  size_t end = slash == npos ? text.length : slash;
  if (slash != npos) url.path.assign(text.data + slash + 1, text.length - slash - 1);
  StringRef authority(text.data + start, end - start);

  // Brackets are tested first because an IPv6 address has colons of its own. In "[::1]:8443" close
  // is 4, so the host is 3 bytes from index 1 and the port starts at index 6. Without a closing
  // bracket the whole authority is the host.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close != npos) {
      url.host.assign(authority.data + 1, close - 1);
      if (close + 1 < authority.length && authority[close + 1] == ':')
        url.port.assign(authority.data + close + 2, authority.length - close - 2);
    } else {
      url.host.assign(authority);
    }
  } else {
    size_t colon = authority.find(':');
    if (colon != npos) {
      url.host.assign(authority.data, colon);
      url.port.assign(authority.data + colon + 1, authority.length - colon - 1);
    } else {
      url.host.assign(authority);
    }
  }
  // Runs after both branches, so it also fills the port of "host:", where nothing follows the
  // colon. It relies on the scheme already being lower case.
  if (url.port.empty()) url.port.assign(url.scheme.equals("https") ? "443" : "80");
  return url;
}

String Url::join(StringRef base, StringRef path) {
  // Blanks go before the slashes: in "example.com// " the slashes are at the end only once the
  // blank is gone.
  StringRef b = base.trim(kBlanks);
  while (!b.empty() && b[b.length - 1] == '/') --b.length;
  StringRef p = path.trim(kBlanks);
  while (!p.empty() && p[0] == '/') {
    ++p.data;
    --p.length;
  }
  String out;
  if (b.find(StringRef("://", 3)) == npos) out.assign("http://");
  out.append(b);
  if (!p.empty()) {
    out.push_back('/');
    out.append(p);
  }
  return out;
}

}  // namespace tstd
