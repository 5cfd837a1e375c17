// The engine's argument list from the user's parameter line.
#include <unicode/uchar.h>

#include <algorithm>

#include "internal/app/launcher/internal.h"
#include "internal/utils/utf8.h"

namespace launcher {

std::vector<std::string> tokenizeLaunchArgs(std::string_view text) {
  std::vector<std::string> out;
  std::string token;
  bool open = false;  // a token has begun, possibly empty
  char quote = 0;
  for (size_t i = 0; i < text.size();) {
    const utils::Rune r = utils::DecodeRune(text, i);
    // The bytes as written, so a malformed byte reaches the engine unchanged.
    const std::string_view bytes = text.substr(i, static_cast<size_t>(r.size));
    i += static_cast<size_t>(r.size);
    if (quote) {
      open = true;
      if (r.cp == '\\' && i < text.size() && text[i] == quote) {
        token.push_back(quote);
        ++i;
      } else if (r.cp == static_cast<char32_t>(quote)) {
        quote = 0;
      } else {
        token.append(bytes);
      }
      continue;
    }
    if (r.cp == '"' || r.cp == '\'') {
      quote = static_cast<char>(r.cp);
      open = true;
    } else if (!(r.cp == utils::kReplacementChar && r.size == 1) && u_isUWhiteSpace(static_cast<UChar32>(r.cp))) {
      if (open) {
        out.push_back(std::move(token));
        token.clear();
        open = false;
      }
    } else {
      token.append(bytes);
      open = true;
    }
  }
  if (open) out.push_back(std::move(token));
  return out;
}

std::vector<std::string> engineArgs(std::string_view params, std::string_view language) {
  std::vector<std::string> args = tokenizeLaunchArgs(params);
  if (params.find("-language") != std::string_view::npos) return args;
  // The value comes from a translation file users can override: it is one
  // argument of plain letters, or the default.
  const bool plain =
      !language.empty() && std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  args.emplace_back("-language");
  args.emplace_back(plain ? language : kDefaultGameLanguage);
  return args;
}

}  // namespace launcher
