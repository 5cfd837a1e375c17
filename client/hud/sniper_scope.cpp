// The sniper scope drawn in real screen pixels at a field of view of 40 or less; it needs the engine's textures.
#include "hud/sniper_scope.h"

#include "core/bridge.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// Draws the scope from four arc textures around the screen centre, with plain black strips for the
// sides and the cross. VidInit loads the textures and works out the square that Draw fills, so it
// has to run before the first drawing and again when the screen size changes. All drawing goes
// through the triangle API, and without the render bridge no texture is bound.
constexpr int kZoomedFov = 40;
constexpr int kTextureFlags = 6145;
const char* const kArcNames[4] = {"sprites/scope_arc_nw.tga", "sprites/scope_arc_ne.tga", "sprites/scope_arc.tga",
                                  "sprites/scope_arc_sw.tga"};

void Bind(int texture) {
  if (RenderHeld() && g_bridge.render.bindTexture) g_bridge.render.bindTexture(0, texture);
}
}  // namespace

int CHudSniperScope::Init() {
  // Without a build number the element is not registered, and VidInit switches it off with a
  // warning.
  if (g_bridge.buildNumber != 0) g_hud.RegisterElement(this);
  m_iFlags = kHudDraw;
  for (int& t : m_textures) t = 0;
  return 1;
}

int CHudSniperScope::VidInit() {
  if (g_bridge.buildNumber == 0) {
    Engine().consolePrint("^3No Fornax Found Warning^7: CHudSniperScope is disabled!\n");
    m_iFlags = 0;
    return 0;
  }
  bool missing = false;
  for (int i = 0; i < 4; ++i) {
    m_textures[i] = RenderHeld() && g_bridge.render.loadTexture
                        ? g_bridge.render.loadTexture(kArcNames[i], nullptr, 0, kTextureFlags)
                        : 0;
    // One arc that fails to load is enough for the error box, but the others stay loaded.
    missing = missing || m_textures[i] == 0;
  }
  if (missing) ShowErrorBox("^3Error^7: Cannot load Sniper Scope arcs. Check sprites/scope_arc*.tga files\n");
  const float w = static_cast<float>(g_client.vidWidth), h = static_cast<float>(g_client.vidHeight);
  // The scope is a centred square as high as the screen: 1920 by 1080 gives edges at 420 and 1500.
  m_left = (w - h) * 0.5f;
  m_right = h + m_left;
  m_centerX = w * 0.5f;
  m_centerY = h * 0.5f;
  return 1;
}

int CHudSniperScope::Draw(float) {
  if (g_client.fov > kZoomedFov) return 0;
  TriangleApi* tri = Engine().triangleApi;
  if (!tri) return 0;
  tri->selectRenderMode(1);
  tri->setBrightness(1.0f);
  // Black tints everything drawn below, the white texture included.
  tri->setColorBytes(0, 0, 0, 255);
  tri->setCulling(1);
  if (RenderHeld() && g_bridge.render.selectTextureUnit) g_bridge.render.selectTextureUnit(0);
  const float w = static_cast<float>(g_client.vidWidth), h = static_cast<float>(g_client.vidHeight);
  const float l = m_left, r = m_right, cx = m_centerX, cy = m_centerY;

  Bind(m_textures[0]);
  TriFillRect(l, 0.0f, cx, cy);
  Bind(m_textures[1]);
  TriFillRect(cx, 0.0f, r, cy);
  Bind(m_textures[2]);
  TriFillRect(cx, cy, r, h);
  Bind(m_textures[3]);
  TriFillRect(l, cy, cx, h);

  // The last arc is still bound here; the plain texture makes the strips solid.
  Bind(g_hud.m_whiteTexture);
  // Reaches two pixels into the square, over the edge of the left arcs.
  TriFillRect(0.0f, 0.0f, l + 2.0f, h);
  TriFillRect(r, 0.0f, w, h);
  TriFillRect(l, cy + 1.0f, r, cy + 2.0f);
  TriFillRect(cx - 1.0f, 0.0f, cx, h);
  return 0;
}

void CHudSniperScope::Shutdown() {
  if (!RenderHeld() || !g_bridge.render.freeTexture) return;
  for (int& t : m_textures) {
    if (t != 0) g_bridge.render.freeTexture(static_cast<unsigned>(t));
    // Zeroed so that a second call cannot free the same texture twice.
    t = 0;
  }
}
