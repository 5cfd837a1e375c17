// The radar: team mates, the bomb and the hostages around the local player, and the location name.
#include "hud/radar.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "core/pending.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"
#include "hud/hud_text.h"
#include "hud/voice_status.h"

namespace {
// Messages store world positions and blink state, and Draw turns them into marks around the local
// player. The functions below only forward messages and console commands to g_hud.m_radar. For
// each mark Draw steps the blink with FlashStep, converts the position with WorldToRadar and
// passes it to DrawBlip, which uses icons or filled rectangles depending on m_textured. Team
// mates' marks live in g_hudPlayers, where the radio code also starts blinks; the bomb and
// hostages are members. VidInit must run before Draw, since it sets the sprites and m_radius.
int RadarMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleRadarMsg(n, s, d); }
int HostageKMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleHostageKMsg(n, s, d); }
int HostagePosMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleHostagePosMsg(n, s, d); }
int BombDropMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleBombDropMsg(n, s, d); }
int BombPickupMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleBombPickupMsg(n, s, d); }
int LocationMessage(const char* n, int s, void* d) { return g_hud.m_radar.HandleLocationMsg(n, s, d); }
void DrawRadarCommand() { g_hud.m_radar.m_iFlags |= kHudDraw; }
void HideRadarCommand() { g_hud.m_radar.m_iFlags &= ~kHudDraw; }

constexpr int kHideRadar = 8;
constexpr unsigned kSuitBit = 1u << 31;
constexpr int kIconFlags = 71681;

// The 8 x 8 icons, a row a byte, the high bit leftmost.
struct Icon {
  const char* name;
  uint8_t rows[8];
};
constexpr Icon kIcons[3] = {{"radarcross", {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3}},
                            {"radarT", {0xFF, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
                            {"radarflippedT", {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0xFF, 0xFF}}};

void IconPixels(const Icon& icon, uint8_t out[8 * 8 * 4]) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      uint8_t* p = out + (row * 8 + col) * 4;
      // Column 0 reads bit 7 and column 7 reads bit 0; row 2, column 3 is written at byte (2 * 8 +
      // 3) * 4 = 76.
      const bool on = (icon.rows[row] >> (7 - col)) & 1;
      // The colour is white even where the pixel is clear, so the shape lies in the fourth byte
      // alone and setColorBytes can tint it.
      p[0] = p[1] = p[2] = 255;
      p[3] = on ? 255 : 0;
    }
}

int LocalIndex() {
  EntityRecord* local = Engine().localPlayer();
  return local ? local->index : 0;
}
}  // namespace

int CHudRadar::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("Radar", RadarMessage);
  e.hookUserMessage("HostageK", HostageKMessage);
  e.hookUserMessage("HostagePos", HostagePosMessage);
  e.hookUserMessage("BombDrop", BombDropMessage);
  e.hookUserMessage("BombPickup", BombPickupMessage);
  e.hookUserMessage("Location", LocationMessage);
  e.addCommand("drawradar", DrawRadarCommand);
  e.addCommand("hideradar", HideRadarCommand);
  m_iFlags |= kHudDraw;
  m_pCvarRadarType = e.registerCvar("cl_radartype", "0", 1);
  g_hudExt.radar.registerCvars();
  m_textured = 0;
  m_texturesMade = 0;
  g_hud.RegisterElement(this);
  return 1;
}

int CHudRadar::VidInit() {
  // The icons are made once and kept over later calls; after a failure m_texturesMade stays 0, so
  // the next VidInit tries again.
  if (g_bridge.buildNumber != 0 && !m_texturesMade && RenderHeld()) {
    int* const slots[3] = {&m_crossTexture, &m_tTexture, &m_flippedTTexture};
    uint8_t pixels[8 * 8 * 4];
    int made = 0;
    for (; made < 3; ++made) {
      IconPixels(kIcons[made], pixels);
      *slots[made] = g_bridge.render.createTexture(kIcons[made].name, 8, 8, pixels, kIconFlags);
      // Leaving the loop here keeps made at the index that failed: if the second icon is refused,
      // made is 1 and only slot 0 is freed.
      if (*slots[made] <= 0) break;
    }
    if (made < 3) {
      // One refused: none is used, so free the others.
      for (int i = 0; i < made; ++i) g_bridge.render.freeTexture(static_cast<unsigned>(*slots[i]));
      for (int* slot : slots) *slot = 0;
    } else {
      m_texturesMade = 1;
    }
  }
  m_textured = m_texturesMade;
  m_radar.index = GetSpriteIndex("radar");
  m_radar.handle = GetSpriteHandle(m_radar.index);
  m_radar.rect = GetSpriteBounds(m_radar.index);
  m_opaque.index = GetSpriteIndex("radaropaque");
  m_opaque.handle = GetSpriteHandle(m_opaque.index);
  m_opaque.rect = GetSpriteBounds(m_opaque.index);
  // Half the sprite's width is both the centre offset and the limit for marks: a 128-pixel sprite
  // gives 64.
  m_radius = static_cast<int>(static_cast<float>(m_radar.rect.right - m_radar.rect.left) * 0.5f);
  return 1;
}

void CHudRadar::Reset() {
  // A zero count differs by mark: a team mate is then drawn steadily, while Draw leaves out the
  // bomb and the hostages.
  for (int i = 0; i <= kMaxHudPlayers; ++i) g_hudPlayers[i].radar.flashCount = 0;
  m_bomb.flashCount = 0;
  for (RadarHostageInfo& h : m_hostages) h.flashCount = 0;
}

void CHudRadar::OnInitHUD() {
  m_iFlags |= kHudDraw;
  Reset();
}

void CHudRadar::Shutdown() {
  // Without the renderer nothing is freed and the flags stay set. Clearing them after the frees
  // keeps a second call from freeing the same textures twice and lets VidInit make new ones.
  if (!m_texturesMade || !RenderHeld()) return;
  for (int texture : {m_crossTexture, m_tTexture, m_flippedTTexture})
    g_bridge.render.freeTexture(static_cast<unsigned>(texture));
  m_texturesMade = 0;
  m_textured = 0;
}

int CHudRadar::HandleRadarMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  float x = msg.ReadCoord(), y = msg.ReadCoord(), z = msg.ReadCoord();
  if (HudPlayerRecord* p = HudPlayer(player)) {
    p->radarOrigin[0] = x;
    p->radarOrigin[1] = y;
    p->radarOrigin[2] = z;
  }
  return 1;
}

int CHudRadar::HandleHostagePosMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int flag = msg.ReadByte();
  int id = msg.ReadByte();
  float x = msg.ReadCoord(), y = msg.ReadCoord(), z = msg.ReadCoord();
  if (id < 1 || id > 24) return 1;
  RadarHostageInfo& h = m_hostages[id];
  h.x = x, h.y = y, h.z = z;
  h.dead = 0;
  // Other flag values only move the hostage: a running blink goes on, and one with a zero count
  // stays hidden.
  if (flag == 1) {
    h.flashStart = g_client.time;
    // 99999 toggles half a second apart last almost 14 hours, so in practice the mark blinks until
    // Reset or a HostageK message.
    h.flashCount = 99999;
    h.flashInterval = 0.5f;
  }
  return 1;
}

int CHudRadar::HandleHostageKMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int id = msg.ReadByte();
  if (id < 1 || id > 24) return 1;
  RadarHostageInfo& h = m_hostages[id];
  h.flashStart = g_client.time;
  h.dead = 1;
  // 15 toggles a tenth of a second apart: the mark blinks red for about 1.5 seconds, then the
  // count is 0 and Draw leaves it out.
  h.flashCount = 15;
  h.flashInterval = 0.1f;
  return 1;
}

int CHudRadar::HandleBombDropMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_bomb.x = msg.ReadCoord();
  m_bomb.y = msg.ReadCoord();
  m_bomb.z = msg.ReadCoord();
  m_bomb.flashCount = 99999;
  m_bomb.flashInterval = 0.5f;
  m_bomb.flashStart = g_client.time;
  m_bomb.pickedUp = 0;
  m_bomb.flashPhase = 1;
  m_bomb.planted = static_cast<int16_t>(msg.ReadByte());
  // A planted bomb hides the round timer; RoundTime or ShowTimer sets its draw flag again.
  if (m_bomb.planted != 0) g_hud.m_timer.m_iFlags = 0;
  return 1;
}

int CHudRadar::HandleBombPickupMsg(const char*, int, void*) {
  m_bomb.flashCount = 0;
  m_bomb.pickedUp = 1;
  return 1;
}

int CHudRadar::HandleLocationMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  std::string text = msg.ReadString();
  HudPlayerRecord* p = HudPlayer(player);
  if (!p) return 1;
  std::strncpy(p->location, text.c_str(), sizeof p->location - 1);
  p->location[sizeof p->location - 1] = '\0';
  g_voiceStatusHud.UpdateLocation(player, p->location);
  return 1;
}

// Gives the offset from the radar's centre, with the view direction pointing up. Distance is
// divided by 32 and held to m_radius, so far targets sit on the rim. With yaw 0, a target 320
// units along x gives a = 0 and r = 10, hence (0, -10), straight up; the same distance along y
// gives a = -90 degrees, hence (-10, 0), to the left.
CHudRadar::Offset CHudRadar::WorldToRadar(const float o[3], const float t[3], const float v[3]) const {
  float dx = t[0] - o[0], dy = t[1] - o[1];
  if (dx == 0.0f) dx = 0.00001f;
  if (dy == 0.0f) dy = 0.00001f;
  const float bearing = std::atan2(dy, dx) * 57.29578f;
  const float a = (v[1] - bearing) * 0.017453292f;
  float r = std::sqrt(dx * dx + dy * dy) * 0.03125f;
  if (r > static_cast<float>(m_radius)) r = static_cast<float>(m_radius);
  return {std::sin(a) * r, -std::cos(a) * r, o[2] - t[2]};
}

void CHudRadar::DrawTexturedDot(float x, float y, float size, int r, int g, int b, int texture) {
  g_bridge.render.bindTexture(0, texture);
  Engine().triangleApi->setColorBytes(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255);
  // The mark is centred on radius + x and reaches 2 * size each way: size 1 covers 4 by 4 pixels
  // and size 2 covers 8 by 8, before hudScale.
  const float radius = static_cast<float>(m_radius), s = g_client.hudScale;
  TriFillRect((radius - 2 * size + x) * s, (radius - 2 * size + y) * s, (radius + 2 * size + x) * s,
              (radius + 2 * size + y) * s);
}

void CHudRadar::DrawBlip(const Offset& at, int r, int g, int b) {
  EngineFuncTable& e = Engine();
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y), R = m_radius;
  // z is local minus target, so a negative value means the target is higher. Less than 128 units
  // either way counts as the same level.
  if (at.z > -128.0f && at.z < 128.0f) {
    if (m_textured) DrawTexturedDot(at.x, at.y, 1.0f, r, g, b, g_hud.m_whiteTexture);
    else e.fillRect(x + R - 2, y + R - 2, 4, 4, r, g, b, 255);
  } else if (at.z <= -128.0f) {
    // The target is well above: a T.
    if (m_textured) {
      DrawTexturedDot(at.x, at.y, 2.0f, r, g, b, m_tTexture);
    } else {
      e.fillRect(x - 2 + R, y - 2 + R, 6, 2, r, g, b, 255);
      e.fillRect(x + R, y + R, 2, 4, r, g, b, 255);
    }
  } else {
    if (m_textured) {
      DrawTexturedDot(at.x, at.y, 2.0f, r, g, b, m_flippedTTexture);
    } else {
      e.fillRect(x + R, y - 2 + R, 2, 4, r, g, b, 255);
      e.fillRect(x - 2 + R, y + 2 + R, 6, 2, r, g, b, 255);
    }
  }
}

int CHudRadar::Draw(float time) {
  EngineFuncTable& e = Engine();
  if ((g_client.hiddenParts & kHideRadar) || e.spectatorOnly() != 0 ||
      !(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit))
    return 1;
  if (!m_pCvarRadarType || m_pCvarRadarType->value == 0.0f) {
    e.setSprite(m_radar.handle, 25, 75, 25);
    e.drawSpriteAdditive(0, 0, 0, &m_opaque.rect);
  } else {
    e.setSprite(m_opaque.handle, 200, 200, 200);
    e.drawSprite(0, 0, 0, &m_opaque.rect);
  }
  if (m_textured) {
    e.triangleApi->selectRenderMode(5);
    e.triangleApi->setCulling(1);
    e.triangleApi->setBrightness(1.0f);
  }
  const int local = LocalIndex();
  const HudPlayerRecord* me = HudPlayer(local);
  const int team = me ? me->teamNumber : 0;
  for (int i = 1; i <= kMaxHudPlayers; ++i) {
    HudPlayerRecord& p = g_hudPlayers[i];
    if (i == local || p.dead || p.teamNumber != team) continue;
    // A negative alpha selects the on-off blink stepped by FlashStep; 0 or more replaces it with
    // the dimming below and leaves the blink record unstepped here.
    const int alpha = g_hudExt.radar.flashAlpha(time, &p.radar);
    if (alpha < 0 && p.radar.flashCount != 0 && !FlashStep(p.radar, time)) continue;
    int r, g, b;
    if (!g_hudExt.radar.blipColor(p.radar.hasBomb, p.radar.vip, &r, &g, &b)) {
      if (p.radar.hasBomb || p.radar.vip) r = 255, g = 16, b = 16;
      else r = g = b = 255;
    }
    // Dimming scales the colour, since the marks are drawn with full alpha: at alpha 51 a red of
    // 255 becomes 51.
    if (alpha >= 0 && alpha <= 254) r = r * alpha / 255, g = g * alpha / 255, b = b * alpha / 255;
    DrawBlip(WorldToRadar(g_client.origin, p.radarOrigin, g_client.viewAngles), r, g, b);
  }
  // The count is tested before FlashStep because that returns true for a count of 0, which would
  // show a bomb after Reset.
  if (team == 1 && !m_bomb.pickedUp && m_bomb.flashCount != 0 && FlashStep(m_bomb, time)) {
    const float at[3] = {m_bomb.x, m_bomb.y, m_bomb.z};
    Offset o = WorldToRadar(g_client.origin, at, g_client.viewAngles);
    int r, g, b;
    g_hudExt.radar.bombColor(&r, &g, &b);
    // A planted bomb is a cross whatever its height; a dropped one goes through DrawBlip and can
    // become a T.
    if (m_bomb.planted) {
      if (m_textured) {
        DrawTexturedDot(o.x, o.y, 2.0f, r, g, b, m_crossTexture);
      } else {
        const int x = static_cast<int>(o.x) + m_radius, y = static_cast<int>(o.y) + m_radius;
        const int spots[5][2] = {{0, 0}, {-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
        for (const auto& s : spots) e.fillRect(x + s[0], y + s[1], 2, 2, r, g, b, 255);
      }
    } else {
      DrawBlip(o, r, g, b);
    }
  }
  if (team == 2) {
    for (int id = 1; id <= 24; ++id) {
      RadarHostageInfo& h = m_hostages[id];
      if (h.flashCount == 0 || !FlashStep(h, time)) continue;
      const float at[3] = {h.x, h.y, h.z};
      if (h.dead) DrawBlip(WorldToRadar(g_client.origin, at, g_client.viewAngles), 255, 0, 0);
      else DrawBlip(WorldToRadar(g_client.origin, at, g_client.viewAngles), 4, 25, 110);
    }
  }
  if (me) DrawLocation(*me);
  return 1;
}

void CHudRadar::DrawLocation(const HudPlayerRecord& me) {
  if (!me.location[0]) return;
  const char* text = Localize_Lookup(me.location);
  // A result still starting with '#' counts as untranslated, so nothing is drawn.
  if (!text || text[0] == '#') return;
  EngineFuncTable& e = Engine();
  const int boxWidth = m_opaque.rect.right - m_opaque.rect.left;
  const int y = m_opaque.rect.bottom - m_opaque.rect.top + 10;
  if (!g_client.cvars.textMode || g_client.cvars.textMode->value == 0.0f) {
    int w = 0, h = 0;
    e.consoleStringSize(text, &w, &h);
    // Centred under the box, but held to the screen's left edge: in a 128-pixel box a 40-pixel
    // text starts at 44, while a 150-pixel text gives -11 and starts at 0.
    int x = boxWidth / 2 - w / 2;
    e.setTextColor(0.0f, 1.0f, 0.0f);
    e.drawConsoleString(x > 0 ? x : 0, y, ConsoleColors_StripIfPlain(text));
  } else {
    int x = boxWidth / 2 - HudTextWidth(text, 0.0f) / 2;
    HudDrawText(x > 0 ? x : 0, y, 9999, text, 0, 255, 0, 0.0f);
  }
}
