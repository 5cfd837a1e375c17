// The account at the lower right, its fading change line and the red blinking the server asks for.
#include "hud/money.h"

#include <cstdlib>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// Stores the account the server sends and paints it every frame it is visible. Init hooks the two
// messages, whose plain functions forward to g_hud.m_money, and VidInit looks up the sprites that
// Draw needs. A money message keeps the new account and its difference from the old one and starts
// a five-second timer; Draw counts it down to fade the change line and shift the account's colour.
// A blink message sets a count that Draw uses up, and while it lasts the change line is held back.
int MoneyMsg(const char* n, int s, void* d) { return g_hud.m_money.HandleMoneyMsg(n, s, d); }
int BlinkAcctMsg(const char* n, int s, void* d) { return g_hud.m_money.HandleBlinkAcctMsg(n, s, d); }

constexpr int kHideMoney = 0x24;
constexpr unsigned kSuitBit = 1u << 31;
constexpr float kChangeSeconds = 5.0f;

int Red() { return (g_hud.m_hudColor >> 16) & 0xFF; }
int Green() { return (g_hud.m_hudColor >> 8) & 0xFF; }
int Blue() { return g_hud.m_hudColor & 0xFF; }

// Six places from 100000 on, five below.
int Places(int value) { return value >= 100000 ? 6 : 5; }

CHudMoney::Sprite Lookup(const char* name) {
  int index = GetSpriteIndex(name);
  // A name that is not found gives index -1, which the two lookups turn into handle 0 and an empty
  // rectangle.
  return CHudMoney::Sprite{index, GetSpriteHandle(index), GetSpriteBounds(index)};
}
}  // namespace

int CHudMoney::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("Money", MoneyMsg);
  e.hookUserMessage("BlinkAcct", BlinkAcctMsg);
  g_hud.RegisterElement(this);
  m_changeTime = 0.0f;
  m_iFlags = 0;
  return 1;
}

int CHudMoney::VidInit() {
  m_dollar = Lookup("dollar");
  m_minus = Lookup("minus");
  m_plus = Lookup("plus");
  return 1;
}

int CHudMoney::HandleMoneyMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int32_t value = msg.ReadLong();
  int account = 0;
  // A message shorter than four bytes or a negative value counts as an account of 0.
  if (size >= 4 && value >= 0) account = value > kMaxAccount ? kMaxAccount : value;
  Engine().setCvarFloat("dkcl_currentmoney", static_cast<float>(account));
  m_iFlags |= kHudDraw;
  // Must come before m_account is overwritten: going from 800 to 500 gives -300.
  m_lastChange = account - m_account;
  m_account = account;
  m_changeTime = kChangeSeconds;
  return 1;
}

int CHudMoney::HandleBlinkAcctMsg(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_blinkCount = msg.ReadByte();
  m_blinkTimer = 0.0f;
  return 1;
}

void CHudMoney::DrawChangeLine(int x0, int y, float h) {
  EngineFuncTable& e = Engine();
  bool loss = m_lastChange < 0;
  int change = std::abs(m_lastChange);
  int n = Places(change);
  // h rises from 0 to 1 over the five seconds, so a falls from 255 to 0. At h = 0.5 it is 127, and
  // a loss is drawn as 127, 7, 7.
  int a = static_cast<int>(255.0f - h * 255.0f);
  int r = (loss ? 255 : 0) * a / 255;
  int g = (loss ? 16 : 160) * a / 255;
  int b = (loss ? 16 : 0) * a / 255;
  int d = m_dollar.rect.right - m_dollar.rect.left;
  // A sixth place moves the start one digit to the left, so the right end stays put.
  int x = x0 - (n - 5) * g_hud.m_numberWidth;
  int row =
      static_cast<int>(static_cast<float>(y) - 1.5f * static_cast<float>(m_dollar.rect.bottom - m_dollar.rect.top));
  const Sprite& sign = loss ? m_minus : m_plus;
  e.setSprite(sign.handle, r, g, b);
  e.drawSpriteAdditive(0, x, row, &sign.rect);
  HudDrawNumberDigits(x + d, row, false, n, change, r, g, b);
  e.fillRect(x + d / 4, row + g_hud.m_numberHeight / 4, 2, 2, r, g, b, a);
}

int CHudMoney::Draw(float) {
  // Leaving here also stops the timers, so a change that arrives while the account is hidden still
  // gets its full fade later.
  if ((g_client.hiddenParts & kHideMoney) || !(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit) ||
      SpectatorState.mode == 4)
    return 1;
  EngineFuncTable& e = Engine();
  float frame = static_cast<float>(g_client.frameTime);
  m_changeTime -= frame;
  // Once the time is up h stays at 1, the resting look, and clearing the change ends its line.
  if (m_changeTime < 0.0f) {
    m_changeTime = 0.0f;
    m_lastChange = 0;
  }
  float h = (kChangeSeconds - m_changeTime) / kChangeSeconds;

  int d = m_dollar.rect.right - m_dollar.rect.left;
  int x0 = g_client.screenInfo.width - 7 * d;
  int y = g_client.screenInfo.height - 3 * g_hud.m_numberHeight;

  int r = Red(), g = Green(), b = Blue();
  if (m_blinkCount != 0) {
    m_blinkTimer += frame;
    // One blink lasts a second: half in the HUD colour, half in red, then the count drops by one.
    if (m_blinkTimer > 0.5f) r = 255, g = 16, b = 16;
    if (m_blinkTimer > 1.0f) {
      m_blinkTimer = 0.0f;
      --m_blinkCount;
    }
  } else if (m_lastChange != 0) {
    DrawChangeLine(x0, y, h);
    if (m_lastChange < 0) {
      r = 255;
      // A loss starts at 255, 16, 16; with a HUD green of 160, h = 0.5 gives 255, 88, 8.
      g = static_cast<int>(static_cast<float>(Green() - 16) * h + 16.0f);
      b = static_cast<int>(16.0f - h * 16.0f);
    } else {
      r = static_cast<int>(static_cast<float>(Red()) * h);
      g = 160;
      b = 0;
    }
  }

  int n = Places(m_account);
  // Fades from 255 right after a change to 100 at rest, and scales whichever colour was chosen
  // above.
  int brightness = static_cast<int>(255.0f - h * 155.0f);
  r = r * brightness / 255;
  g = g * brightness / 255;
  b = b * brightness / 255;
  int x = x0 - (n - 5) * g_hud.m_numberWidth;
  e.setSprite(m_dollar.handle, r, g, b);
  e.drawSpriteAdditive(0, x, y, &m_dollar.rect);
  HudDrawNumberDigits(x + d, y, false, n, m_account, r, g, b);
  e.fillRect(x + d / 4, y + g_hud.m_numberHeight / 4, 2, 2, r, g, b, brightness);
  return 1;
}
