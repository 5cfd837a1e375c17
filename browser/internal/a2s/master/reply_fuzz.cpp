// Any datagram as a master reply: records only from well-formed replies,
// each a dotted IPv4 address with a 16-bit port.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal/a2s/master/master.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<master::entry> records = master::parseMasterResponse({data, size});
  const size_t want = size >= 6 && data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF && data[3] == 0xFF &&
                              data[4] == 0x66 && data[5] == 0x0A
                          ? (size - 6) / 6
                          : 0;
  if (records.size() != want) std::abort();
  for (size_t i = 0; i < records.size(); ++i) {
    const master::entry& e = records[i];
    in_addr a{};
    if (inet_pton(AF_INET, e.ip.c_str(), &a) != 1 || std::memcmp(&a, data + 6 + 6 * i, 4) != 0) std::abort();
    if (e.port != (data[10 + 6 * i] << 8 | data[11 + 6 * i])) std::abort();
  }
  return 0;
}
