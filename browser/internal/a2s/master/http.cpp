// HTTP text mirrors of the master list: one address per line.
#include "internal/a2s/addr.h"
#include "internal/a2s/lists/lists.h"
#include "internal/a2s/master/master.h"

namespace master {

// Reads a master list from an HTTP mirror and reduces it to public addresses in ip:port form.
// queryHTTPMirror repeats fetchServersFromURL until a listing has servers, and a partial listing
// is enough to end the tries.
bool isHTTPLink(std::string_view endpoint) {
  const std::string lower = a2s::lowerASCII(endpoint);
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::optional<Listing> fetchServersFromURL(std::stop_token ctx, const std::string& url) {
  lists::Text text = lists::FetchText(web::Context{ctx}, url);
  if (!text.usable) return std::nullopt;
  std::string_view body = text.body;
  if (!text.complete) {
    // The last line may be broken: keep what came before its line feed.
    const size_t nl = body.rfind('\n');
    body = nl == std::string_view::npos ? std::string_view() : body.substr(0, nl);
  }
  Listing out;
  out.complete = text.complete;
  for (const std::string& line : lists::SplitLines(body)) {
    const auto [host, port] = a2s::ParseAddr(line, a2s::kDefaultGamePort);
    if (!host.empty() && a2s::IsPublicServer(host, port)) out.servers.push_back(a2s::JoinAddr(host, port));
  }
  return out;
}

std::optional<Listing> queryHTTPMirror(std::stop_token ctx, const std::string& url) {
  std::optional<Listing> last;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (ctx.stop_requested()) return std::nullopt;
    last = fetchServersFromURL(ctx, url);
    if (last && !last->servers.empty()) break;
  }
  // After three tries this may be an empty listing or none.
  return last;
}

}  // namespace master
