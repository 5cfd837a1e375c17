// The few services of the utils and i18n packages the kit leans on.
#include "internal/app/ui/deps.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "internal/app/ui/utf8.h"

namespace ui {

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "recovered panic: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "recovered panic: unknown failure\n");
  }
}

void GuardedGo(std::function<void()> fn) {
  std::thread([fn = std::move(fn)] { Guarded(fn); }).detach();
}

std::string CleanedText(std::string_view s) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < s.size();) {
    char32_t r = NextChar(s, i);
    if (r == 0xFFFD || r < 0x20 || (r >= 0x7F && r < 0xA0)) {
      space = !out.empty();
      continue;
    }
    if (r == ' ') {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    AppendChar(out, r);
  }
  return out;
}

std::string TruncatedText(std::string_view s, int n) {
  if (n <= 0) return "";
  if (CharCount(s) <= static_cast<size_t>(n)) return std::string(s);
  size_t i = 0;
  for (int k = 0; k < n; ++k) NextChar(s, i);
  std::string out(s.substr(0, i));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\u2026";
}

std::string Translate(std::string_view key) {
  if (key == "label_copied") return "Copied";
  return std::string(key);
}

}  // namespace ui
