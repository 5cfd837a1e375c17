// Outside input: any bytes as a user theme file, then every colour and size
// of the theme it gives.
#include <cstdint>
#include <string_view>

#include "internal/theme/names.h"
#include "internal/theme/parse.h"
#include "internal/theme/theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const theme::bases base = [] {
    theme::bases b;
    b.dark.variant = theme::Variant::Dark;
    b.light.variant = theme::Variant::Light;
    return b;
  }();
  const theme::parsedTheme t = theme::parseTheme(std::string_view(reinterpret_cast<const char*>(data), size), base);
  if (t.err) return 0;
  const theme::Theme th(t.colors, 1.2f);
  unsigned sum = 0;
  for (auto name : {theme::ColorSelection, theme::ColorHyperlink, theme::ColorForegroundOnSuccess,
                    theme::ColorForegroundOnError, theme::ColorVtrHeader})
    sum += th.Color(name).A;
  sum += static_cast<unsigned>(th.Size(theme::SizeHelperText));
  return static_cast<int>(sum & 0);
}
