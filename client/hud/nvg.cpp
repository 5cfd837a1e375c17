// Night vision: NVGToggle switches it, the adjust commands set the tint's strength, Draw tints and lights.
#include "hud/nvg.h"

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "hud/hud.h"

namespace {
// One press of an adjust command moves the tint's alpha by this much, and the two commands below
// stop at the bounds. From 110 upwards the values are 130, 150, 170, 190, 210 and then 220,
// because 230 would pass the maximum.
constexpr int kAlphaStep = 20;
constexpr int kAlphaMax = 220;
constexpr int kAlphaMin = 30;

int NVGToggleMsg(const char* n, int s, void* d) { return g_hud.m_nvg.OnNVGToggle(n, s, d); }
void AdjustUpCmd() { g_hud.m_nvg.CmdAdjustUp(); }
void AdjustDownCmd() { g_hud.m_nvg.CmdAdjustDown(); }

void PlaceAtPlayer(DynamicLight* light) {
  for (int i = 0; i < 3; ++i) light->origin[i] = g_client.origin[i];
  light->radius = static_cast<float>(Engine().randomLong(750, 800));
}
void ColourGreen(DynamicLight* light) {
  light->color[0] = 50;
  light->color[1] = 255;
  light->color[2] = 50;
}
}  // namespace

int CHudNVG::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("NVGToggle", NVGToggleMsg);
  e.addCommand("+nvgadjust", AdjustUpCmd);
  e.addCommand("nvgadjustup", AdjustUpCmd);
  e.addCommand("-nvgadjust", AdjustDownCmd);
  e.addCommand("nvgadjustdown", AdjustDownCmd);
  m_pCvarFancy = e.registerCvar("cl_fancy_nvg", "0", 1);
  g_hud.RegisterElement(this);
  m_iFlags = 0;
  m_alpha = 110;
  return 1;
}

// A die time of zero lies in the past, so the engine lets the light go out. The pointer is dropped
// as well, because the engine owns the record and may reuse it.
void CHudNVG::EndLight() {
  if (!m_light) return;
  m_light->die = 0.0f;
  m_light = nullptr;
}

void CHudNVG::Reset() {
  m_iFlags = 0;
  EndLight();
}

int CHudNVG::OnNVGToggle(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_iFlags = msg.ReadByte() != 0 ? kHudDraw : 0;
  // Ended on switching on as well as off, so the next Draw asks for a new persistent light.
  EndLight();
  return 1;
}

void CHudNVG::CmdAdjustUp() { m_alpha = m_alpha + kAlphaStep < kAlphaMax ? m_alpha + kAlphaStep : kAlphaMax; }
void CHudNVG::CmdAdjustDown() { m_alpha = m_alpha - kAlphaStep > kAlphaMin ? m_alpha - kAlphaStep : kAlphaMin; }

int CHudNVG::Draw(float time) {
  EngineFuncTable& e = Engine();
  if (e.spectatorOnly()) return 1;
  e.fillRectBlend(0, 0, g_client.screenInfo.width, g_client.screenInfo.height, 50, 225, 50, m_alpha);
  EffectsApi* effects = e.effectsApi;
  if (!effects) return 1;
  // The fancy light is not kept in m_light: each frame asks for one that lasts a tenth of a
  // second.
  if (m_pCvarFancy && m_pCvarFancy->value != 0.0f) {
    DynamicLight* light = effects->allocDlight(0);
    if (!light) return 1;
    for (int i = 0; i < 3; ++i) light->origin[i] = g_client.origin[i];
    ColourGreen(light);
    light->die = time + 0.1f;
    light->radius = static_cast<float>(e.randomLong(750, 800));
    return 1;
  }
  // One light is kept and asked for again only once its 9999 seconds are over.
  if (!m_light || time > m_light->die) {
    m_light = effects->allocDlight(0);
    if (!m_light) return 1;
    m_light->die = time + 9999.0f;
    ColourGreen(m_light);
  }
  PlaceAtPlayer(m_light);
  return 1;
}
