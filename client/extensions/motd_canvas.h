// The software canvas the message-of-the-day page is painted into: straight RGBA, one blending rule, a clip stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MotdRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct MotdRgba {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 255;
};

// The layout library's corner radii, x and y per corner.
struct MotdRadii {
  int topLeftX = 0, topLeftY = 0;
  int topRightX = 0, topRightY = 0;
  int bottomRightX = 0, bottomRightY = 0;
  int bottomLeftX = 0, bottomLeftY = 0;
};

// A decoded picture; width 0 marks one that cannot be used.
struct MotdImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4, as the canvas
};

MotdRect MotdRect_Intersect(const MotdRect& a, const MotdRect& b);

class MotdCanvas {
 public:
  MotdCanvas() = default;
  // The pixels belong to the caller (the document); the canvas only points at them.
  MotdCanvas(uint8_t* pixels, int32_t width, int32_t height) : pixels_(pixels), width_(width), height_(height) {}

  void BlendPixel(int x, int y, int r, int g, int b, int alpha);
  MotdRect CurrentClip() const;
  void FillRect(const MotdRect& rect, const MotdRgba& color);
  void FillRoundedRect(const MotdRect& rect, const MotdRadii& radii, const MotdRgba& color, const MotdRect& clip);
  void FillDisc(const MotdRect& rect, const MotdRgba& color, bool ring);
  void DrawImage(const MotdImage& image, const MotdRect& dest, const MotdRect& clip);
  // Tiles of tileWidth x tileHeight from (x, y), repeated across the clip in the directions asked; each pixel
  // is painted once, so the cost follows the clip's area whatever the tile size and origin.
  void DrawImageTiled(const MotdImage& image, int64_t x, int64_t y, int32_t tileWidth, int32_t tileHeight, bool repeatX,
                      bool repeatY, const MotdRect& clip);
  // BlendPixel against a clip the caller already took from CurrentClip.
  void BlendPixelIn(const MotdRect& clip, int x, int y, int r, int g, int b, int alpha) {
    if (x < clip.x || y < clip.y || x - clip.x >= clip.width || y - clip.y >= clip.height) return;
    if (!Spend(1)) return;
    Blend(x, y, r, g, b, alpha);
  }

  // At most this many pixels are blended; past it every primitive paints nothing. Counted per primitive by the
  // pixels it visits, so a page of layers over layers costs what its budget allows and no more.
  void SetBudget(uint64_t pixels) { budget_ = pixels; }
  uint64_t Blended() const { return blended_; }
  bool Stopped() const { return stopped_; }

  void PushClip(const MotdRect& rect) { clips_.push_back(rect); }
  void PopClip() {
    if (!clips_.empty()) clips_.pop_back();
  }
  bool Bound() const { return pixels_ != nullptr; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  // Blends without a clip test: the caller has limited x and y to the clip.
  void Blend(int x, int y, int r, int g, int b, int alpha);
  // One colour blended row after row: the results for the destination alpha met last, looked up by channel.
  class RowBlend {
   public:
    RowBlend(int r, int g, int b, int alpha);

   private:
    friend class MotdCanvas;
    void Over(int destinationAlpha);
    int alpha_;
    uint8_t solid_[4];  // the colour as an opaque or first layer writes it
    int under_ = -1;    // the destination alpha the table holds
    uint8_t sum_ = 0;
    uint8_t table_[3][256];
  };
  // Blend over the pixels [x0, x1) of one row, the same rule, without a call per pixel.
  void BlendRow(int64_t x0, int64_t x1, int64_t y, RowBlend& blend);

  // Takes `pixels` from the budget, or stops painting for good when they are more than it has left.
  bool Spend(uint64_t pixels) {
    if (stopped_ || pixels > budget_ - blended_) {
      stopped_ = true;
      return false;
    }
    blended_ += pixels;
    return true;
  }

  uint8_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<MotdRect> clips_;
  uint64_t budget_ = UINT64_MAX;
  uint64_t blended_ = 0;
  bool stopped_ = false;
};

// Inline: text and pictures call it per pixel.
inline void MotdCanvas::Blend(int x, int y, int r, int g, int b, int alpha) {
  if (alpha <= 0) return;
  uint8_t* p = pixels_ + (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
  const int d = p[3];
  if (alpha < 255 && d != 0) {
    const int k = (255 - alpha) * d / 255;
    const int sum = alpha + k;
    p[0] = static_cast<uint8_t>((r * alpha + p[0] * k) / sum);
    p[1] = static_cast<uint8_t>((g * alpha + p[1] * k) / sum);
    p[2] = static_cast<uint8_t>((b * alpha + p[2] * k) / sum);
    p[3] = static_cast<uint8_t>(sum);
    return;
  }
  p[0] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
  p[1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
  p[2] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
  p[3] = static_cast<uint8_t>(alpha < 255 ? alpha : 255);
}
