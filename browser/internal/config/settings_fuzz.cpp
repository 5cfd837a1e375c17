// Outside input: any bytes as "Settings.json". Decoding must not crash, and
// a record that decodes, once repaired, must survive its own file form.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "internal/config/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  config::Config c = config::defaultConfig(true);
  if (c.UnmarshalJSON(text)) return 0;
  c.normalize();
  const auto first = c.MarshalJSON();
  if (first.err) std::abort();
  config::Config back = config::defaultConfig(true);
  if (back.UnmarshalJSON(first.text)) std::abort();
  back.normalize();
  if (back.MarshalJSON().text != first.text) std::abort();
  return 0;
}
