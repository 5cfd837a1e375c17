// Glyph hooks of HUD text in the extension layer.
#include "extensions/text_ext.h"

#include <cmath>
#include <cstring>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/fast_math.h"
#include "extensions/ext_lookup.h"
#include "hud/hud_text.h"

namespace {
// Measures and draws HUD characters through optional extension functions, falling back to the
// engine's character widths when a function is absent or gives no usable result. Scaled text takes
// the TrueType path only when Glyphs_UseTrueType agrees. The pending codepoint is shared state: it
// must be set before the advance of its character is asked for, and it stays until it is set
// again.
int g_pendingCodepoint = 0;
}  // namespace

bool Glyphs_UseTrueType(float scale) {
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (!(scale > 0.0f) || scale == 1.0f) return false;
  const ExtGlyphDrawFns& fns = ExtGlyphDraw();
  if (!fns.drawHudChar || !fns.hudCharWidthScaled) return false;
  const CvarRecord* fonts = ExtTtfFontsCvar();
  return fonts && fonts->value != 0.0f;
}

bool Glyphs_DrawHudChar(int x, int y, int character, int r, int g, int b, float scale, int* advance) {
  if (!Glyphs_UseTrueType(scale)) return false;
  int a = ExtGlyphDraw().drawHudChar(x, y, character, r, g, b, scale);
  if (advance) *advance = a;
  return true;
}

int Glyphs_HudCharWidth(int character, int engineWidth) {
  ExtGlyphsHudCharWidthFn width = ExtGlyphWidth().hudCharWidth;
  if (!width) return engineWidth;
  int w = width(character);
  return w < 0 ? engineWidth : w;
}

int Glyphs_CharAdvance(int character, float scale) {
  if (character == 0) return 0;
  if (Glyphs_UseTrueType(scale)) {
    int w = ExtGlyphDraw().hudCharWidthScaled(character, g_pendingCodepoint, scale);
    // This width already includes the scale, so it returns before the scaling below; a negative
    // one falls through to the unscaled widths.
    if (w >= 0) return w;
  }
  int width = Glyphs_HudCharWidth(character, g_client.screenInfo.charWidths[character & 0xFF]);
  // A '?' takes the pending codepoint's width when that lies beyond ASCII, and keeps its own width
  // if the lookup gives less than 1.
  if (character == '?' && g_pendingCodepoint > 127) {
    if (ExtGlyphsHudWidthFn codepoint = ExtGlyphCodepoint().hudWidth) {
      int w = codepoint(g_pendingCodepoint);
      if (w >= 1) width = w;
    }
  }
  if (scale > 0.0f && scale != 1.0f) width = FloatToInt(static_cast<float>(width) * scale + 0.5f);
  return width;
}

// At scale 1 the draw call's own result is the advance and advanceCharacter is ignored. At other
// scales that result is dropped and advanceCharacter is measured instead, with 0 giving no
// advance.
int Glyphs_DrawCharScaled(int x, int y, int character, int advanceCharacter, int r, int g, int b, float scale) {
  if (scale == 1.0f) return HudDrawCharacter(x, y, character, r, g, b, 0.0f);
  HudDrawCharacter(x, y, character, r, g, b, scale);
  return advanceCharacter ? Glyphs_CharAdvance(advanceCharacter, scale) : 0;
}

void Glyphs_SetPendingCodepoint(int codepoint) { g_pendingCodepoint = codepoint; }

int Glyphs_SetElement(int element) {
  ExtGlyphsSetElementFn set = ExtGlyphElement().setElement;
  return set ? set(element) : 0;
}

float Glyphs_TextScale(int element) {
  ExtGlyphsTextScaleFn scale = ExtGlyphElement().textScale;
  if (!scale) return 1.0f;
  float s = scale(element);
  if (!(s > 0.0f)) return 1.0f;  // also NaN
  return s < kMaxGlyphScale ? s : kMaxGlyphScale;
}

int Glyphs_ElementForMessage(const HudTitleMessage* message) {
  if (!message) return 8;
  if (message->name && std::strcmp(message->name, "HUD_MESSAGE") == 0) return 7;
  return 6;
}

float Glyphs_TextScaleForMessage(const HudTitleMessage* message) {
  return Glyphs_TextScale(Glyphs_ElementForMessage(message));
}

int Glyphs_ScaledLineHeight(float scale) {
  int height = g_client.screenInfo.charHeight;
  if (scale != 1.0f) height = FloatToInt(static_cast<float>(height) * scale + 0.5f);
  return height;
}

int Glyphs_MaxMessageWidth(int defaultWidth) {
  const CvarRecord* fonts = ExtTtfFontsCvar();
  if (!fonts || fonts->value == 0.0f) return defaultWidth;
  int width = g_client.screenInfo.width - 10;
  // A screen 640 wide leaves 630 and is capped to 480; one 320 wide gives 310.
  return width < 480 ? width : 480;
}
