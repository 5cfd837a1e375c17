// The secondary ammunition numbers and icon of SecAmmoVal and SecAmmoIcon, right-aligned above the ammunition.
#include "hud/ammo_secondary.h"

#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// The message hook takes a plain function, so these two forward to the one element held in g_hud.
int SecAmmoValMsg(const char* n, int s, void* d) { return g_hud.m_ammoSecondary.OnSecAmmoVal(n, s, d); }
int SecAmmoIconMsg(const char* n, int s, void* d) { return g_hud.m_ammoSecondary.OnSecAmmoIcon(n, s, d); }
}  // namespace

int CHudAmmoSecondary::Init() {
  Engine().hookUserMessage("SecAmmoVal", SecAmmoValMsg);
  Engine().hookUserMessage("SecAmmoIcon", SecAmmoIconMsg);
  g_hud.RegisterElement(this);
  m_icon = 0;
  // -1 marks a slot that has no number, and Draw skips it. Zero is a real number and is drawn.
  for (int32_t& v : m_values) v = -1;
  Reset();
  return 1;
}

void CHudAmmoSecondary::Reset() { m_fade = 0.0f; }

int CHudAmmoSecondary::OnSecAmmoVal(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  if (size <= 0) return 1;
  const int index = msg.ReadByte();
  if (index >= 4) return 1;
  m_values[index] = msg.ReadByte();
  m_iFlags |= kHudDraw;
  // The display stays on only while the numbers add up to more than zero. With slots 0, 5, -1, -1
  // both the 0 and the 5 are shown; with 0, -1, -1, -1 the flag set above is cleared again.
  int sum = 0;
  for (int32_t v : m_values)
    if (v >= 0) sum += v;
  if (sum > 0) m_fade = 200.0f;
  else m_iFlags &= ~kHudDraw;
  return 1;
}

int CHudAmmoSecondary::OnSecAmmoIcon(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  const std::string name = msg.ReadString();
  m_icon = GetSpriteIndex(name.c_str());
  return 1;
}

int CHudAmmoSecondary::Draw(float) {
  if (g_client.hiddenParts & (1 | 4)) return 1;
  EngineFuncTable& e = Engine();
  // A new value starts at brightness 200 and fades by 20 a second, so it reaches the floor of 100
  // after five seconds. m_fade itself goes on falling to about zero, where the subtraction stops.
  const int alpha = static_cast<int>(m_fade > 100.0f ? m_fade : 100.0f);
  if (m_fade > 0.0f) m_fade -= static_cast<float>(20.0 * g_client.frameTime);
  const int hr = (g_hud.m_hudColor >> 16) & 0xFF, hg = (g_hud.m_hudColor >> 8) & 0xFF, hb = g_hud.m_hudColor & 0xFF;
  const int r = hr * alpha / 255, g = hg * alpha / 255, b = hb * alpha / 255;
  const HudSpriteRect digit = GetSpriteBounds(g_hud.m_numberSprite);
  const int d = digit.right - digit.left;
  const int W = g_client.screenInfo.width;
  int y = g_client.screenInfo.height - 4 * g_hud.m_numberHeight;
  int x;
  if (m_icon != 0) {
    const HudSpriteRect icon = GetSpriteBounds(m_icon);
    x = W - d - (icon.right - icon.left);
    y += icon.bottom - icon.top;
    e.setSprite(GetSpriteHandle(m_icon), r, g, b);
    e.drawSpriteAdditive(0, x, y, &icon);
  } else {
    x = W - 2 * d;
    y += digit.bottom - digit.top;
  }
  // Slots are placed from right to left, so slot 0 ends up leftmost. With d = 20 a value of 45
  // moves x left by 10 + 40, then its bar goes 10 further left and is 2 pixels wide. Slot 0 gets
  // no bar.
  for (int i = 3; i >= 0; --i) {
    const int value = m_values[i];
    if (value < 0) continue;
    x -= d / 2 + d * (value <= 9 ? 1 : value <= 99 ? 2 : 3);
    HudDrawNumber(x, y, kNumberDrawZero, value, r, g, b);
    if (i > 0) {
      x -= d / 2;
      e.fillRect(x, y, d / 10, g_hud.m_numberHeight, r, g, b, alpha);
    }
  }
  return 1;
}
