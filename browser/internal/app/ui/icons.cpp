// Icons drawn as paths, recoloured by whoever draws them.
#include "internal/app/ui/icons.h"

#include <cmath>
#include <map>

namespace ui {
namespace {

// Maps a point of the 24 by 24 design grid into the target square.
struct Grid {
  // Screen position of the grid's origin, the target square's top left corner.
  ImVec2 o;
  // Pixels per grid unit. The call operator scales points only, so radii, line widths and corner
  // roundings have to be multiplied by k by the caller, or they keep one pixel size however large
  // the icon is.
  float k;
  ImVec2 operator()(float x, float y) const { return ImVec2(o.x + x * k, o.y + y * k); }
};

// Binds a grid-space painter to its name. The returned lambda holds a copy of f and builds a new
// Grid on each draw, so one shared icon serves every position, size and colour. At size 48, k is
// 2, so a 2-unit stroke is 4 pixels wide.
Icon Make(std::string name, std::function<void(ImDrawList*, const Grid&, ImU32)> f) {
  return std::make_shared<IconDef>(IconDef{std::move(name), [f](ImDrawList* dl, ImVec2 pos, float size, ImU32 c) {
                                             f(dl, Grid{pos, size / 24.0f}, c);
                                           }});
}

void Star(ImDrawList* dl, const Grid& g, ImU32 c) {
  ImVec2 pts[10];
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees, which is up because y grows downwards, and steps 36 degrees
    // clockwise. Even points are outer tips and odd ones inner notches: i = 0 gives (12, 2.5), i =
    // 1 about (14.5, 9.1).
    float a = -static_cast<float>(M_PI) / 2 + i * static_cast<float>(M_PI) / 5;
    float r = (i % 2 == 0) ? 10.0f : 4.2f;
    pts[i] = g(12 + r * std::cos(a), 12.5f + r * std::sin(a));
  }
  // Concave: fill as triangles from the centre.
  ImVec2 ctr = g(12, 12.5f);
  // The modulo joins the last point back to the first; without it, i = 9 would read past the
  // array.
  for (int i = 0; i < 10; ++i) dl->AddTriangleFilled(ctr, pts[i], pts[(i + 1) % 10], c);
}

void Globe(ImDrawList* dl, const Grid& g, ImU32 c) {
  float k = g.k;
  dl->AddCircle(g(12, 12), 9 * k, c, 32, 2 * k);
  // A quadratic curve goes only halfway to its control point: with x at 5, the meridian bulges to
  // (12 + 2 * 5 + 12) / 4 = 8.5, well inside the circle.
  dl->AddBezierQuadratic(g(12, 3), g(5, 12), g(12, 21), c, 2 * k);
  dl->AddBezierQuadratic(g(12, 3), g(19, 12), g(12, 21), c, 2 * k);
  dl->AddRectFilled(g(3, 11), g(21, 13), c);
}

void Rating(ImDrawList* dl, const Grid& g, ImU32 c) {
  dl->AddRectFilled(g(3, 13), g(8, 21), c);
  dl->AddRectFilled(g(9.5f, 6), g(14.5f, 21), c);
  dl->AddRectFilled(g(16, 10), g(21, 21), c);
}

void Eye(ImDrawList* dl, const Grid& g, ImU32 c, bool crossed) {
  float k = g.k;
  // The two lids share their corners. Their control points at y 2 and 22 put the curves' middles
  // at 7 and 17, which leaves room for the pupil, spanning 8.8 to 15.2.
  dl->AddBezierQuadratic(g(2, 12), g(12, 2), g(22, 12), c, 2 * k);
  dl->AddBezierQuadratic(g(2, 12), g(12, 22), g(22, 12), c, 2 * k);
  dl->AddCircleFilled(g(12, 12), 3.2f * k, c);
  if (crossed) dl->AddLine(g(4, 3), g(20, 21), c, 2 * k);
}

// Built on the first call and never freed, so lookups also work during static initialisation and
// at exit. Each key is repeated as the icon's own name, and the two have to be kept equal by hand.
const std::map<std::string, Icon>& Themed() {
  static const auto* m = new std::map<std::string, Icon>{
      {"arrowDropUp", Make("arrowDropUp", [](ImDrawList* dl, const Grid& g,
                                             ImU32 c) { dl->AddTriangleFilled(g(7, 14), g(12, 9), g(17, 14), c); })},
      {"arrowDropDown",
       Make("arrowDropDown",
            [](ImDrawList* dl, const Grid& g, ImU32 c) { dl->AddTriangleFilled(g(7, 10), g(17, 10), g(12, 15), c); })},
      {"visibility", Make("visibility", [](ImDrawList* dl, const Grid& g, ImU32 c) { Eye(dl, g, c, false); })},
      {"visibilityOff", Make("visibilityOff", [](ImDrawList* dl, const Grid& g, ImU32 c) { Eye(dl, g, c, true); })},
      {"search", Make("search",
                      [](ImDrawList* dl, const Grid& g, ImU32 c) {
                        dl->AddCircle(g(10, 10), 6 * g.k, c, 24, 2 * g.k);
                        dl->AddLine(g(14.5f, 14.5f), g(21, 21), c, 2.5f * g.k);
                      })},
      {"cancel", Make("cancel",
                      [](ImDrawList* dl, const Grid& g, ImU32 c) {
                        dl->AddLine(g(6, 6), g(18, 18), c, 2 * g.k);
                        dl->AddLine(g(18, 6), g(6, 18), c, 2 * g.k);
                      })},
      {"confirm", Make("confirm",
                       [](ImDrawList* dl, const Grid& g, ImU32 c) {
                         dl->AddLine(g(5, 12.5f), g(10, 17.5f), c, 2 * g.k);
                         dl->AddLine(g(10, 17.5f), g(19, 7), c, 2 * g.k);
                       })},
      {"contentCopy", Make("contentCopy",
                           [](ImDrawList* dl, const Grid& g, ImU32 c) {
                             dl->AddRect(g(8, 7), g(19, 21), c, 1.5f * g.k, 0, 2 * g.k);
                             // Just the left and top edges of the rear sheet, as the front one
                             // hides the rest.
                             dl->AddLine(g(5, 17), g(5, 3), c, 2 * g.k);
                             dl->AddLine(g(5, 3), g(15, 3), c, 2 * g.k);
                           })},
      {"folderOpen", Make("folderOpen",
                          [](ImDrawList* dl, const Grid& g, ImU32 c) {
                            dl->AddLine(g(3, 19), g(3, 5), c, 2 * g.k);
                            dl->AddLine(g(3, 5), g(9, 5), c, 2 * g.k);
                            dl->AddLine(g(9, 5), g(11, 7), c, 2 * g.k);
                            dl->AddLine(g(11, 7), g(19, 7), c, 2 * g.k);
                            dl->AddLine(g(19, 7), g(19, 10), c, 2 * g.k);
                            // The open front flap, filled over the outline and slanted 3.5 units
                            // to the right at its top.
                            dl->AddQuadFilled(g(3, 19), g(6.5f, 10), g(22, 10), g(18.5f, 19), c);
                          })},
      {"viewRefresh", Make("viewRefresh",
                           [](ImDrawList* dl, const Grid& g, ImU32 c) {
                             // Runs clockwise from 0.6 to 5.9 radians, short of a full turn (about
                             // 6.28), so a gap stays open on the right. The arc ends near (18.5,
                             // 9.4), inside the arrowhead drawn below.
                             dl->PathArcTo(g(12, 12), 7 * g.k, 0.6f, 5.9f, 24);
                             // Flags of 0 leave the arc open. Stroking also clears the draw list's
                             // path, so the next shape starts afresh.
                             dl->PathStroke(c, 0, 2 * g.k);
                             dl->AddTriangleFilled(g(17, 4), g(21, 10), g(15, 10), c);
                           })},
  };
  return *m;
}

}  // namespace

// These three are made during static initialisation, unlike the themed icons, so a global
// initialiser in another source file may still find them null.
const Icon IconFavorite = Make("star.svg", Star);
const Icon IconInternet = Make("globe.svg", Globe);
const Icon IconRating = Make("rating.svg", Rating);

Icon ThemeIcon(const std::string& name) {
  auto it = Themed().find(name);
  return it == Themed().end() ? nullptr : it->second;
}

// Accepts the null that ThemeIcon returns for an unknown name, and an icon without a painter; both
// draw nothing.
void DrawIcon(const Icon& icon, ImDrawList* dl, ImVec2 pos, float size, ImU32 color) {
  if (icon && icon->draw) icon->draw(dl, pos, size, color);
}

}  // namespace ui
