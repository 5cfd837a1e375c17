// The crosshair drawn in real screen pixels with a fractional thickness and an optional outline.
#include "extensions/crosshair_ext.h"

#include <cmath>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

// Draws four bars around the screen centre from filled rectangles. CrosshairExt_Draw reads the two
// cvars registered here, falls back to thickness 1 and no outline when they are null, and splits
// both values into whole pixels and a fraction. Whole pixels are drawn at the given alpha and the
// fraction as one more pixel with reduced alpha. Outlines for all four bars come before the bars
// themselves, so that no outline covers a neighbouring bar.
CvarRecord* g_thickness = nullptr;  // orza_crosshair_thickness
CvarRecord* g_outline = nullptr;    // orza_crosshair_outline

struct Rect {
  int left, top, right, bottom;
};

void Fill(int left, int top, int right, int bottom) {
  TriFillRect(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(bottom));
}

// A fraction this close to a whole pixel draws as the whole pixel (or none).
void SplitFraction(float value, int* whole, float* fraction) {
  *whole = static_cast<int>(value);  // value is already clamped
  *fraction = value - static_cast<float>(*whole);
  // 2.03 becomes 2 with no fraction, 1.97 also becomes 2, and 1.5 stays 1 and 0.5.
  if (*fraction < 0.05f) *fraction = 0.0f;
  if (*fraction > 0.95f) {
    *whole += 1;
    *fraction = 0.0f;
  }
}

// HUD units to pixels, rounded; the bound keeps every edge sum far from overflow.
int ToPixels(float units, float scale, int low, int high) {
  float pixels = units * scale + 0.5f;
  if (std::isnan(pixels)) pixels = 0.0f;
  return static_cast<int>(ClampFloat(pixels, static_cast<float>(low), static_cast<float>(high)));
}

}  // namespace

void CrosshairExt_RegisterCvars() {
  g_thickness = Engine().registerCvar("orza_crosshair_thickness", "1", kExtCvarFlags);
  g_outline = Engine().registerCvar("orza_crosshair_outline", "0", kExtCvarFlags);
}

void CrosshairExt_DrawOutline(int left, int top, int right, int bottom, int width) {
  // The top and bottom strips take the corners and the side strips only the height between them.
  // No pixel is filled twice, which would show as a darker spot at partial alpha.
  Fill(left - width, top - width, right + width, top);
  Fill(left - width, bottom, right + width, bottom + width);
  Fill(left - width, top, left, bottom);
  Fill(right, top, right + width, bottom);
}

void CrosshairExt_Draw(int length, float gap, int r, int g, int b, int a, int translucent) {
  const int W = g_client.vidWidth, H = g_client.vidHeight, S = g_client.screenInfo.width;
  TriangleApi* tri = Engine().triangleApi;
  if (W < 1 || H < 1 || S < 1 || !tri) return;

  float t = ClampFloat(g_thickness ? g_thickness->value : 1.0f, 0.5f, 10.0f);
  float o = ClampFloat(g_outline ? g_outline->value : 0.0f, 0.0f, 5.0f);
  int T = 0, oi = 0;
  float wf = 0.0f, of = 0.0f;
  SplitFraction(t, &T, &wf);
  SplitFraction(o, &oi, &of);
  const int N = T + (wf > 0.0f ? 1 : 0);
  // Despite its name this is 1 for an even N. The right and lower bars then move one pixel
  // outward, which keeps both gaps equal: with N = 2 the crossing bars cover cx and cx + 1, and gp
  // - 1 pixels stay free on either side.
  const int odd = N % 2 == 0 ? 1 : 0;
  const int half = (N - 1) / 2;

  // Pixels per HUD unit: with W = 1920 and S = 960 it is 2, so a length of 5 becomes 10 pixels.
  const float k = static_cast<float>(W) / static_cast<float>(S);
  const int reach = W + H;  // a bar past this lies wholly off screen
  const int gp = ToPixels(gap, k, -reach, reach);
  const int l = ToPixels(static_cast<float>(length), k, 1, reach);
  const int cx = W / 2, cy = H / 2;
  const Rect bars[4] = {
      {cx - l - gp + 1, cy - half, cx - gp + 1, cy - half + N},
      {cx + gp + odd, cy - half, cx + l + gp + odd, cy - half + N},
      {cx - half, cy - l - gp + 1, cx - half + N, cy - gp + 1},
      {cx - half, cy + gp + odd, cx - half + N, cy + l + gp + odd},
  };

  tri->setBrightness(1.0f);
  tri->setCulling(1);
  if (RenderHeld()) {
    if (g_bridge.render.selectTextureUnit) g_bridge.render.selectTextureUnit(0);
    if (g_bridge.render.bindTexture) g_bridge.render.bindTexture(0, g_hud.m_whiteTexture);
  }
  const float alpha = static_cast<float>(a) / 255.0f;
  if (oi > 0 || of > 0.0f) {
    tri->selectRenderMode(4);
    for (const Rect& bar : bars) {
      if (oi > 0) {
        tri->setColor(0.0f, 0.0f, 0.0f, alpha);
        CrosshairExt_DrawOutline(bar.left, bar.top, bar.right, bar.bottom, oi);
      }
      // The fraction becomes a one-pixel ring outside the whole one: an outline of 1.5 gives a
      // ring at full alpha and then a ring at half of it.
      if (of > 0.0f) {
        tri->setColor(0.0f, 0.0f, 0.0f, static_cast<float>(a) * of / 255.0f);
        CrosshairExt_DrawOutline(bar.left - oi, bar.top - oi, bar.right + oi, bar.bottom + oi, 1);
      }
    }
  }

  tri->selectRenderMode(4 + (translucent ? 1 : 0));
  for (int i = 0; i < 4; ++i) {
    const Rect& bar = bars[i];
    tri->setColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                  alpha);
    if (wf <= 0.0f) {
      Fill(bar.left, bar.top, bar.right, bar.bottom);
      continue;
    }
    const bool horizontal = i < 2;  // the left and right bars run across, their thickness is rows
    Rect full = bar, partial = bar;
    if (horizontal) {
      full.bottom -= 1;
      partial.top = partial.bottom - 1;
    } else {
      full.right -= 1;
      partial.left = partial.right - 1;
    }
    // Thickness 0.5 has no whole pixel, so T is 0 and only the partial row or column is drawn.
    if (T > 0) Fill(full.left, full.top, full.right, full.bottom);
    tri->setColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                  static_cast<float>(a) * wf / 255.0f);
    Fill(partial.left, partial.top, partial.right, partial.bottom);
  }
  tri->selectRenderMode(0);
}
