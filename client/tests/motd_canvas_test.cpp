// The message-of-the-day canvas, checked pixel by pixel against values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "extensions/motd_canvas.h"

namespace {

// Draws into small RGBA buffers and compares single pixels with results worked out by hand. Pixels
// owns the bytes and the canvas that writes to them: a test draws through Canvas() and reads back
// through At and Painted. A new buffer is zero throughout, so a nonzero alpha byte means that
// something was drawn there. Set bypasses the canvas to prepare what lies underneath. Expected
// values drop the fraction, so 245.9 is 245.
class Pixels {
 public:
  Pixels(int w, int h)
      : w_(w), bytes_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0), canvas_(bytes_.data(), w, h) {}
  MotdCanvas& Canvas() { return canvas_; }
  std::array<int, 4> At(int x, int y) const {
    // No range check: x and y must lie on the canvas. On an 8 wide one, (2, 2) starts at byte (2 x
    // 8 + 2) x 4 = 72.
    const uint8_t* p = &bytes_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  int Painted() const {
    int n = 0;
    // Starts at byte 3 and steps by 4 to look at alpha alone: black with alpha 255 counts, and a
    // pixel drawn twice counts once.
    for (size_t i = 3; i < bytes_.size(); i += 4) n += bytes_[i] != 0;
    return n;
  }
  void Set(int x, int y, std::array<int, 4> v) {
    uint8_t* p = &bytes_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v[static_cast<size_t>(i)]);
  }

 private:
  int w_;
  std::vector<uint8_t> bytes_;
  // Has to stay below bytes_: members are built in order of declaration, and the canvas takes the
  // buffer's address. The vector is not resized afterwards, so that address holds.
  MotdCanvas canvas_;
};

using Px = std::array<int, 4>;

TEST(MotdCanvas, BlendingFollowsTheStraightAlphaRule) {
  const struct {
    Px under;
    int r, g, b, a;
    Px result;
  } cases[] = {
      // Blue at 128 over opaque red: alpha 128 + 127, red 255 x 127 / 255, blue 255 x 128 / 255.
      {{255, 0, 0, 255}, 0, 0, 255, 128, {127, 0, 128, 255}},
      {{0, 0, 0, 0}, 0, 0, 255, 128, {0, 0, 255, 128}},
      {{10, 20, 30, 40}, 200, 100, 50, 255, {200, 100, 50, 255}},
      {{10, 20, 30, 40}, 200, 100, 50, 0, {10, 20, 30, 40}},
      {{10, 20, 30, 40}, 200, 100, 50, -5, {10, 20, 30, 40}},
      {{10, 20, 30, 40}, 200, 100, 50, 999, {200, 100, 50, 255}},
      // Both at 100: k = 155 x 100 / 255 = 60, alpha 160, red 255 x 100 / 160 = 159.
      {{0, 0, 0, 100}, 255, 0, 0, 100, {159, 0, 0, 160}},
  };
  for (const auto& c : cases) {
    Pixels p(1, 1);
    p.Set(0, 0, c.under);
    p.Canvas().BlendPixel(0, 0, c.r, c.g, c.b, c.a);
    EXPECT_EQ(p.At(0, 0), c.result) << c.a;
  }
}

TEST(MotdCanvas, ARowOfFillsBlendsEveryPixelByTheSameRule) {
  // A row over every destination alpha from 1 to 255, for every translucent alpha: the fill's row blend gives
  // what the pixel rule does.
  for (int a = 1; a < 255; ++a) {
    for (const int channel : {0, 1, 128, 254, 255}) {
      Pixels row(255, 1);
      // Column x holds destination alpha x + 1, so a single fill covers 1 to 255. Red and green
      // run opposite ways, 255 - channel and channel.
      for (int x = 0; x < 255; ++x) row.Set(x, 0, {255 - channel, channel, 37, x + 1});
      row.Canvas().FillRect({0, 0, 255, 1}, {channel, 255 - channel, 200, a});
      for (int x = 0; x < 255; ++x) {
        // k is the part of the old alpha that stays visible, cut to an integer before the colours
        // use it. With a = 128 and d = 100, k = 127 x 100 / 255 = 49 and sum = 177. As a is at
        // least 1, sum is not 0.
        const int d = x + 1, k = (255 - a) * d / 255, sum = a + k;
        const Px expected{(channel * a + (255 - channel) * k) / sum, ((255 - channel) * a + channel * k) / sum,
                          (200 * a + 37 * k) / sum, sum};
        // Stops at the first mismatch: a wrong rule could otherwise report up to 323850 pixels.
        ASSERT_EQ(row.At(x, 0), expected) << "alpha " << a << " over " << d << ", channel " << channel;
      }
    }
  }
}

TEST(MotdCanvas, TheClipStackIntersectsWithTheCanvas) {
  Pixels p(8, 8);
  MotdCanvas& c = p.Canvas();
  EXPECT_EQ(c.CurrentClip().width, 8);
  c.PushClip({-5, 2, 9, 100});  // x 0..3, y 2..7
  c.PushClip({2, -1, 3, 5});    // x 2..4, y 0..3
  const MotdRect clip = c.CurrentClip();
  EXPECT_EQ((std::array<int, 4>{clip.x, clip.y, clip.width, clip.height}), (std::array<int, 4>{2, 2, 2, 2}));
  c.FillRect({0, 0, 8, 8}, {9, 9, 9, 255});
  EXPECT_EQ(p.Painted(), 4);
  EXPECT_EQ(p.At(2, 2)[3], 255);
  EXPECT_EQ(p.At(3, 3)[3], 255);
  EXPECT_EQ(p.At(4, 3)[3], 0);
  c.BlendPixel(1, 2, 1, 1, 1, 255);
  EXPECT_EQ(p.At(1, 2)[3], 0) << "single pixels are clipped too";

  c.PushClip({6, 6, 1, 1});  // no overlap left
  EXPECT_EQ(c.CurrentClip().width, 0);
  c.FillRect({0, 0, 8, 8}, {1, 2, 3, 255});
  c.FillDisc({0, 0, 8, 8}, {1, 2, 3, 255}, false);
  EXPECT_EQ(p.Painted(), 4);
  c.PopClip();
  c.PopClip();
  c.PopClip();
  c.PopClip();  // one more than pushed: nothing happens
  c.PushClip({0, 0, -3, 4});
  EXPECT_EQ(c.CurrentClip().width, 0) << "a negative width becomes 0";
}

TEST(MotdCanvas, RectanglesAtTheIntegerLimitsStayInside) {
  Pixels p(4, 4);
  p.Canvas().FillRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {1, 1, 1, 255});
  EXPECT_EQ(p.Painted(), 0);
  // 1 + INT_MAX does not fit an int, so a right edge computed in int would overflow. Columns and
  // rows 1 to 3 remain, 3 x 3 = 9.
  p.Canvas().FillRect({1, 1, INT_MAX, INT_MAX}, {1, 1, 1, 255});
  EXPECT_EQ(p.Painted(), 9);
  p.Canvas().FillRect({0, 0, 4, 4}, {1, 1, 1, 0});
  EXPECT_EQ(p.At(0, 0)[3], 0) << "alpha 0 fills nothing";
}

TEST(MotdCanvas, RoundedCornersCoverByDistance) {
  Pixels p(10, 10);
  MotdRadii radii;
  radii.topLeftX = 4;
  radii.topLeftY = 6;  // the smaller one counts
  p.Canvas().FillRoundedRect({0, 0, 10, 10}, radii, {0, 255, 0, 255}, {0, 0, 10, 10});
  // Centre (0.5, 0.5) lies 4.95 from the circle's centre (4, 4): outside.
  EXPECT_EQ(p.At(0, 0)[3], 0);
  // (1.5, 1.5): 3.536 away, coverage 0.964, alpha 245.
  EXPECT_EQ(p.At(1, 1), (Px{0, 255, 0, 245}));
  // The centre (3.5, 0.5) is 0.5 and 3.5 away from (4, 4), which gives 3.536 again.
  EXPECT_EQ(p.At(3, 0)[3], 245);
  EXPECT_EQ(p.At(4, 0)[3], 255) << "beyond the corner square";
  EXPECT_EQ(p.At(9, 0)[3], 255) << "a corner without radius";
  EXPECT_EQ(p.At(9, 9)[3], 255);

  Pixels q(10, 10);
  // The clip starts at column 5, past the 4 x 4 corner square, so its 5 x 10 pixels are fully
  // covered.
  q.Canvas().FillRoundedRect({0, 0, 10, 10}, radii, {0, 255, 0, 255}, {5, 0, 5, 10});
  EXPECT_EQ(q.Painted(), 50) << "only inside the clip argument";
}

TEST(MotdCanvas, DiscsAndRings) {
  Pixels disc(10, 10);
  disc.Canvas().FillDisc({0, 0, 10, 10}, {255, 255, 255, 255}, false);
  EXPECT_EQ(disc.At(5, 5)[3], 255);
  EXPECT_EQ(disc.At(0, 0)[3], 0);
  // (0.5, 5.5) is 4.528 from (5, 5): coverage 0.972, alpha 247.
  EXPECT_EQ(disc.At(0, 5)[3], 247);

  Pixels ring(10, 10);
  ring.Canvas().FillDisc({0, 0, 10, 10}, {255, 255, 255, 255}, true);
  EXPECT_EQ(ring.At(5, 5)[3], 0) << "the middle stays empty";
  EXPECT_EQ(ring.At(2, 5)[3], 0);
  // The outer edge decides here: 4.528 lies more than a pixel beyond the inner edge at 3.5, so the
  // value is the disc's.
  EXPECT_EQ(ring.At(0, 5)[3], 247);
  // (1.5, 3.5) is 3.808 away: the ring limits coverage to 0.308, alpha 78.
  EXPECT_EQ(ring.At(1, 3)[3], 78);
  // (1.5, 5.5) is 3.536 away: 0.036 of the ring, alpha 9.
  EXPECT_EQ(ring.At(1, 5)[3], 9);
}

TEST(MotdCanvas, PicturesScaleByNearestNeighbourAndSkipClearPixels) {
  MotdImage image;
  image.width = 2;
  image.height = 2;
  image.pixels = {255, 0, 0,   255, 0, 255, 0, 255,  //
                  0,   0, 255, 255, 9, 9,   9, 0};
  Pixels p(6, 6);
  p.Canvas().DrawImage(image, {1, 1, 4, 4}, {0, 0, 6, 6});
  EXPECT_EQ(p.At(1, 1), (Px{255, 0, 0, 255}));
  EXPECT_EQ(p.At(2, 2), (Px{255, 0, 0, 255}));
  EXPECT_EQ(p.At(3, 1), (Px{0, 255, 0, 255}));
  // Column 4 is 3 from the left edge: 3 x 2 / 4 = 1, the second source column. Row 2 gives 1 x 2 /
  // 4 = 0.
  EXPECT_EQ(p.At(4, 2), (Px{0, 255, 0, 255}));
  EXPECT_EQ(p.At(1, 4), (Px{0, 0, 255, 255}));
  EXPECT_EQ(p.At(4, 4)[3], 0) << "a clear source pixel is skipped";
  EXPECT_EQ(p.Painted(), 12);

  Pixels q(6, 6);
  q.Canvas().DrawImage(image, {1, 1, 0, 4}, {0, 0, 6, 6});
  // The one painted pixel comes from this call; the call before it has width 0.
  q.Canvas().DrawImage(image, {0, 0, 6, 6}, {0, 0, 1, 1});
  EXPECT_EQ(q.Painted(), 1) << "empty destinations draw nothing; the clip argument holds";
}

TEST(MotdCanvas, TilesFromAFarOriginPaintOnlyTheClip) {
  MotdImage image;
  image.width = 2;
  image.height = 1;
  image.pixels = {10, 0, 0, 255, 20, 0, 0, 255};
  Pixels p(8, 4);
  // From x = -1001 the tile boundaries fall on odd columns: column 0 is the second source pixel.
  p.Canvas().DrawImageTiled(image, -1001, -2000000000LL, 2, 1, true, true, {0, 1, 8, 2});
  EXPECT_EQ(p.At(0, 1)[0], 20);
  EXPECT_EQ(p.At(1, 1)[0], 10);
  EXPECT_EQ(p.At(7, 2)[0], 10);
  EXPECT_EQ(p.Painted(), 16) << "rows 1 and 2 only";

  Pixels once(8, 4);
  once.Canvas().DrawImageTiled(image, 3, 1, 4, 2, false, false, {0, 0, 8, 4});
  // One tile of 4 x 2 at (3, 1): two columns per source pixel.
  EXPECT_EQ(once.Painted(), 8);
  // Column 4 is 1 into the tile: 1 x 2 / 4 = 0, the first source pixel. Column 5 gives 2 x 2 / 4 =
  // 1.
  EXPECT_EQ(once.At(4, 2)[0], 10);
  EXPECT_EQ(once.At(5, 1)[0], 20);

  Pixels column(8, 4);
  column.Canvas().DrawImageTiled(image, 2, 0, 2, 1, false, true, {0, 0, 8, 4});
  EXPECT_EQ(column.Painted(), 8) << "repeated down only";
}

}  // namespace
