// The scenario icon beside the round timer, flashing at the rate the server gives.
#include "hud/scenario.h"

#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/spectator_state.h"
#include "hud/hud.h"

namespace {
// Keeps one icon and its flash timing from the "Scenario" message and draws it to the right of the
// timer. Init hooks the message; the handler loads the sprite, brightness and times and raises the
// draw flag. Draw then works from those fields alone, resetting the brightness when the flash time
// passes and fading it a step on each call.
int ScenarioMessage(const char* n, int s, void* d) { return g_hud.m_scenario.HandleScenarioMsg(n, s, d); }

constexpr int kHideTimer = 8;
constexpr unsigned kSuitBit = 1u << 31;
}  // namespace

int CHudScenario::Init() {
  Engine().hookUserMessage("Scenario", ScenarioMessage);
  m_iFlags = 0;
  g_hud.RegisterElement(this);
  return 1;
}

// Clears only the handle, which is enough to make Draw return early until a message loads an icon
// again.
void CHudScenario::Reset() { m_handle = 0; }

int CHudScenario::HandleScenarioMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  // A leading zero byte is the whole message: drawing stops and no further field is read.
  if (msg.ReadByte() == 0) {
    m_iFlags = 0;
    return 1;
  }
  m_iFlags = kHudDraw;
  const std::string name = msg.ReadString();
  m_sprite = GetSpriteIndex(name.c_str());
  m_handle = GetSpriteHandle(m_sprite);
  m_rect = GetSpriteBounds(m_sprite);
  m_initialAlpha = msg.ReadByte();
  // Both times arrive in hundredths of a second, so 50 means 0.5 s. The first flash is relative to
  // the present HUD time.
  m_flashRate = static_cast<float>(msg.ReadShort()) * 0.01f;
  m_nextFlash = static_cast<float>(msg.ReadShort()) * 0.01f + g_client.time;
  return 1;
}

int CHudScenario::Draw(float time) {
  EngineFuncTable& e = Engine();
  if ((g_client.hiddenParts & kHideTimer) || SpectatorState.mode != 0 || e.spectatorOnly() != 0 || m_handle == 0 ||
      !(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit))
    return 1;
  if (m_flashRate != 0.0f && time > m_nextFlash) {
    m_alpha = m_initialAlpha;
    m_nextFlash = time + m_flashRate;
  }
  // The fade runs after the reset above, so a flash set to 255 is first drawn at 235.
  m_alpha = m_alpha > 100 ? m_alpha - 20 : 100;
  const int c = g_hud.m_hudColor;
  const int r = ((c >> 16) & 255) * m_alpha / 255, g = ((c >> 8) & 255) * m_alpha / 255, b = (c & 255) * m_alpha / 255;
  const float digitW = static_cast<float>(g_hud.m_numberWidth), digitH = static_cast<float>(g_hud.m_numberHeight);
  const float iconH = static_cast<float>(m_rect.bottom - m_rect.top);
  const int x = static_cast<int>(1.5f * digitW + static_cast<float>(g_hud.m_timer.m_endX));
  // Centres the icon on the digit row: height 480, digits 20 and icon 40 give 480 - 30 - 10 = 440.
  const int y =
      static_cast<int>(static_cast<float>(g_client.screenInfo.height) - 1.5f * digitH - (iconH - digitH) / 2.0f);
  e.setSprite(m_handle, r, g, b);
  e.drawSpriteAdditive(0, x, y, &m_rect);
  return 1;
}
