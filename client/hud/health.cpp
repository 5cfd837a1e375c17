// The health, damage, flashlight and geiger elements.
#include "hud/health.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/bridge.h"
#include "core/fast_math.h"
#include "core/msg_reader.h"
#include "core/studio/player_models.h"
#include "extensions/minmodels.h"
#include "hud/hud.h"
#include "hud/hud_random.h"
#include "hud/hud_text.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"
#include "prediction/weapon_events.h"

// Turns server messages into the health number, damage icons, pain marks, flashlight battery and
// geiger clicks. Plain hook functions pass each message to the matching element inside g_hud; the
// handler stores what it read, and a later Draw turns that state into sprites or sounds. Init has
// to run before messages can arrive, and VidInit has to look up the sprites before Draw uses them.
// Draw also ages the flashes and icons, so they fade only while the element is being drawn. Some
// messages write to the shared player records instead of to an element.
int damageIconWidth = 0;
int damageIconHeight = 0;

namespace {
int HealthMessage(const char* n, int s, void* d) { return g_hud.m_health.OnHealth(n, s, d); }
int DamageMessage(const char* n, int s, void* d) { return g_hud.m_health.OnDamage(n, s, d); }
int ScoreAttribMessage(const char* n, int s, void* d) { return g_hud.m_health.OnScoreAttrib(n, s, d); }
int ClCorpseMessage(const char* n, int s, void* d) { return g_hud.m_health.OnClCorpse(n, s, d); }
int HealthInfoMessage(const char* n, int s, void* d) { return g_hud.m_health.OnHealthInfo(n, s, d); }
int AccountMessage(const char* n, int s, void* d) { return g_hud.m_health.OnAccount(n, s, d); }
int FlashlightMessage(const char* n, int s, void* d) { return g_hud.m_flashlight.OnFlashlight(n, s, d); }
int FlashBatMessage(const char* n, int s, void* d) { return g_hud.m_flashlight.OnFlashBat(n, s, d); }
int GeigerMessage(const char* n, int s, void* d) { return g_hud.m_geiger.OnGeiger(n, s, d); }

// The position in this table is also the index into m_damageTiles and the offset from
// m_firstDamageIcon, so reordering it shows the wrong icons. An entry may hold two bits, as
// 0x400010 does; either one lights the icon, and both are cleared together when it ends.
constexpr int kDamageMasks[kDamageTypes] = {0x20000,    0x100000, 0x400010, 0x4000,
                                            0x200008,   0x10000,  0x40000,  0x100,
                                            0x40000000, 0x800000, 0x200,    static_cast<int>(0x80000000u)};
constexpr int kHideHealth = 8;
// Either of the two bits is enough to hide the flashlight.
constexpr int kHideFlashlight = 2 | 4;
constexpr unsigned kSuitBit = 1u << 31;

int Red(int color) { return (color >> 16) & 0xFF; }
int Green(int color) { return (color >> 8) & 0xFF; }
int Blue(int color) { return color & 0xFF; }
int RectWidth(const HudSpriteRect& r) { return r.right - r.left; }
int RectHeight(const HudSpriteRect& r) { return r.bottom - r.top; }
bool HasSuit() { return static_cast<unsigned>(g_hud.m_weaponBits) & kSuitBit; }

// A model name the path form takes: letters, digits, "_" and "-" only.
bool PlainModelName(const char* text) {
  // An empty name would otherwise pass the loop and form "models/player//.mdl".
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A server-given model path: relative under "models/", no way out of it, a model file.
bool SafeModelPath(const char* text) {
  size_t n = std::strlen(text);
  // 11 is the 7 characters of "models/" plus the 4 of ".mdl", which also keeps the suffix test
  // below inside the text. 63 characters and the terminator just fill a 64 byte buffer.
  if (std::strncmp(text, "models/", 7) != 0 || n < 11 || n > 63) return false;
  if (std::strstr(text, "..") || std::strchr(text, '\\') || std::strchr(text, ':')) return false;
  return std::strcmp(text + n - 4, ".mdl") == 0;
}
}  // namespace

// Picks the model in a fixed order: the forced model when cl_minmodels is on, then a text holding
// "models/" if it passes the path check, then a plain name expanded to the player folder. Whatever
// is rejected on the way leaves chosen null and ends at the first entry of PlayerModelPaths.
// outSize must be positive, since it is cast to an unsigned size.
void CorpseModelPath(const char* text, int team, char* out, int outSize) {
  const char* chosen = nullptr;
  char formed[64];
  if (g_hud.m_pCvarMinModels && g_hud.m_pCvarMinModels->value != 0.0f) {
    chosen = PlayerModelPath(MinModels_ForcedModelIndex(team));
  } else if (std::strstr(text, "models/")) {
    if (SafeModelPath(text)) chosen = text;
  } else if (PlainModelName(text)) {
    // The name goes in twice, so the length is 19 plus twice the name: 22 characters give 63 and
    // fit, 23 give 65. A cut path would name a different file, so it is dropped for the default.
    int n = std::snprintf(formed, sizeof formed, "models/player/%s/%s.mdl", text, text);
    if (n > 0 && n < static_cast<int>(sizeof formed)) chosen = formed;
  }
  if (!chosen) chosen = PlayerModelPaths[0];
  std::snprintf(out, static_cast<size_t>(outSize), "%s", chosen);
}

int CHudHealth::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("Health", HealthMessage);
  e.hookUserMessage("Damage", DamageMessage);
  e.hookUserMessage("ScoreAttrib", ScoreAttribMessage);
  e.hookUserMessage("ClCorpse", ClCorpseMessage);
  e.hookUserMessage("HealthInfo", HealthInfoMessage);
  e.hookUserMessage("Account", AccountMessage);
  m_iHealth = 100;
  m_healthFlash = 0.0f;
  // With no draw flag the element stays hidden until the first Health message sets kHudDraw.
  m_iFlags = 0;
  m_damageBits = 0;
  damageIconWidth = damageIconHeight = 0;
  std::memset(m_pain, 0, sizeof m_pain);
  std::memset(m_damageTiles, 0, sizeof m_damageTiles);
  e.registerCvar("cl_corpsestay", "600", 1);
  g_hud.RegisterElement(this);
  return 1;
}

// Loads the pain sprite, whose frames 0 to 3 are front, right, back and left as in m_pain, and
// places them around the screen centre. On a 480 high screen with frames 40 high, the front mark
// starts at 240 - 120 = 120 and ends at 160, while the back one starts at 240 + 80 = 320, so both
// keep 80 pixels from the centre.
int CHudHealth::VidInit() {
  EngineFuncTable& e = Engine();
  char path[64];
  std::snprintf(path, sizeof path, "sprites/%d_pain.spr", kHudResolution);
  m_painSprite = e.loadSprite(path);
  float W = static_cast<float>(g_hud.m_screenInfo.width), H = static_cast<float>(g_hud.m_screenInfo.height);
  float w[4], h[4];
  for (int f = 0; f < 4; ++f) {
    w[f] = static_cast<float>(e.spriteWidth(m_painSprite, f));
    h[f] = static_cast<float>(e.spriteHeight(m_painSprite, f));
  }
  m_painPos[0][0] = W / 2 - w[0] / 2, m_painPos[0][1] = H / 2 - 3 * h[0];
  m_painPos[1][0] = W / 2 + 2 * w[1], m_painPos[1][1] = H / 2 - h[1] / 2;
  m_painPos[2][0] = W / 2 - w[2] / 2, m_painPos[2][1] = H / 2 + 2 * h[2];
  m_painPos[3][0] = W / 2 - 3 * w[3], m_painPos[3][1] = H / 2 - h[3] / 2;
  // The icons are addressed as this index plus the damage type, so the sprite list must hold them
  // in a row after "dmg_bio", in the order of kDamageMasks.
  m_firstDamageIcon = GetSpriteIndex("dmg_bio") + 1;
  m_crossSprite = GetSpriteIndex("cross");
  // The first icon's size serves as the spacing for all the tiles.
  HudSpriteRect rc = GetSpriteBounds(m_firstDamageIcon);
  damageIconWidth = RectWidth(rc);
  damageIconHeight = RectHeight(rc);
  return 1;
}

// Drops pain marks and damage icons but keeps m_iHealth, which changes only with the next Health
// message.
void CHudHealth::Reset() {
  std::memset(m_pain, 0, sizeof m_pain);
  m_damageBits = 0;
  for (DamageTile& t : m_damageTiles) t.expire = 0.0f;
}

int CHudHealth::OnHealth(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int value = msg.ReadByte();
  m_iFlags |= kHudDraw;
  // A gain flashes the number as a loss does. A repeated value must not restart the flash.
  if (value != m_iHealth) {
    m_healthFlash = 100.0f;
    m_iHealth = value;
  }
  return 1;
}

// Each message states all four flags, so a clear bit also switches its state off: flags 5 means
// dead and vip, with no bomb and no defuse kit.
int CHudHealth::OnScoreAttrib(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  int flags = msg.ReadByte();
  if (HudPlayerRecord* p = HudPlayer(player)) {
    p->dead = (flags & 1) ? 1 : 0;
    p->radar.hasBomb = (flags & 2) != 0;
    p->radar.vip = (flags & 4) != 0;
    p->hasDefuseKit = (flags & 8) ? 1 : 0;
  }
  return 1;
}

// Takes a full 32-bit value into the player's record, where the Health message has just one byte.
// Draw prefers this record for the local player once it exceeds 255.
int CHudHealth::OnHealthInfo(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  int32_t value = msg.ReadLong();
  if (HudPlayerRecord* p = HudPlayer(player)) p->health = value;
  return 1;
}

int CHudHealth::OnAccount(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int player = msg.ReadByte();
  int32_t value = msg.ReadLong();
  if (HudPlayerRecord* p = HudPlayer(player)) p->account = value;
  return 1;
}

// The reads must follow the message's field order, because each one moves the reader forward.
// Origins come as whole numbers in 1/128 units, so 12800 is 100.0, and the delay in hundredths of
// a second, so 250 means 2.5 seconds after the current client time.
int CHudHealth::OnClCorpse(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string model = msg.ReadString();
  float origin[3], angles[3];
  for (float& v : origin) v = static_cast<float>(msg.ReadLong()) / 128.0f;
  for (float& v : angles) v = msg.ReadCoord();
  int32_t delay = msg.ReadLong();
  int sequence = msg.ReadByte();
  int body = msg.ReadByte();
  int team = msg.ReadByte();
  char path[64];
  CorpseModelPath(model.c_str(), team, path, sizeof path);
  float when = Engine().clientTime() + static_cast<float>(delay) / 100.0f;
  CreateCorpseTempEntity(origin, angles, path, when, sequence, body);
  return 0;
}

// Keeps active icons alive and places new ones at the bottom of the column. With a 480 high screen
// and 32 pixel icons a new tile gets y 416 and the one already there moves up to 384. Two new
// types in one message stack the same way, the later table entry ending lowest.
void CHudHealth::UpdateTiles(float time, int bits) {
  int fresh = bits & ~m_damageBits;
  for (int i = 0; i < kDamageTypes; ++i) {
    DamageTile& t = m_damageTiles[i];
    // This tests the bits already active, not those in the message, so another Damage message of
    // whatever type extends the icons on show.
    if (kDamageMasks[i] & m_damageBits) {
      t.expire = time + 2.0f;
      if (t.start == 0.0f) t.start = time;
    }
    if (kDamageMasks[i] & fresh) {
      t.x = damageIconHeight / 8;
      t.y = g_hud.m_screenInfo.height - 2 * damageIconWidth;
      t.expire = time + 2.0f;
      // A y of 0 marks a tile that is not placed, and moving it would make it look placed.
      for (int j = 0; j < kDamageTypes; ++j)
        if (j != i && m_damageTiles[j].y != 0) m_damageTiles[j].y -= damageIconWidth;
    }
  }
  // Merged only after the loop, which needs the old bits to tell new types from active ones.
  m_damageBits |= bits;
}

// Updates the icons first, then turns the direction of the hit into pain marks. The icons come
// before the early return so that a message with bits but no armor or damage still shows them;
// such a message skips the pain marks and the vibration.
int CHudHealth::OnDamage(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int armor = msg.ReadByte();
  int damage = msg.ReadByte();
  int bits = msg.ReadLong();
  float from[3];
  for (float& v : from) v = msg.ReadCoord();
  UpdateTiles(g_hud.m_time, bits);
  if (armor == 0 && damage == 0) return 1;
  // An origin of all zeros is taken as damage without a direction, so the old marks are cleared
  // too.
  if (from[0] == 0.0f && from[1] == 0.0f && from[2] == 0.0f) {
    std::memset(m_pain, 0, sizeof m_pain);
  } else {
    float v[3] = {from[0] - g_hud.m_origin[0], from[1] - g_hud.m_origin[1], from[2] - g_hud.m_origin[2]};
    float sq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    float dist = std::sqrt(sq);
    float dir[3] = {0.0f, 0.0f, 1.0f};
    // A source exactly at the player's origin has no direction; the preset one avoids dividing by
    // zero.
    if (sq != 0.0f) {
      float inv = FastInvSqrt(sq);
      for (int k = 0; k < 3; ++k) dir[k] = v[k] * inv;
    }
    float forward[3], right[3], up[3];
    Engine().angleVectors(g_hud.m_viewAngles, forward, right, up);
    // Within 50 units the direction says little, so all four sides light up.
    if (dist <= 50.0f) {
      for (float& p : m_pain) p = 1.0f;
    } else {
      float f = forward[0] * dir[0] + forward[1] * dir[1] + forward[2] * dir[2];
      float r = right[0] * dir[0] + right[1] * dir[1] + right[2] * dir[2];
      // The dot products are cosines against the view, and a hit between two sides marks both: f
      // 0.8 with r 0.6 sets front to 0.8 and right to 0.6. Marks are only raised here, so a weaker
      // hit does not dim a stronger one.
      if (f > 0.4f && m_pain[0] < f) m_pain[0] = f;
      if (f < -0.4f && m_pain[2] < -f) m_pain[2] = -f;
      if (r > 0.4f && m_pain[1] < r) m_pain[1] = r;
      if (r < -0.4f && m_pain[3] < -r) m_pain[3] = -r;
    }
  }
  if (g_bridge.buildNumber != 0 && MobileHeld() && g_bridge.mobile.vibrate) {
    // Armor 10 and damage 25 give 20 + 100 = 120; the result is capped at 200.
    int strength = 2 * armor + 4 * damage;
    g_bridge.mobile.vibrate(static_cast<float>(strength < 200 ? strength : 200), 0);
  }
  return 1;
}

// Chooses colour and brightness from the health, then draws the cross and number, the damage icons
// and the pain marks. Above 15 the flash fades by 20 a second, so a full one lasts 5 seconds, and
// at 50 it gives 50 / 100 * 128 + 100 = 164. From 16 to 25 the colour is red but the brightness
// still follows the flash; at 15 or less it is steady at 255.
int CHudHealth::Draw(float time) {
  EngineFuncTable& e = Engine();
  if ((g_hud.m_hiddenParts & kHideHealth) || e.spectatorOnly()) return 1;
  int alpha = 100;
  int color = g_hud.m_hudColor;
  if (m_iHealth > 15) {
    if (m_healthFlash != 0.0f) {
      m_healthFlash -= static_cast<float>(20.0 * g_hud.m_frameTime);
      if (m_healthFlash > 0.0f) {
        alpha = static_cast<int>(m_healthFlash / 100.0f * 128.0f + 100.0f);
      } else {
        m_healthFlash = 0.0f;
      }
    }
    if (m_iHealth <= 25) color = 0xFA0000;
  } else {
    alpha = 255;
    color = 0xFA0000;
  }
  // Without the suit only the cross and number are left out; damage icons and pain marks still
  // appear.
  if (HasSuit()) {
    // Additive sprites have no separate alpha, so the colour itself is darkened: green 160 at
    // alpha 100 becomes 62.
    int r = Red(color) * alpha / 255, g = Green(color) * alpha / 255, b = Blue(color) * alpha / 255;
    HudSpriteRect cross = GetSpriteBounds(m_crossSprite);
    int cw = RectWidth(cross);
    int y = g_hud.m_screenInfo.height - g_hud.m_numberHeight - g_hud.m_numberHeight / 2;
    e.setSprite(GetSpriteHandle(m_crossSprite), r, g, b);
    e.drawSpriteAdditive(0, cw / 2, y, &cross);
    int x = cw + RectWidth(GetSpriteBounds(g_hud.m_numberSprite)) / 2;
    EntityRecord* local = e.localPlayer();
    HudPlayerRecord* rec = local ? HudPlayer(local->index) : nullptr;
    if (rec && rec->health > 255) HudDrawLongNumber(x, y, rec->health, r, g, b);
    else HudDrawNumber(x, y, kNumberDrawZero | kNumberHundreds, m_iHealth, r, g, b);
  }
  if (m_damageBits) DrawDamage(time);
  DrawPain();
  return 1;
}

// Draws the active icons in one shared pulse, then retires the expired ones in a second pass, so
// positions do not shift while they are being drawn. The pulse repeats about every 1.57 seconds.
void CHudHealth::DrawDamage(float time) {
  EngineFuncTable& e = Engine();
  int b = static_cast<int>(std::fabs(std::sin(2.0f * time)) * 256.0f);
  int c = g_hud.m_hudColor;
  int r = Red(c) * b / 255, g = Green(c) * b / 255, bl = Blue(c) * b / 255;
  for (int i = 0; i < kDamageTypes; ++i) {
    if (!(kDamageMasks[i] & m_damageBits)) continue;
    int icon = m_firstDamageIcon + i;
    HudSpriteRect rc = GetSpriteBounds(icon);
    e.setSprite(GetSpriteHandle(icon), r, g, bl);
    e.drawSpriteAdditive(0, m_damageTiles[i].x, m_damageTiles[i].y, &rc);
  }
  for (int i = 0; i < kDamageTypes; ++i) {
    if (!(kDamageMasks[i] & m_damageBits)) continue;
    DamageTile& t = m_damageTiles[i];
    // Expiry is never set more than 2 seconds ahead, so a larger gap means the clock went back;
    // without this the icon would linger until the old time came round again.
    if (t.expire > time + 2.0f) t.expire = time + 2.0f;
    // An expired icon waits for the dark part of the pulse, so it does not vanish while bright.
    if (time < t.expire || b >= 40) continue;
    // Saved before the tile is cleared, because the tiles above it are found by comparing with it.
    // If the middle one of 416, 384 and 352 ends, 352 moves down to 384 and 416 stays.
    int endedY = t.y;
    t.x = t.y = 0;
    t.expire = 0.0f;
    for (DamageTile& o : m_damageTiles)
      if (o.y != 0 && o.y < endedY) o.y += damageIconWidth;
    m_damageBits &= ~kDamageMasks[i];
  }
}

void CHudHealth::DrawPain() {
  if (m_pain[0] == 0.0f && m_pain[1] == 0.0f && m_pain[2] == 0.0f && m_pain[3] == 0.0f) return;
  EngineFuncTable& e = Engine();
  for (int i = 0; i < 4; ++i) {
    if (m_pain[i] > 0.4f) {
      // Brightness has a floor of one half, so a mark of 0.45 is drawn with shade 127. Marks lose
      // 2 a second and are dropped at 0.4, so a full one shows for about 0.3 seconds.
      float v = m_pain[i] <= 0.5f ? 0.5f : m_pain[i];
      int shade = static_cast<int>(v * 255.0f);
      e.setSprite(m_painSprite, shade, shade, shade);
      e.drawSpriteAdditive(i, static_cast<int>(m_painPos[i][0]), static_cast<int>(m_painPos[i][1]), nullptr);
      m_pain[i] -= static_cast<float>(2.0 * g_hud.m_frameTime);
      if (m_pain[i] < 0.0f) m_pain[i] = 0.0f;
    } else {
      m_pain[i] = 0.0f;
    }
  }
}

int CHudFlashlight::Init() {
  m_on = 0;
  Engine().hookUserMessage("Flashlight", FlashlightMessage);
  Engine().hookUserMessage("FlashBat", FlashBatMessage);
  m_iFlags |= kHudDraw;
  g_hud.RegisterElement(this);
  return 1;
}

int CHudFlashlight::VidInit() {
  Sprite* sprites[3] = {&m_empty, &m_full, &m_beam};
  const char* names[3] = {"flash_empty", "flash_full", "flash_beam"};
  for (int i = 0; i < 3; ++i) {
    sprites[i]->index = GetSpriteIndex(names[i]);
    sprites[i]->handle = GetSpriteHandle(sprites[i]->index);
    sprites[i]->rect = GetSpriteBounds(sprites[i]->index);
  }
  m_iconWidth = RectWidth(m_empty.rect);
  return 1;
}

namespace {
// A byte above 100 would cut the full sprite left of its own rectangle and draw its neighbours' pixels.
float BatteryFraction(int battery) { return static_cast<float>(std::clamp(battery, 0, 100)) / 100.0f; }
}  // namespace

int CHudFlashlight::OnFlashlight(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_on = msg.ReadByte();
  m_battery = msg.ReadByte();
  m_batteryFraction = BatteryFraction(m_battery);
  return 1;
}

// Updates the charge alone; whether the light is on comes with the Flashlight message.
int CHudFlashlight::OnFlashBat(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  m_battery = msg.ReadByte();
  m_batteryFraction = BatteryFraction(m_battery);
  return 1;
}

// Draws the empty icon, the beam when lit, and over the empty icon the charged part of the full
// one. Below 20 percent the colour turns red.
int CHudFlashlight::Draw(float) {
  if ((g_hud.m_hiddenParts & kHideFlashlight) || !HasSuit() || SpectatorState.mode == 4) return 1;
  int color = m_batteryFraction < 0.2f ? 0xFF1010 : g_hud.m_hudColor;
  int scale = m_on ? 225 : 100;
  int r = Red(color) * scale / 255, g = Green(color) * scale / 255, b = Blue(color) * scale / 255;
  EngineFuncTable& e = Engine();
  int w = m_iconWidth;
  int W = g_hud.m_screenInfo.width;
  int y = RectHeight(m_empty.rect) / 2;
  // Leaves half an icon's width at the right edge for the beam: on a 640 wide screen with a 32
  // pixel icon, the icon starts at 592 and the beam at 624.
  int x = W - w / 2 - w;
  e.setSprite(m_empty.handle, r, g, b);
  e.drawSpriteAdditive(0, x, y, &m_empty.rect);
  if (m_on) {
    e.setSprite(m_beam.handle, r, g, b);
    e.drawSpriteAdditive(0, W - w / 2, y, &m_beam.rect);
  }
  // The charge drains from the left. At 75 percent of a 32 pixel icon the cut is 8, and both the
  // source rectangle and the screen position move by 8 so the remaining pixels stay aligned. At 0
  // the cut equals the width and nothing is drawn.
  int cut = static_cast<int>((1.0f - m_batteryFraction) * static_cast<float>(w));
  if (cut < w) {
    // A copy, since the cut must not pile up in m_full from frame to frame.
    HudSpriteRect rc = m_full.rect;
    rc.left += cut;
    e.setSprite(m_full.handle, r, g, b);
    e.drawSpriteAdditive(0, x + cut, y, &rc);
  }
  return 1;
}

int CHudGeiger::Init() {
  Engine().hookUserMessage("Geiger", GeigerMessage);
  m_range = 0;
  m_iFlags = 0;
  g_hud.RegisterElement(this);
  HudRandomSeed(static_cast<uint32_t>(std::time(nullptr)));
  return 1;
}

int CHudGeiger::OnGeiger(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int value = msg.ReadByte();
  m_range = 4 * value;
  // Above 250 the draw flag is cleared, so the manager stops calling Draw. Bytes 201 to 250 keep
  // the flag, but their range is over 800 and Draw returns at once.
  if (value > 250) m_iFlags &= ~kHudDraw;
  else m_iFlags |= kHudDraw;
  return 1;
}

// Runs once per drawn frame and rolls for a click, with a smaller range giving a higher chance.
// The chance is out of 128: 95 at the closest range is about 74 percent per frame, so the click
// rate also depends on the frame rate.
int CHudGeiger::Draw(float) {
  int r = m_range;
  if (r < 1 || r > 800) return 1;
  int chance, sounds;
  if (r > 600) chance = 2, sounds = 2;
  else if (r > 500) chance = 4, sounds = 2;
  else if (r > 300) chance = 8, sounds = 3;
  else if (r > 200) chance = 28, sounds = 3;
  else if (r > 150) chance = 40, sounds = 3;
  else if (r > 100) chance = 60, sounds = 3;
  else if (r > 75) chance = 80, sounds = 3;
  else if (r > 50) chance = 90, sounds = 2;
  else chance = 95, sounds = 2;
  EngineFuncTable& e = Engine();
  float volume = e.randomFloat(0.25f, 25.0f);
  if ((HudRandom() & 127) < chance) {
    // One random bit picks sound 1 or 2. A second bit, added for three sounds, makes the middle
    // one come up twice as often as 1 or 3 when the bits are even.
    int n = HudRandom() & 1;
    if (sounds == 3) n += HudRandom() & 1;
    char name[32];
    std::snprintf(name, sizeof name, "player/geiger%d.wav", n + 1);
    e.playSoundByName(name, volume);
  }
  return 1;
}
