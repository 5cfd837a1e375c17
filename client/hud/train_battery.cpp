// The train speed and armour elements.
#include "hud/train_battery.h"

#include <cstdio>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// Shows two HUD elements, the train position sprite and the armour icon with its number, from
// three user messages. The engine calls plain functions, so these three pass each message on to
// the element inside g_hud. The On methods only store values and set or clear the draw flag; Draw
// later turns the stored values into pictures. Init must run before messages can arrive, and
// VidInit before the armour is drawn, since it fetches the sprites.
int TrainMessage(const char* name, int size, void* data) { return g_hud.m_train.OnTrain(name, size, data); }
int BatteryMessage(const char* name, int size, void* data) { return g_hud.m_battery.OnBattery(name, size, data); }
int ArmorTypeMessage(const char* name, int size, void* data) { return g_hud.m_battery.OnArmorType(name, size, data); }

// The colour is packed with red in the high byte: 0xFF8000 gives 255, 128 and 0.
int Red() { return (g_hud.m_hudColor >> 16) & 0xFF; }
int Green() { return (g_hud.m_hudColor >> 8) & 0xFF; }
int Blue() { return g_hud.m_hudColor & 0xFF; }

constexpr int kHideHealth = 8;
// Unsigned, because bit 31 is the sign bit of an int; Draw casts the weapon bits to match.
constexpr unsigned kSuitBit = 1u << 31;
}  // namespace

int CHudTrain::Init() {
  Engine().hookUserMessage("Train", TrainMessage);
  m_position = 0;
  m_iFlags = 0;
  g_hud.RegisterElement(this);
  return 1;
}

int CHudTrain::VidInit() {
  // A zero handle makes the next Draw load the sprite again.
  m_sprite = 0;
  return 1;
}

int CHudTrain::OnTrain(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  // An empty message still shows the element, at position 255, so Draw uses frame 254.
  if (msg.Size() == 0) {
    m_iFlags |= kHudDraw;
    m_position = 255;
    return 1;
  }
  m_position = msg.ReadByte();
  if (m_position) m_iFlags |= kHudDraw;
  else m_iFlags &= ~kHudDraw;
  return 1;
}

int CHudTrain::Draw(float) {
  EngineFuncTable& e = Engine();
  if (!m_sprite) {
    char path[64];
    std::snprintf(path, sizeof path, "sprites/%d_train.spr", kHudResolution);
    m_sprite = e.loadSprite(path);
  }
  if (m_position == 0) return 1;
  e.setSprite(m_sprite, Red(), Green(), Blue());
  int h = e.spriteHeight(m_sprite, 0);
  int w = e.spriteWidth(m_sprite, 0);
  int x = g_client.screenInfo.width / 3 + w / 4;
  int y = g_client.screenInfo.height - g_hud.m_numberHeight - h;
  e.drawSpriteAdditive(m_position - 1, x, y, nullptr);
  return 1;
}

int CHudBattery::Init() {
  m_armor = 0;
  m_fade = 0.0f;
  m_iFlags = 0;
  m_armorType = 0;
  Engine().hookUserMessage("Battery", BatteryMessage);
  Engine().hookUserMessage("ArmorType", ArmorTypeMessage);
  g_hud.RegisterElement(this);
  return 1;
}

int CHudBattery::VidInit() {
  // The order must match the enum, since Draw picks its entries by those constants.
  static const char* const kNames[4] = {"suit_empty", "suithelmet_empty", "suit_full", "suithelmet_full"};
  for (int i = 0; i < 4; ++i) {
    Sprite& s = m_sprites[i];
    s.index = GetSpriteIndex(kNames[i]);
    s.handle = GetSpriteHandle(s.index);
    s.rect = GetSpriteBounds(s.index);
  }
  m_fullHeight = m_sprites[kSuitFull].rect.bottom - m_sprites[kSuitFull].rect.top;
  m_fade = 0.0f;
  return 1;
}

int CHudBattery::OnBattery(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_iFlags |= kHudDraw;
  // A message too short for a value gives -1, which also sets the type back to the plain suit.
  int value = msg.Size() >= 2 ? msg.ReadShort() : -1;
  // Repeating the same value does not restart the highlight.
  if (value != m_armor) {
    m_fade = 100.0f;
    m_armor = value;
    if (value < 0) m_armorType = 0;
  }
  return 1;
}

int CHudBattery::OnArmorType(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_armorType = msg.ReadByte();
  return 1;
}

int CHudBattery::Draw(float) {
  if ((g_client.hiddenParts & kHideHealth) || !(static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit)) return 1;
  // Any type but the helmet draws the plain suit: an empty message gives 255.
  bool helmet = m_armorType == 1;
  const Sprite& empty = m_sprites[helmet ? kHelmetEmpty : kSuitEmpty];
  const Sprite& full = m_sprites[helmet ? kHelmetFull : kSuitFull];

  HudSpriteRect rc = empty.rect;
  int value = m_armor < 100 ? m_armor : 100;
  // In whole numbers: the integer part of (100 - value) % of the height, free of float rounding.
  rc.top += static_cast<int>(static_cast<long>(100 - value) * m_fullHeight / 100);

  int alpha;
  if (m_fade == 0.0f) {
    alpha = 100;
  } else {
    if (m_fade > 100.0f) m_fade = 100.0f;
    // The fade loses 20 a second, so a change stays bright for five seconds. Alpha falls from
    // about 228 to 100; at 50 it is 164.
    m_fade -= static_cast<float>(g_client.frameTime * 20.0);
    if (m_fade < 0.0f) m_fade = 0.0f;
    alpha = static_cast<int>(m_fade / 100.0f * 128.0f + 100.0f);
  }
  int r = Red() * alpha / 255;
  int g = Green() * alpha / 255;
  int b = Blue() * alpha / 255;

  int x = g_client.screenInfo.width / 5;
  int y = g_client.screenInfo.height - g_hud.m_numberHeight - g_hud.m_numberHeight / 2;
  EngineFuncTable& e = Engine();
  e.setSprite(full.handle, r, g, b);
  e.drawSpriteAdditive(0, x, y, &full.rect);
  // With armour 75 and height 40, 25 * 40 / 100 cuts 10 rows off the top, and y moves down by the
  // same 10 so the rest keeps its place. When no rows are left, nothing is drawn.
  if (rc.bottom > rc.top) {
    e.setSprite(empty.handle, r, g, b);
    e.drawSpriteAdditive(0, x, y + (rc.top - empty.rect.top), &rc);
  }
  HudDrawNumber(x + (empty.rect.right - empty.rect.left), y, kNumberDrawZero | kNumberHundreds, m_armor, r, g, b);
  return 1;
}
