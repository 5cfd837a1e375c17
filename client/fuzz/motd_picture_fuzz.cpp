// Fuzz entry: any bytes as a picture of the page: decoded within the limits, drawn and tiled into a small canvas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "extensions/motd_canvas.h"
#include "extensions/motd_images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  MotdImage image;
  if (MotdImage_Decode(bytes, 64u << 20, image)) {
    if (image.width < 1 || image.height < 1 || image.width > 4096 || image.height > 4096) std::abort();
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) std::abort();
    std::vector<uint8_t> pixels(32 * 32 * 4);
    MotdCanvas canvas(pixels.data(), 32, 32);
    canvas.DrawImage(image, {-3, 2, 40, 7}, {0, 0, 32, 32});
    canvas.DrawImageTiled(image, -1000003, 5, 3, 2, true, true, {1, 1, 30, 30});
  }
  // The same bytes as the text of a reference.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<uint8_t> decoded = MotdBase64_Decode(text);
  if (decoded.size() > size * 3 / 4 + 1) std::abort();
  const std::string path = MotdImageLoader_LocalPath(text);
  if (path.find("..") != std::string::npos || path.find(':') != std::string::npos) std::abort();
  return 0;
}
