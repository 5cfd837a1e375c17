// The message-of-the-day canvas: blending, clipping and the four drawing primitives.
#include "extensions/motd_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rectangles as half-open 64-bit spans, so no edge sum overflows.
struct Span {
  int64_t x0, y0, x1, y1;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// A negative width or height counts as zero, so such a rectangle becomes an empty span at its own
// origin. With x = 2147483647 and width 10 the right edge is 2147483657, which 64 bits hold and 32
// would not.
Span ToSpan(const MotdRect& r) {
  const int64_t w = std::max<int64_t>(0, r.width), h = std::max<int64_t>(0, r.height);
  return {r.x, r.y, int64_t{r.x} + w, int64_t{r.y} + h};
}

// The overlap of two spans. When they are apart the end is pulled back to the start, so no extent
// goes negative: [0, 10) and [20, 30) first give 20 to 10, then 20 to 20.
Span Meet(const Span& a, const Span& b) {
  Span s{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  if (s.x1 < s.x0) s.x1 = s.x0;
  if (s.y1 < s.y0) s.y1 = s.y0;
  return s;
}

// Narrowing to 32 bits loses nothing for a span made by Meet from rectangles: its start is one of
// their starts and it is no wider than either of them.
MotdRect FromSpan(const Span& s) {
  return {static_cast<int32_t>(s.x0), static_cast<int32_t>(s.y0), static_cast<int32_t>(s.x1 - s.x0),
          static_cast<int32_t>(s.y1 - s.y0)};
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The empty test comes before the cast, since a negative extent would turn into a huge unsigned
// count and use up the budget.
uint64_t Area(const Span& s) { return s.Empty() ? 0 : static_cast<uint64_t>(s.x1 - s.x0) * (s.y1 - s.y0); }

}  // namespace

// Rectangles that do not touch give a width or height of zero, never a negative one.
MotdRect MotdRect_Intersect(const MotdRect& a, const MotdRect& b) { return FromSpan(Meet(ToSpan(a), ToSpan(b))); }

// Only the colour is prepared here. The table stays unfilled until BlendRow meets a partly covered
// pixel, because under_ starts at -1, which no stored alpha equals.
MotdCanvas::RowBlend::RowBlend(int r, int g, int b, int alpha)
    : alpha_(alpha),
      solid_{static_cast<uint8_t>(std::clamp(r, 0, 255)), static_cast<uint8_t>(std::clamp(g, 0, 255)),
             static_cast<uint8_t>(std::clamp(b, 0, 255)), static_cast<uint8_t>(std::clamp(alpha, 0, 255))} {}

void MotdCanvas::RowBlend::Over(int d) {
  // Every result for this destination alpha, by the pixel rule: a primitive meets few of them, so each costs
  // 768 divisions once and then a lookup per channel.
  under_ = d;
  // Alpha 128 over an opaque pixel gives k = 127 and a sum of 255, so a channel of 200 over 100
  // becomes (200 * 128 + 100 * 127) / 255 = 150. BlendRow calls this only for alphas from 1 to
  // 254, so the sum is never zero and never above 255.
  const int k = (255 - alpha_) * d / 255;
  sum_ = static_cast<uint8_t>(alpha_ + k);
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table_[c][v] = static_cast<uint8_t>((solid_[c] * alpha_ + v * k) / sum_);
}

// Nothing here checks the canvas bounds: the caller must already have limited x0, x1 and y to the
// clip.
void MotdCanvas::BlendRow(int64_t x0, int64_t x1, int64_t y, RowBlend& blend) {
  if (blend.alpha_ <= 0 || x1 <= x0) return;
  uint8_t* p = pixels_ + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x0)) * 4;
  uint8_t* const end = p + static_cast<size_t>(x1 - x0) * 4;
  if (blend.alpha_ >= 255) {
    for (; p < end; p += 4) std::memcpy(p, blend.solid_, 4);
    return;
  }
  for (; p < end; p += 4) {
    const int d = p[3];
    // An untouched pixel takes the colour with its own alpha. The blending rule would give the
    // same result, but going through it would replace the table held for another destination
    // alpha.
    if (d == 0) {
      std::memcpy(p, blend.solid_, 4);
      continue;
    }
    // A row over an even background fills the table once; it is filled again only when the
    // destination alpha changes from one pixel to the next.
    if (d != blend.under_) blend.Over(d);
    p[0] = blend.table_[0][p[0]];
    p[1] = blend.table_[1][p[1]];
    p[2] = blend.table_[2][p[2]];
    p[3] = blend.sum_;
  }
}

// Starting from the whole canvas keeps the result inside the pixel buffer whatever was pushed, and
// the primitives rely on that when they write without further checks. The whole stack is walked on
// each call, so callers take the clip once per primitive.
MotdRect MotdCanvas::CurrentClip() const {
  Span s{0, 0, width_, height_};
  for (const MotdRect& c : clips_) s = Meet(s, ToSpan(c));
  return FromSpan(s);
}

void MotdCanvas::BlendPixel(int x, int y, int r, int g, int b, int alpha) {
  if (!pixels_) return;
  const Span c = ToSpan(CurrentClip());
  // The clip is tested before Spend, so a pixel outside it costs no budget.
  if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return;
  if (!Spend(1)) return;
  Blend(x, y, r, g, b, alpha);
}

void MotdCanvas::FillRect(const MotdRect& rect, const MotdRgba& color) {
  if (!pixels_ || color.a <= 0) return;
  const Span s = Meet(ToSpan(rect), ToSpan(CurrentClip()));
  // The clipped area is paid for before the first row, so a rectangle is painted whole or not at
  // all.
  if (!Spend(Area(s))) return;
  RowBlend blend(color.r, color.g, color.b, color.a);
  for (int64_t y = s.y0; y < s.y1; ++y) BlendRow(s.x0, s.x1, y, blend);
}

void MotdCanvas::FillRoundedRect(const MotdRect& rect, const MotdRadii& radii, const MotdRgba& color,
                                 const MotdRect& clip) {
  if (!pixels_ || color.a <= 0) return;
  const Span box = ToSpan(rect);
  const Span s = Meet(Meet(box, ToSpan(CurrentClip())), ToSpan(clip));
  if (s.Empty() || !Spend(Area(s))) return;
  // An elliptical corner is drawn as a circle of its smaller radius: 10 by 6 becomes 6. A negative
  // radius becomes 0, a square corner.
  auto radius = [](int a, int b) { return std::max(0.0, static_cast<double>(std::min(a, b))); };
  const double rtl = radius(radii.topLeftX, radii.topLeftY), rtr = radius(radii.topRightX, radii.topRightY);
  const double rbr = radius(radii.bottomRightX, radii.bottomRightY), rbl = radius(radii.bottomLeftX, radii.bottomLeftY);
  RowBlend blend(color.r, color.g, color.b, color.a);
  for (int64_t y = s.y0; y < s.y1; ++y) {
    const double cy = static_cast<double>(y) + 0.5;
    // The corners this row passes through; between them every pixel is covered whole.
    const bool tl = rtl > 0.0 && cy<box.y0 + rtl, tr = rtr> 0.0 && cy < box.y0 + rtr;
    const bool br = rbr > 0.0 && cy > box.y1 - rbr, bl = rbl > 0.0 && cy > box.y1 - rbl;
    int64_t inner0 = s.x0, inner1 = s.x1;
    // The covered run starts at the first pixel whose centre is not left of the circle's centre.
    // With the box at 10 and radius 4 that centre is 14, and ceil(13.5) gives pixel 14. On the
    // right, a box ending at 30 gives floor(25.5) + 1 = 26, so pixel 25 is the last one inside.
    if (tl) inner0 = std::max(inner0, static_cast<int64_t>(std::ceil(box.x0 + rtl - 0.5)));
    if (bl) inner0 = std::max(inner0, static_cast<int64_t>(std::ceil(box.x0 + rbl - 0.5)));
    if (tr) inner1 = std::min(inner1, static_cast<int64_t>(std::floor(box.x1 - rtr - 0.5)) + 1);
    if (br) inner1 = std::min(inner1, static_cast<int64_t>(std::floor(box.x1 - rbr - 0.5)) + 1);
    // The clip can cut into a corner and large radii can cross. Clamping inner0 first and then
    // inner1 to no less than inner0 makes the left edge, the run and the right edge meet without
    // overlap, so each pixel is blended once.
    inner0 = std::clamp(inner0, s.x0, s.x1);
    inner1 = std::clamp(inner1, inner0, s.x1);
    BlendRow(inner0, inner1, y, blend);
    // Only the pixels left and right of the covered run are measured against the corners.
    auto edge = [&](int64_t x) {
      const double cx = static_cast<double>(x) + 0.5;
      double coverage = 1.0;
      // The corner whose r x r square holds the centre, on the outer side of its circle's centre.
      auto corner = [&](bool active, double r, double ox, double oy, bool left, bool top) {
        if (!active) return;
        const bool inX = left ? cx < ox : cx > ox;
        const bool inY = top ? cy < oy : cy > oy;
        if (!inX || !inY) return;
        const double d = std::hypot(cx - ox, cy - oy);
        // The edge fades over one pixel: with radius 4, a distance of 3.5 is fully covered, 4 is
        // half covered and 4.5 is bare. Where corners overlap, the smallest coverage wins.
        coverage = std::min(coverage, static_cast<double>(Clamp01(static_cast<float>(r - d + 0.5))));
      };
      corner(tl, rtl, box.x0 + rtl, box.y0 + rtl, true, true);
      corner(tr, rtr, box.x1 - rtr, box.y0 + rtr, false, true);
      corner(br, rbr, box.x1 - rbr, box.y1 - rbr, false, false);
      corner(bl, rbl, box.x0 + rbl, box.y1 - rbl, true, false);
      const int a = static_cast<int>(color.a * coverage);
      Blend(static_cast<int>(x), static_cast<int>(y), color.r, color.g, color.b, a);
    };
    for (int64_t x = s.x0; x < inner0; ++x) edge(x);
    for (int64_t x = inner1; x < s.x1; ++x) edge(x);
  }
}

// The circle sits in the middle of the rectangle with the shorter side as its diameter. The budget
// is charged for the whole clipped rectangle, bare corners included.
void MotdCanvas::FillDisc(const MotdRect& rect, const MotdRgba& color, bool ring) {
  if (!pixels_ || color.a <= 0) return;
  const Span s = Meet(ToSpan(rect), ToSpan(CurrentClip()));
  if (s.Empty() || !Spend(Area(s))) return;
  const float cx = static_cast<float>(rect.x) + static_cast<float>(rect.width) / 2.0f;
  const float cy = static_cast<float>(rect.y) + static_cast<float>(rect.height) / 2.0f;
  const float radius = static_cast<float>(std::min(rect.width, rect.height)) / 2.0f;
  for (int64_t y = s.y0; y < s.y1; ++y) {
    for (int64_t x = s.x0; x < s.x1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      float coverage = Clamp01(radius - d + 0.5f);
      // A ring also fades towards the inside: with radius 8 coverage rises from distance 6.5 to
      // 7.5, then falls to nothing at 8.5.
      if (ring) coverage = std::min(coverage, Clamp01(d - (radius - 1.5f)));
      Blend(static_cast<int>(x), static_cast<int>(y), color.r, color.g, color.b,
            static_cast<int>(static_cast<float>(color.a) * coverage));
    }
  }
}

void MotdCanvas::DrawImage(const MotdImage& image, const MotdRect& dest, const MotdRect& clip) {
  if (!pixels_ || image.width < 1 || image.height < 1 || dest.width <= 0 || dest.height <= 0) return;
  // A picture with fewer bytes than its size claims is refused, because the loops below index it
  // by width and height alone.
  if (image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) return;
  const Span s = Meet(Meet(ToSpan(dest), ToSpan(CurrentClip())), ToSpan(clip));
  if (!Spend(Area(s))) return;
  for (int64_t y = s.y0; y < s.y1; ++y) {
    // The nearest source row is taken without smoothing: 100 rows drawn 50 high map offset 10 to
    // row 20. The span lies within dest, so the offset stays below dest.height and the row below
    // image.height.
    const int64_t sy = (y - dest.y) * image.height / dest.height;
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(image.width) * 4;
    for (int64_t x = s.x0; x < s.x1; ++x) {
      const int64_t sx = (x - dest.x) * image.width / dest.width;
      const uint8_t* p = row + sx * 4;
      if (p[3] == 0) continue;
      Blend(static_cast<int>(x), static_cast<int>(y), p[0], p[1], p[2], p[3]);
    }
  }
}

void MotdCanvas::DrawImageTiled(const MotdImage& image, int64_t x, int64_t y, int32_t tileWidth, int32_t tileHeight,
                                bool repeatX, bool repeatY, const MotdRect& clip) {
  if (!pixels_ || image.width < 1 || image.height < 1 || tileWidth <= 0 || tileHeight <= 0) return;
  if (image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) return;
  Span s = Meet(ToSpan(CurrentClip()), ToSpan(clip));
  // A direction that does not repeat is cut down to the one tile at the origin, so the wrapping
  // below has no effect along it.
  if (!repeatX) s = Meet(s, Span{x, s.y0, x + tileWidth, s.y1});
  if (!repeatY) s = Meet(s, Span{s.x0, y, s.x1, y + tileHeight});
  if (!Spend(Area(s))) return;
  // The position inside a tile, by division: a far-away origin costs nothing.
  auto inTile = [](int64_t v, int64_t origin, int64_t size) {
    // The remainder takes the sign of the dividend, so pixels before the origin need one tile
    // added: offset -3 with size 10 gives -3, then 7.
    int64_t d = (v - origin) % size;
    return d < 0 ? d + size : d;
  };
  for (int64_t py = s.y0; py < s.y1; ++py) {
    // The wrapped offset is scaled from tile size to picture size, so a tile may be larger or
    // smaller than its picture.
    const int64_t sy = inTile(py, y, tileHeight) * image.height / tileHeight;
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(image.width) * 4;
    for (int64_t px = s.x0; px < s.x1; ++px) {
      const int64_t sx = inTile(px, x, tileWidth) * image.width / tileWidth;
      const uint8_t* p = row + sx * 4;
      if (p[3] == 0) continue;
      Blend(static_cast<int>(px), static_cast<int>(py), p[0], p[1], p[2], p[3]);
    }
  }
}
