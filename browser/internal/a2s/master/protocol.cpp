// The master-server page messages.
#include <cstdio>

#include "internal/a2s/master/master.h"

namespace master {
namespace {

// Builds the request for one page of a master's list and decodes the reply, a 6-byte header
// followed by 6-byte records.
constexpr uint8_t kReplyHeader[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0x66, 0x0A};
constexpr std::string_view kFilter = "\\gamedir\\dunmark";

}  // namespace

std::vector<uint8_t> masterRequest(std::string_view seed) {
  std::vector<uint8_t> out = {0x31, 0xFF};
  out.insert(out.end(), seed.begin(), seed.end());
  out.push_back(0);
  out.insert(out.end(), kFilter.begin(), kFilter.end());
  out.push_back(0);
  return out;
}

std::vector<entry> parseMasterResponse(std::span<const uint8_t> bytes) {
  std::vector<entry> out;
  if (bytes.size() < 6 || !std::equal(bytes.begin(), bytes.begin() + 6, kReplyHeader)) return out;
  out.reserve((bytes.size() - 6) / 6);
  // Leftover bytes too few for a record are ignored.
  for (size_t i = 6; i + 6 <= bytes.size(); i += 6) {
    char ip[16];
    std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]);
    // The port comes high byte first: 0x69 0x87 gives 27015.
    out.push_back({ip, bytes[i + 4] << 8 | bytes[i + 5]});
  }
  return out;
}

}  // namespace master
