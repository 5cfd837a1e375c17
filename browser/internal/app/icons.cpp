// The status bar's icons.
#include "internal/app/icons.h"

#include <cmath>

namespace app {
namespace {

// Builds each status bar icon as a drawing function over a 24-unit grid. Make() wraps a shape so
// that every draw gets a Grid for the current position and size, which turns grid points into
// pixels. Lengths such as line widths and radii do not pass through the Grid's call, so shapes
// multiply them by k themselves. Each icon is a function static, built on first use and shared by
// later callers.
struct Grid {
  ImVec2 o;
  float k;
  ImVec2 operator()(float x, float y) const { return ImVec2(o.x + x * k, o.y + y * k); }
};

template <class F>
ui::Icon Make(const char* name, F f) {
  // The shape is copied into the stored function, so it outlives this call. A new Grid is made per
  // draw, which lets one icon serve several sizes.
  return std::make_shared<ui::IconDef>(ui::IconDef{name, [f](ImDrawList* dl, ImVec2 pos, float size, ImU32 c) {
                                                     f(dl, Grid{pos, size / 24.0f}, c);
                                                   }});
}

}  // namespace

ui::Icon IconLogin() {
  static const ui::Icon icon = Make("login", [](ImDrawList* dl, const Grid& g, ImU32 c) {
    float k = g.k;
    dl->AddLine(g(13, 3), g(20, 3), c, 2 * k);
    dl->AddLine(g(20, 3), g(20, 21), c, 2 * k);
    dl->AddLine(g(20, 21), g(13, 21), c, 2 * k);
    // The shaft ends at x 14, inside the head that spans 11 to 16, so no gap shows between them.
    dl->AddLine(g(3, 12), g(14, 12), c, 2 * k);
    dl->AddTriangleFilled(g(11, 7), g(16, 12), g(11, 17), c);
  });
  return icon;
}

ui::Icon IconPlay() {
  static const ui::Icon icon = Make(
      "play", [](ImDrawList* dl, const Grid& g, ImU32 c) { dl->AddTriangleFilled(g(7, 4), g(20, 12), g(7, 20), c); });
  return icon;
}

ui::Icon IconPlus() {
  static const ui::Icon icon = Make("plus", [](ImDrawList* dl, const Grid& g, ImU32 c) {
    dl->AddRectFilled(g(11, 4), g(13, 20), c);
    dl->AddRectFilled(g(4, 11), g(20, 13), c);
  });
  return icon;
}

ui::Icon IconDelete() {
  static const ui::Icon icon = Make("delete", [](ImDrawList* dl, const Grid& g, ImU32 c) {
    dl->AddRectFilled(g(5, 5), g(19, 7), c);
    dl->AddRectFilled(g(9, 3), g(15, 5), c);
    dl->AddRectFilled(g(6, 8), g(18, 21), c, 1.5f * g.k);
  });
  return icon;
}

ui::Icon IconRefresh() {
  static const ui::Icon icon = [] {
    // The kit's icon is preferred and the plain circle is the fallback. The choice is made once,
    // on the first call, and kept.
    if (ui::Icon kit = ui::ThemeIcon("viewRefresh")) return kit;
    return Make("viewRefresh",
                [](ImDrawList* dl, const Grid& g, ImU32 c) { dl->AddCircle(g(12, 12), 7 * g.k, c, 24, 2 * g.k); });
  }();
  return icon;
}

ui::Icon IconStop() {
  static const ui::Icon icon = Make(
      "stop", [](ImDrawList* dl, const Grid& g, ImU32 c) { dl->AddRectFilled(g(6, 6), g(18, 18), c, 1.5f * g.k); });
  return icon;
}

ui::Icon IconSettings() {
  static const ui::Icon icon = Make("settings", [](ImDrawList* dl, const Grid& g, ImU32 c) {
    const float pi = static_cast<float>(M_PI);
    for (int i = 0; i < 8; ++i) {
      float a = static_cast<float>(i) * pi / 4;
      // A tooth spans 0.35 radians either side of its axis at radius 6 and 0.2 at radius 10. Both
      // ends are thus about 4 units wide, and the sides run nearly parallel.
      float cb = std::cos(a + 0.35f), sb = std::sin(a + 0.35f);
      float cm = std::cos(a - 0.35f), sm = std::sin(a - 0.35f);
      dl->AddQuadFilled(g(12 + 6 * cm, 12 + 6 * sm), g(12 + 10 * std::cos(a - 0.2f), 12 + 10 * std::sin(a - 0.2f)),
                        g(12 + 10 * std::cos(a + 0.2f), 12 + 10 * std::sin(a + 0.2f)), g(12 + 6 * cb, 12 + 6 * sb), c);
    }
    // A stroke of 3 around radius 5 covers 3.5 to 6.5, which overlaps the teeth's feet at 6 and
    // leaves the centre open.
    dl->AddCircle(g(12, 12), 5 * g.k, c, 24, 3 * g.k);
  });
  return icon;
}

}  // namespace app
