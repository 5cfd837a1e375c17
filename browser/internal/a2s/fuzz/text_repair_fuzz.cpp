// Fuzz entry: server text repair on arbitrary bytes. The result is always
// valid UTF-8 within the cleaning limit, repairing it again changes nothing,
// and valid UTF-8 input keeps its letters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/a2s/text_repair.h"
#include "internal/utils/text.h"
#include "internal/utils/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = a2s::toUTF8(in);
  if (!utils::ValidUTF8(utf8)) std::abort();
  if (utils::ValidUTF8(in) && utf8 != in) std::abort();
  // Each input byte yields at most one character of up to three bytes.
  if (utf8.size() > 3 * size) std::abort();

  const std::string fixed = a2s::fixEncoding(in);
  if (!utils::ValidUTF8(fixed)) std::abort();
  if (utils::RuneCount(fixed) > utils::kCleanTextLimit) std::abort();
  if (a2s::fixEncoding(fixed) != fixed) std::abort();
  if (fixed != utils::CleanText(utf8)) std::abort();
  return 0;
}
