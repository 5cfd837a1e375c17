// Outside input: a server link from any web page. Parsing must not crash; a
// link that parses names a normalised address and a safe password, and the
// link written back from them parses to the same server.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/a2s/addr.h"
#include "internal/link/link.h"

namespace {

// Every byte that could end or change the link's parts, as %XX.
std::string escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '_' ||
        c == '~') {
      out.push_back(ch);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool is = serverlink::Is(text);
  auto [server, err] = serverlink::Parse(text);
  // The program's arguments: the same text among others.
  auto [found, rest] = serverlink::Find({"-enableAuto", std::string(text), "x"});
  if (is != !found.empty()) std::abort();
  if (rest.size() != (is ? 2u : 3u)) std::abort();
  if (err) return 0;

  if (!is) std::abort();
  if (!serverlink::safeLinkPassword(server.password)) std::abort();
  if (server.address.empty()) std::abort();
  auto [again, again_err] = a2s::NormalizeAddressSyntax(server.address);
  if (again_err || again != server.address) std::abort();

  std::string link = "vtr://" + server.address;
  if (!server.password.empty()) link += "/" + escape(server.password);
  auto [back, back_err] = serverlink::Parse(link);
  if (back_err || back.address != server.address || back.password != server.password) std::abort();
  return 0;
}
