// The round time at the bottom centre with its stopwatch, blinking red in the last 20 seconds.
#include "hud/round_timer.h"

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// The remaining time is worked out from the length and arrival time that RoundTime stores, so no
// countdown is kept between draws. The element starts hidden; either message shows it, and the
// radar clears its flags when a bomb is planted.
int RoundTimeMsg(const char* n, int s, void* d) { return g_hud.m_timer.HandleRoundTimeMsg(n, s, d); }
int ShowTimerMsg(const char* n, int s, void* d) { return g_hud.m_timer.HandleShowTimerMsg(n, s, d); }

// Two bits, 0x10 and 0x04; either one hides the timer.
constexpr int kHideTimer = 0x14;
constexpr unsigned kSuitBit = 1u << 31;
constexpr int kBlinkSeconds = 20;
}  // namespace

int CHudTimer::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("RoundTime", RoundTimeMsg);
  e.hookUserMessage("ShowTimer", ShowTimerMsg);
  m_iFlags = 0;
  m_blinkPhase = 0;
  g_hud.RegisterElement(this);
  return 1;
}

int CHudTimer::VidInit() {
  m_stopwatch = GetSpriteIndex("stopwatch");
  return 1;
}

int CHudTimer::HandleRoundTimeMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_roundLength = msg.ReadShort();
  m_start = g_client.time;
  m_iFlags = kHudDraw;
  return 1;
}

int CHudTimer::HandleShowTimerMsg(const char*, int, void*) {
  // Length and start stay untouched, so a timer that was hidden comes back with the time that has
  // really passed.
  m_iFlags = kHudDraw;
  return 1;
}

int CHudTimer::Draw(float) {
  if ((g_client.hiddenParts & kHideTimer) || !(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit) ||
      SpectatorState.mode == 4)
    return 1;
  EngineFuncTable& e = Engine();
  // A length of 90 started at 100 gives 59.5 at time 130.5, cut to 59 and shown as 0:59. Past the
  // end, the two clamps below hold it at 0:00.
  int left = static_cast<int>(static_cast<float>(m_roundLength) + m_start - g_client.time);
  int minutes = left / 60;
  if (minutes < 0) minutes = 0;
  int seconds = left - minutes * 60;
  if (seconds < 0) seconds = 0;

  int r = (g_hud.m_hudColor >> 16) & 0xFF, g = (g_hud.m_hudColor >> 8) & 0xFF, b = g_hud.m_hudColor & 0xFF;
  if (minutes * 60 + seconds <= kBlinkSeconds) {
    m_blinkTimer += static_cast<float>(g_client.frameTime);
    // Each half of the blink lasts 0.6 seconds at 20 seconds left and shrinks to 0.1 at zero, so
    // it speeds up.
    if (m_blinkTimer > static_cast<float>(seconds) / 40.0f + 0.1f) {
      m_blinkTimer = 0.0f;
      m_blinkPhase ^= 1;
    }
    if (m_blinkPhase) r = 255, g = 16, b = 16;
  }
  r = r * 100 / 255;
  g = g * 100 / 255;
  b = b * 100 / 255;

  HudSpriteRect watch = GetSpriteBounds(m_stopwatch);
  int s = watch.right - watch.left;
  int m = g_hud.m_numberWidth;
  int dh = g_hud.m_numberHeight;
  int x = (g_client.screenInfo.width - s - 4 * m - m / 2) / 2;
  int y = static_cast<int>(static_cast<float>(g_client.screenInfo.height) - 1.5f * static_cast<float>(dh));

  if (m_stopwatch >= 0) {
    e.setSprite(GetSpriteHandle(m_stopwatch), r, g, b);
    e.drawSpriteAdditive(0, x, y, &watch);
  }
  // Below ten minutes the single digit starts one digit width further right, leaving the tens
  // place blank.
  int end = HudDrawNumberDigits(x + s + (minutes < 10 ? m : 0), y, minutes > 9, minutes < 10 ? 1 : 2, minutes, r, g, b);
  e.fillRect(end + m / 4, y + dh / 4, 2, 2, r, g, b, 100);
  e.fillRect(end + m / 4, y + dh - dh / 4, 2, 2, r, g, b, 100);
  m_endX = HudDrawNumberDigits(end + m / 2, y, true, 2, seconds, r, g, b);
  return 1;
}
