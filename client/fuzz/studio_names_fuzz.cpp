// Fuzz entry: the scan of a server's studio header for weapon names, once as given and once with its length
// field made to cover every byte, so that the tables behind the length check are reached too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine/studio_records.h"
#include "extensions/studio_name_scan.h"

namespace {

void Check(const std::vector<uint8_t>& bytes) {
  StudioNameScan scan;
  bool scanned = MinModels_ScanHeader(bytes.data(), bytes.size(), &scan);
  // What a scan may answer: a terminated internal name, an id of 0..31, no id beside a conflict.
  if (std::memchr(scan.internalName, '\0', sizeof scan.internalName) == nullptr) std::abort();
  if (scan.id < 0 || scan.id > 31) std::abort();
  if (scan.conflict && scan.id != 0) std::abort();
  if (!scanned && (scan.id != 0 || scan.conflict || scan.isItem || scan.hasWorldPrefix)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read past the header's bytes is caught.
  std::vector<uint8_t> bytes(data, data + size);
  Check(bytes);
  if (size >= sizeof(StudioHeader) && size <= 0x7FFFFFFF) {
    int32_t length = static_cast<int32_t>(size);
    std::memcpy(bytes.data() + offsetof(StudioHeader, length), &length, sizeof length);
    Check(bytes);
  }
  return 0;
}
