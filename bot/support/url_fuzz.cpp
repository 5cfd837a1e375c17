// Fuzzes URL splitting and joining, the redirect target and the request head
// built from a URL: the input is a URL, then after a zero byte a location
// (redirect) or a path (join).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/http_client.h"
#include "support/url.h"

namespace {

using tstd::String;
using tstd::StringRef;
using tstd::Url;

bool contains(StringRef text, const char* what) { return text.find(StringRef(what)) != tstd::npos; }

void check_url(StringRef text) {
  Url url = Url::parse(text);
  const size_t mark = text.find(StringRef("://", 3));
  if (mark == tstd::npos || text.empty()) {
    if (!url.empty()) std::abort();
    return;
  }
  if (url.scheme.length() != mark || url.port.empty()) std::abort();
  for (size_t i = 0; i < url.scheme.length(); ++i)
    if (url.scheme.c_str()[i] >= 'A' && url.scheme.c_str()[i] <= 'Z') std::abort();
  // The path is everything after the authority's "/", byte for byte.
  const size_t slash = text.find('/', mark + 3);
  if (slash == tstd::npos ? !url.path.empty()
                          : !url.path.view().equals(StringRef(text.data + slash + 1, text.length - slash - 1)))
    std::abort();

  // The request line carries the path escaped: no blank, control or 8-bit byte.
  String target = tstd::HttpClient::encode_path(url.path.view());
  for (size_t i = 0; i < target.length(); ++i) {
    const auto c = static_cast<unsigned char>(target.c_str()[i]);
    if (c <= 0x20 || c >= 0x7F) std::abort();
  }
  static tstd::HttpClient client;
  tstd::HttpRequest request;
  request.method.assign("GET");
  String head = client.write_request(request, url);
  if (!head.view().ends_with(StringRef("\r\n\r\n", 4)) || !head.view().starts_with(StringRef("GET /", 5))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size copies, so a read past either text is caught.
  const char* bytes = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(bytes, 0, size);
  const size_t first = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
  String url(StringRef(bytes, first));
  String second(StringRef(zero ? bytes + first + 1 : "", zero ? size - first - 1 : 0));
  check_url(url.view());

  String next = tstd::HttpClient::resolve_location(url.view(), second.view());
  if (contains(second.view(), "://") && !next.view().equals(second.view())) std::abort();
  if (!contains(second.view(), "://") && !next.view().ends_with(second.view())) std::abort();
  check_url(next.view());

  String joined = Url::join(url.view(), second.view());
  if (!contains(joined.view(), "://")) std::abort();
  check_url(joined.view());
  return 0;
}
