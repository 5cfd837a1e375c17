// Lower-casing of racing-group names.
#include "internal/utils/queue/text.h"

#include <unicode/uchar.h>

#include "internal/utils/utf8.h"

namespace queue {

// Lower-cases one decoded character at a time. An undecodable byte shows up as U+FFFD of size 1
// and is copied unchanged, while a genuine U+FFFD takes three bytes.
std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const utils::Rune r = utils::DecodeRune(text, i);
    if (r.cp == utils::kReplacementChar && r.size == 1) {
      out += text[i++];
      continue;
    }
    utils::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(r.cp))));
    i += static_cast<size_t>(r.size);
  }
  return out;
}

}  // namespace queue
