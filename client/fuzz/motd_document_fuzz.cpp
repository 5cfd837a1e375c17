// Fuzz entry: any bytes as a message-of-the-day page, laid out and painted at a small width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "extensions/motd_document.h"
#include "fuzz/motd_page_fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MotdPageSettings settings = MotdFilesSettings();
  // Small pages keep each run short; the size limits have their own tests.
  const std::string html(reinterpret_cast<const char*>(data), size < 65536 ? size : 65536);
  MotdDocument d;
  if (d.Build(html, 96, 512, settings)) {
    if (d.width != 96 || d.height < 1 || d.height > 512) std::abort();
    if (d.pixels.size() != static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4) std::abort();
    for (const MotdTextBox& b : d.boxes)
      if (b.boundaryX.size() != b.boundaryAt.size() || b.boundaryAt.back() > static_cast<int32_t>(b.text.size()))
        std::abort();
    d.LinkAt(10, 10);
    d.LinkAt(50, 5);
  }
  return 0;
}
