// The ammunition element's crosshairs: the sprite crosshair, the dynamic one that widens with shots and movement, and
// the custom rectangle crosshair.
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "extensions/crosshair_ext.h"
#include "hud/ammo.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"

namespace {
// Base distance and growth per shot by weapon id.
constexpr int kCrosshairBase[31][2] = {{0, 0}, {8, 3}, {4, 3}, {5, 3}, {8, 3}, {9, 4}, {6, 3}, {9, 3},
                                       {3, 3}, {8, 3}, {4, 3}, {8, 3}, {6, 3}, {5, 3}, {4, 3}, {4, 3},
                                       {8, 3}, {8, 3}, {8, 3}, {6, 3}, {6, 3}, {8, 6}, {4, 3}, {7, 3},
                                       {6, 4}, {8, 3}, {8, 3}, {5, 3}, {4, 4}, {7, 3}, {7, 3}};

char lastColorText[64] = "";
// -1 is neither of the accepted values 0 and 1, so the first comparison sees a change and reads
// the variable.
float lastTranslucentValue = -1.0f;

// The custom crosshair's distance and growth: the same table but for id 19 and the ids outside 1..30.
void CustomBase(int id, int* distance, int* growth) {
  *distance = 4, *growth = 3;
  // Ids without a usable table row keep distance 4 and growth 3. Id 19 keeps its table distance of
  // 6 but grows by 2 instead of 3.
  if (id < 1 || id > 30) return;
  *distance = kCrosshairBase[id][0];
  *growth = id == 19 ? 2 : kCrosshairBase[id][1];
}

// Cvar values far beyond any screen would overflow the pixel sums; the bound keeps them harmless.
int PixelsOf(float value, int reach) {
  // NaN has to be caught first: it fails both range comparisons below and would reach the integer
  // cast, whose result is then undefined.
  if (std::isnan(value)) return 0;
  const float r = std::rint(value);
  if (r > static_cast<float>(reach)) return reach;
  if (r < static_cast<float>(-reach)) return -reach;
  return static_cast<int>(r);
}

bool InSpectatorDrawMode() { return SpectatorState.mode == 0 || SpectatorState.mode == 4; }
bool NightVisionOn() { return (g_hud.m_nvg.m_iFlags & kHudDraw) != 0; }
float CvarValue(const CvarRecord* c) { return c ? c->value : 0.0f; }
const char* CvarText(const CvarRecord* c) { return c && c->text ? c->text : ""; }
}  // namespace

// The result is a set of bits that both crosshairs read. 1 widens in the air, 2 widens above the
// speed threshold, 4 narrows while ducking, and 8 and 16 each multiply by 1.4. Zero means the
// crosshair ignores movement altogether.
int CrosshairSpreadFlags(int id, int modeBits) {
  switch (id) {
    case 1:
    case 11:
    case 26: return 7;
    case 7:
    case 12:
    case 19:
    case 23: return 1;
    case 8:
    case 14:
    case 20:
    case 27:
    case 28:
    case 30: return 3;
    // The extra bit depends on the current mode: id 15 gives 19 while modeBits is 16 and 3
    // otherwise.
    case 15: return 3 | (modeBits == 16 ? 16 : 0);
    case 16: return 7 | (modeBits == 1 ? 8 : 0);
    case 17: return 7 | (modeBits == 2 ? 16 : 0);
    case 22: return 3 | (modeBits == 4 ? 8 : 0);
    default: return 0;
  }
}

// This matters only for ids whose spread flags contain bit 2. Those not listed here, such as 1 or
// 16, get a threshold of 0.
float CrosshairSpeedThreshold(int id) {
  switch (id) {
    case 8:
    case 14:
    case 15:
    case 20:
    case 22:
    case 27:
    case 28: return 140.0f;
    case 30: return 170.0f;
    default: return 0.0f;
  }
}

void CHudAmmo::DrawSpriteCrosshair() {
  if (!InSpectatorDrawMode() || m_spriteCrosshair == 0) return;
  EngineFuncTable& e = Engine();
  e.setSprite(m_spriteCrosshair, m_spriteCrosshairColor[0], m_spriteCrosshairColor[1], m_spriteCrosshairColor[2]);
  const int w = m_spriteCrosshairRect.right - m_spriteCrosshairRect.left;
  const int h = m_spriteCrosshairRect.bottom - m_spriteCrosshairRect.top;
  // Half of the space left over on each axis goes before the sprite, which centres it on the
  // screen.
  e.drawSprite(0, (g_hud.m_screenInfo.width - w) / 2, (g_hud.m_screenInfo.height - h) / 2, &m_spriteCrosshairRect);
}

void CHudAmmo::DrawDynamicCrosshair() {
  CrosshairValues v;
  // This runs even when the custom crosshair is the one drawn. It decides whether there is a
  // crosshair at all this frame, and it also wraps the shot counter that DrawCustomCrosshair reads
  // afterwards.
  if (!DynamicCrosshairValues(&v)) return;
  if (g_bridge.buildNumber != 0 && CvarValue(m_xhair.enable) != 0.0f) DrawCustomCrosshair();
  else CrosshairExt_Draw(v.length, v.gap, v.r, v.g, v.b, v.alpha, v.translucent);
}

void CHudAmmo::DrawCustomCrosshair() {
  EngineFuncTable& e = Engine();
  HudWeaponRegistry& reg = g_weaponRegistry;
  const int id = m_currentWeapon ? m_currentWeapon->id : 0;
  int distance = 4, growth = 3;
  CustomBase(id, &distance, &growth);
  const float base = CvarValue(m_xhair.gapUseWeaponValue) != 0.0f ? static_cast<float>(distance) : 4.0f;
  const float half = base * 0.5f;
  const float scale = CvarValue(m_xhair.dynamicScale);
  float value = base;
  const int f = CrosshairSpreadFlags(id, PredictionOutputs.modeBits);
  if (CvarValue(m_xhair.dynamicMove) != 0.0f && f != 0) {
    const bool onGround = (PredictionOutputs.playerFlags & 512) != 0;
    const bool ducking = (PredictionOutputs.playerFlags & 16384) != 0;
    // Only the first matching state counts, so ducking in mid-air still doubles. For id 1 with
    // base 8 the results are 16 in the air, 4 ducking and 12 when moving fast. The two 1.4 factors
    // below apply on top of whichever was chosen.
    if (!onGround && (f & 1)) value *= 2.0f;
    else if (ducking && (f & 4)) value *= 0.5f;
    else if ((f & 2) && PredictionOutputs.playerSpeed > CrosshairSpeedThreshold(id)) value *= 1.5f;
    if (f & 8) value *= 1.4f;
    if (f & 16) value *= 1.4f;
    // The scale acts on the difference from the base, not on the whole distance: base 8 widened to
    // 16 at scale 0.5 gives 12. A large scale can push a narrowed value very low, and a negative
    // one can do so to a widened value, hence the floor at half the base.
    value = (value - base) * scale + base;
    if (value < half) value = half;
  }

  const float now = e.clientTime();
  // If the clock has gone back since the last frame, elapsed becomes 0. A negative value would
  // make the spread grow in the decay step.
  const float elapsed = now - (reg.customLastTime < now ? reg.customLastTime : now);
  reg.customLastTime = now;
  // A higher shot counter adds one growth step, however many shots came since the last frame, up
  // to 15. Otherwise the spread shrinks with elapsed time, so the decay hardly depends on the
  // frame rate: a spread of 10 loses 0.23 in a hundredth of a second.
  if (reg.shotCounter > reg.customLastShots) {
    reg.customSpread += static_cast<float>(growth) * scale;
    if (reg.customSpread > 15.0f) reg.customSpread = 15.0f;
  } else {
    reg.customSpread -= (reg.customSpread * 0.013f + 0.1f) * elapsed * 100.0f;
  }
  // This stores the value the counter has after DynamicCrosshairValues wraps it. Remembering 601
  // instead would hide new shots until the counter had climbed past it again.
  reg.customLastShots = reg.shotCounter > 600 ? 1 : reg.shotCounter;
  // The movement distance is the lower limit of the spread, so landing or stopping lets it shrink
  // gradually rather than jump. The xhair_gap offset is added afterwards and never becomes part of
  // the stored spread.
  if (reg.customSpread < value) reg.customSpread = value;
  const float gapUnits = reg.customSpread + CvarValue(m_xhair.gap);

  const float s = g_hud.m_hudScale;
  const int H = static_cast<int>(static_cast<float>(g_hud.m_screenInfo.height) * s);
  // Sizes are given for 480 rows and scaled to the real height: at H = 960, k is 2 and a size of 5
  // becomes 10 pixels.
  const float k = static_cast<float>(H) / 480.0f;
  const int cx = static_cast<int>(static_cast<float>(g_hud.m_screenInfo.width) * 0.5f * s);
  const int cy = static_cast<int>(static_cast<float>(g_hud.m_screenInfo.height) * 0.5f * s);
  const int reach = (cx + cy) * 2 + 16;  // a bar past this lies wholly off screen
  const int gap = PixelsOf(k * gapUnits, reach);
  const int len = PixelsOf(k * CvarValue(m_xhair.size), reach);
  int thick = PixelsOf(k * CvarValue(m_xhair.thick), reach);
  // Small or negative thickness would otherwise leave the bars with no width.
  if (thick < 1) thick = 1;
  const int x0 = cx - thick / 2, y0 = cy - thick / 2;

  TriangleApi* tri = e.triangleApi;
  // The spread and shot state are already updated here, so they stay current even in a frame that
  // cannot draw.
  if (!tri) return;
  tri->setBrightness(1.0f);
  tri->setCulling(1);
  if (RenderHeld()) {
    if (g_bridge.render.selectTextureUnit) g_bridge.render.selectTextureUnit(0);
    if (g_bridge.render.bindTexture) g_bridge.render.bindTexture(0, g_hud.m_whiteTexture);
  }
  const bool additive = CvarValue(m_xhair.additive) != 0.0f;
  tri->selectRenderMode(additive ? 5 : 4);

  // Numbers missing from the text keep these defaults, since sscanf writes only what it reads:
  // "255 0" gives 255, 0, 0, 255, while text without numbers gives opaque green.
  int color[4] = {0, 255, 0, 255};
  const char* text = CvarText(m_xhair.color);
  std::sscanf(text, "%d %d %d %d", &color[0], &color[1], &color[2], &color[3]);
  // Clamped however many were read: a colour fraction outside 0..1 means nothing to the renderer.
  for (int& c : color) c = c < 0 ? 0 : c > 255 ? 255 : c;

  struct Rect {
    int x1, y1, x2, y2;
  };
  // Five is the most that can be filled: the optional dot, the optional top bar and the three bars
  // that are added unconditionally.
  Rect rects[5];
  int count = 0;
  if (CvarValue(m_xhair.dot) != 0.0f) rects[count++] = {x0, y0, x0 + thick, y0 + thick};
  if (CvarValue(m_xhair.t) == 0.0f) rects[count++] = {x0, y0 - gap - len, x0 + thick, y0 - gap};
  // The far-side bars also skip the centre square, which keeps the gap equal on both sides. With
  // y0 = 299, thick 2, gap 5 and len 10, the top bar covers 284 to 294 and the bottom bar 306 to
  // 316.
  rects[count++] = {x0, y0 + gap + thick, x0 + thick, y0 + gap + thick + len};
  rects[count++] = {x0 - gap - len, y0, x0 - gap, y0 + thick};
  rects[count++] = {x0 + gap + thick, y0, x0 + gap + thick + len, y0 + thick};
  auto fill = [](const Rect& r) {
    TriFillRect(static_cast<float>(r.x1), static_cast<float>(r.y1), static_cast<float>(r.x2), static_cast<float>(r.y2));
  };
  for (int i = 0; i < count; ++i) {
    tri->setColor(static_cast<float>(color[0]) / 255.0f, static_cast<float>(color[1]) / 255.0f,
                  static_cast<float>(color[2]) / 255.0f, static_cast<float>(color[3]) / 255.0f);
    fill(rects[i]);
  }
  // The outlines are black, and adding black to the picture would change nothing, so blending goes
  // back to mode 4 before they are drawn.
  if (additive) tri->selectRenderMode(4);
  // The outline width is cut to whole pixels and not scaled with the screen, so 0.9 draws no
  // outline. The outlines share the alpha of the bars.
  const int p = PixelsOf(std::trunc(CvarValue(m_xhair.pad)), reach);
  if (p == 0) return;
  for (int i = 0; i < count; ++i) {
    tri->setColor(0.0f, 0.0f, 0.0f, static_cast<float>(color[3]) / 255.0f);
    CrosshairExt_DrawOutline(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, p);
  }
}

void CHudAmmo::ForgetParsedCrosshairCvars() {
  lastColorText[0] = '\0';
  lastTranslucentValue = -1.0f;
}

bool CHudAmmo::DynamicCrosshairValues(CrosshairValues* out) {
  const HudWeaponInfo* w = m_currentWeapon;
  if (!InSpectatorDrawMode() || !w) return false;
  const int id = w->id;
  // These ids and this mode have no crosshair. The return comes before the shot handling, so
  // spread, alpha and the remembered shot count stay as they were.
  if (id == 3 || id == 13 || id == 18 || id == 24 || PredictionOutputs.modeBits == 32) return false;
  EngineFuncTable& e = Engine();
  HudWeaponRegistry& reg = g_weaponRegistry;

  int d = 4, g = 3;
  if (id >= 0 && id <= 30) d = kCrosshairBase[id][0], g = kCrosshairBase[id][1];
  const int f = CrosshairSpreadFlags(id, PredictionOutputs.modeBits);
  if (f != 0 && CvarValue(m_pCvarDynamic) != 0.0f && !(g_hud.m_hiddenParts & 1)) {
    const bool onGround = (PredictionOutputs.playerFlags & 512) != 0;
    const bool ducking = (PredictionOutputs.playerFlags & 16384) != 0;
    if (!onGround && (f & 1)) d *= 2;
    else if (ducking && (f & 4)) d = static_cast<int>(d * 0.5);
    else if ((f & 2) && PredictionOutputs.playerSpeed >= CrosshairSpeedThreshold(id)) d = static_cast<int>(d * 1.5);
    if (f & 8) d = static_cast<int>(d * 1.4);
    if (f & 16) d = static_cast<int>(d * 1.4);
  }

  // Without a new shot the crosshair regains 2 alpha and tightens a little per call. With one it
  // loses 40 alpha, but not below 120, and widens by g up to 15. Starting at 200, two such frames
  // give 160 and then 120.
  if (m_lastShotCount >= reg.shotCounter) {
    m_crosshairAlpha += 2;
    m_crosshairSpread -= m_crosshairSpread * 0.013f + 0.1f;
  } else {
    m_crosshairAlpha = m_crosshairAlpha - 40 > 120 ? m_crosshairAlpha - 40 : 120;
    m_crosshairSpread = m_crosshairSpread + g < 15.0f ? m_crosshairSpread + g : 15.0f;
  }
  // The wrap has to come after the comparison above and before the counter is stored in
  // m_lastShotCount, so that the next frame compares against 1.
  if (reg.shotCounter > 600) reg.shotCounter = 1;

  int color[3];
  // Night vision replaces only the colour of this frame. The parsed colour is kept and returns
  // when night vision goes off.
  if (NightVisionOn()) {
    color[0] = 250, color[1] = 50, color[2] = 50;
  } else {
    const char* text = CvarText(m_pCvarColor);
    if (std::strncmp(text, lastColorText, sizeof lastColorText) != 0) {
      std::snprintf(lastColorText, sizeof lastColorText, "%s", text);
      // Unlike the custom crosshair, numbers that are missing here end up as 0, because -1 is
      // clamped: "255" gives pure red.
      int c[3] = {-1, -1, -1};
      std::sscanf(lastColorText, "%d %d %d", &c[0], &c[1], &c[2]);
      for (int i = 0; i < 3; ++i) m_parsedColor[i] = c[i] < 0 ? 0 : c[i] > 255 ? 255 : c[i];
    }
    for (int i = 0; i < 3; ++i) m_crosshairColor[i] = m_parsedColor[i];
    color[0] = m_crosshairColor[0], color[1] = m_crosshairColor[1], color[2] = m_crosshairColor[2];
  }

  int translucent = m_crosshairTranslucent;
  if (NightVisionOn()) {
    translucent = 0;
  } else {
    const float value = CvarValue(m_pCvarTranslucent);
    // Acting only on a change keeps the usage text from being printed every frame. After a bad
    // value the previous setting serves for this frame, and the variable's reset to "1" is picked
    // up as a change by a later call.
    if (value != lastTranslucentValue) {
      if (value == 0.0f) {
        m_crosshairTranslucent = 0;
      } else if (value == 1.0f) {
        m_crosshairTranslucent = 1;
      } else {
        e.conPrintf("usage: cl_crosshair_translucent <1|0>\n");
        e.setCvarString("cl_crosshair_translucent", "1");
      }
      lastTranslucentValue = value;
    }
    translucent = m_crosshairTranslucent;
  }

  const char* size = CvarText(m_pCvarSize);
  int n = static_cast<int>(std::strtol(size, nullptr, 10));
  // strtol also returns 0 for text that is not a number, so only a literal "0" may count as zero.
  // Words end up as -1 too, which is why the names are compared before the numbers below.
  if (n > 5 || (n == 0 && std::strcmp(size, "0") != 0)) n = -1;
  const int vidWidth = static_cast<int>(e.cvarFloat("vid_width"));
  // An automatic width is 800 for a vid_width between 641 and 1023, and 640 for anything else.
  const int autoWidth = vidWidth > 640 && vidWidth < 1024 ? 800 : 640;
  if (strcasecmp(size, "auto") == 0) m_crosshairRefWidth = autoWidth;
  else if (strcasecmp(size, "small") == 0) m_crosshairRefWidth = 1024;
  else if (strcasecmp(size, "medium") == 0) m_crosshairRefWidth = 800;
  else if (strcasecmp(size, "large") == 0) m_crosshairRefWidth = 640;
  else if (strcasecmp(size, "verysmall") == 0) m_crosshairRefWidth = 1463;
  else if (strcasecmp(size, "tiny") == 0) m_crosshairRefWidth = 2090;
  else if (n == 0) m_crosshairRefWidth = autoWidth;
  else if (n == 1) m_crosshairRefWidth = 1024;
  else if (n == 2) m_crosshairRefWidth = 800;
  else if (n == 4) m_crosshairRefWidth = 1463;
  else if (n == 5) m_crosshairRefWidth = 2090;
  else if (n == -1) e.conPrintf("usage: cl_crosshair_size <auto|tiny|verysmall|small|medium|large>\n");
  else m_crosshairRefWidth = 640;

  m_lastShotCount = reg.shotCounter;
  // Raising the spread to the current distance keeps the difference below from going negative, so
  // the unscaled gap is at least 5.
  if (m_crosshairSpread < d) m_crosshairSpread = static_cast<float>(d);
  int gap = static_cast<int>((m_crosshairSpread - d) * 0.5f + 5.0f);
  if (m_crosshairAlpha > 255) m_crosshairAlpha = 255;
  const int sw = g_hud.m_screenInfo.width;
  int length;
  // A smaller reference width gives a larger crosshair. With spread 12, distance 8 and a screen
  // 1280 wide, the gap of 7 becomes 14 and the length 24 at reference 640. Until a valid size has
  // been read the reference is -1 and nothing is scaled.
  if (m_crosshairRefWidth > 0 && sw != m_crosshairRefWidth) {
    gap = gap * sw / m_crosshairRefWidth;
    length = static_cast<int>(sw * m_crosshairSpread / m_crosshairRefWidth);
  } else {
    length = static_cast<int>(m_crosshairSpread);
  }
  *out = CrosshairValues{length, static_cast<float>(gap), color[0], color[1], color[2], m_crosshairAlpha, translucent};
  return true;
}
