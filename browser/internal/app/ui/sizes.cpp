// Dialog sizes by the user's text size, and dialog titles cut to fit.
#include "internal/app/ui/sizes.h"

#include <algorithm>

#include "internal/app/ui/canvas.h"
#include "internal/app/ui/deps.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/text.h"
#include "internal/app/ui/theme.h"
#include "internal/app/ui/utf8.h"

namespace ui {

// Sizes dialogs from design lengths and shortens their titles. The canvas and font forms gather
// their inputs and hand them to DialogSizeIn and DialogTitleWith, which do the arithmetic on plain
// values and so can run without a window.
ImVec2 DialogSizeIn(ImVec2 canvas, float width, float height) {
  ImVec2 s(Scaled(width), Scaled(height));
  if (canvas.x > 0 && canvas.y > 0) {
    s.x = std::min(s.x, canvas.x * 0.95f);
    s.y = std::min(s.y, canvas.y * 0.95f);
  }
  return s;
}

ImVec2 DialogSize(const Canvas* c, float width, float height) {
  return DialogSizeIn(c ? c->Size() : ImVec2(0, 0), width, height);
}

std::string DialogTitleWith(std::string_view text, float dialogWidth, float innerPadding,
                            const std::function<float(std::string_view)>& measure) {
  std::string t = DisplayText(text);
  float avail = dialogWidth - 32 - 2 * innerPadding;
  // With no room left the title comes back whole, not cut to nothing.
  if (avail <= 0 || measure(t) <= avail) return t;
  int lo = 0, hi = static_cast<int>(CharCount(t));
  while (lo < hi) {
    // Rounding up keeps the search moving: with lo 8 and hi 9, rounding down would pick 8 again
    // and loop forever on lo = mid.
    int mid = (lo + hi + 1) / 2;
    if (measure(TruncatedText(t, mid)) <= avail) lo = mid;
    else hi = mid - 1;
  }
  return TruncatedText(t, lo);
}

std::string DialogTitle(std::string_view text, float dialogWidth) {
  ImFont* bold = Font(FontStyle::Bold, FontSize::Text);
  return DialogTitleWith(text, dialogWidth, ThemeSize("innerPadding"),
                         [bold](std::string_view s) { return MeasureText(s, bold).x; });
}

}  // namespace ui
