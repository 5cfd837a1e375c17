// The server's title messages: sixteen slots of fading, flickering or scanning texts, and the game title.
#include "hud/title_messages.h"

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "extensions/ext_lookup.h"
#include "extensions/server_text_ext.h"
#include "extensions/text_ext.h"
#include "hud/hud.h"
#include "hud/hud_random.h"
#include "hud/hud_text.h"
#include "hud/text_message.h"

// Messages become records held in slots with a start time, and Draw shows each slot until its fade
// ends, then empties it. A record is either stored by pointer, as the engine's own are, or taken
// from a ring of custom records whose text is a heap copy owned by that ring entry. AddToSlot
// chooses between the two, drops repeats and clears a slot at the same position; EmptySlot
// releases owned text. The game title runs beside the slots as two fading sprites. Draw clears the
// draw bit once nothing is left to show.
HudTitleMessage customMessages[kCustomMessages];
int customMessageIndex = 0;

namespace {

constexpr const char* kCustomName = "Custom";

char* ownedTexts[kCustomMessages];  // the heap text each ring record owns, null when none

int HudTextMessage(const char* n, int s, void* d) { return g_hud.m_message.OnHudText(n, s, d); }
int GameTitleMessage(const char* n, int s, void* d) { return g_hud.m_message.OnGameTitle(n, s, d); }
int HudTextProMessage(const char* n, int s, void* d) { return g_hud.m_message.OnHudTextPro(n, s, d); }
int HudTextArgsMessage(const char* n, int s, void* d) { return g_hud.m_message.OnHudTextArgs(n, s, d); }

// Goes by the name's text, so a caller's record named "Custom" counts too; FreeCustomText then
// checks that the record lies in the ring.
bool IsCustom(const HudTitleMessage* record) {
  return record && record->name && std::strcmp(record->name, kCustomName) == 0;
}

int RingIndex(const HudTitleMessage* record) {
  if (record < customMessages || record >= customMessages + kCustomMessages) return -1;
  return static_cast<int>(record - customMessages);
}

// Frees the text a ring record owns; records of the engine or of a caller are left alone.
void FreeCustomText(HudTitleMessage* record) {
  int i = RingIndex(record);
  if (i < 0 || !ownedTexts[i]) return;
  delete[] ownedTexts[i];
  // Both pointers are cleared, so freeing the record again does nothing.
  ownedTexts[i] = nullptr;
  record->text = nullptr;
}

char* HeapCopy(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  char* copy = new char[n + 1];
  if (n) std::memcpy(copy, text, n);
  copy[n] = '\0';
  return copy;
}

int ScreenWidth() { return g_hud.m_screenInfo.width; }
int ScreenHeight() { return g_hud.m_screenInfo.height; }

int SpriteWidth(int index) {
  HudSpriteRect r = GetSpriteBounds(index);
  return r.right - r.left;
}
int SpriteHeight(int index) {
  HudSpriteRect r = GetSpriteBounds(index);
  return r.bottom - r.top;
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Record values come from the engine's titles file: a wild one must not overflow the conversion.
int ToInt(float v) { return ExtFloatToInt(v); }

}  // namespace

int TitleCharacterCount(const char* text) {
  int n = 0;
  // The decoder keeps state between bytes, so it is reset before a new text. It returns 0 while a
  // character is unfinished, which makes this a count of characters, not bytes.
  HudResetDecoder();
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    if (HudDecodeChar(*p) != 0) ++n;
  }
  return n;
}

namespace {

// The next ring record, skipping any a slot still shows so that a shown text is never overwritten.
HudTitleMessage* TakeCustom(HudTitleMessage* const* slots, const HudTitleMessage& from, const char* text) {
  int index = customMessageIndex;
  for (int tries = 0; tries < kCustomMessages; ++tries) {
    bool shown = false;
    for (int j = 0; j < kTitleSlots; ++j) shown |= slots[j] == &customMessages[index];
    if (!shown) break;
    index = (index + 1) % kCustomMessages;
  }
  customMessageIndex = (index + 1) % kCustomMessages;
  HudTitleMessage* record = &customMessages[index];
  FreeCustomText(record);
  *record = from;
  // The copy lets callers pass a temporary text, such as the shared buffer of ExpandTextKeys.
  ownedTexts[index] = HeapCopy(text);
  record->text = ownedTexts[index];
  record->name = kCustomName;
  return record;
}

}  // namespace

int CHudMessage::Init() {
  EngineFuncTable& e = Engine();
  e.hookUserMessage("HudText", HudTextMessage);
  e.hookUserMessage("GameTitle", GameTitleMessage);
  e.hookUserMessage("HudTextPro", HudTextProMessage);
  e.hookUserMessage("HudTextArgs", HudTextArgsMessage);
  g_hud.RegisterElement(this);
  Reset();
  return 1;
}

int CHudMessage::VidInit() {
  m_titleSprite1 = GetSpriteIndex("title_tharn");
  m_titleSprite2 = GetSpriteIndex("title_wisk");
  return 1;
}

void CHudMessage::EmptySlot(int slot) {
  if (IsCustom(m_messages[slot])) FreeCustomText(m_messages[slot]);
  m_messages[slot] = nullptr;
}

void CHudMessage::Reset() {
  // The texts of shown free messages go with their slots, or they would never be freed.
  for (int i = 0; i < kTitleSlots; ++i) {
    if (m_messages[i]) EmptySlot(i);
    m_startTimes[i] = 0.0f;
  }
  m_gameTitleTime = 0.0f;
  m_gameTitle = nullptr;
}

int CHudMessage::OnHudText(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string text = msg.ReadString();
  if (MapHud_FilterText(text.c_str())) return 1;
  AddToSlot(text.c_str(), g_hud.m_time, 0);
  m_iFlags |= kHudDraw;
  m_lastDrawTime = g_hud.m_time;
  return 1;
}

int CHudMessage::OnHudTextPro(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string text = msg.ReadString();
  int hint = msg.ReadByte();
  AddToSlot(text.c_str(), g_hud.m_time, hint);
  m_iFlags |= kHudDraw;
  m_lastDrawTime = g_hud.m_time;
  return 1;
}

int CHudMessage::OnHudTextArgs(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  std::string text = msg.ReadString();
  int hint = msg.ReadByte();
  AddToSlot(text.c_str(), g_hud.m_time, hint);
  for (int i = 0; i < kTitleSlots; ++i) {
    // The slot just filled is found by its start time, which equals the time passed to AddToSlot.
    if (!m_messages[i] || m_startTimes[i] != g_hud.m_time) continue;
    // The arguments are read so the message is taken whole; the text is shown without them.
    int count = msg.ReadByte();
    if (count > 4) count = 4;
    for (int a = 0; a < count; ++a) {
      char argument[128];
      StrCopyBounded(argument, Localize_Lookup(msg.ReadString().c_str()), sizeof argument);
    }
    break;
  }
  m_iFlags |= kHudDraw;
  m_lastDrawTime = g_hud.m_time;
  return 1;
}

int CHudMessage::OnGameTitle(const char*, int, void*) {
  EngineFuncTable& e = Engine();
  HudTitleMessage* title = e.textMessageGet ? e.textMessageGet("GAMETITLE") : nullptr;
  if (title) {
    m_gameTitle = title;
    m_iFlags |= kHudDraw;
    m_gameTitleTime = g_hud.m_time;
  }
  return 1;
}

void CHudMessage::AddToSlot(const char* text, float time, int hint) {
  if (!text) text = "";
  int slot = 0;
  while (slot < kTitleSlots && m_messages[slot]) ++slot;
  // With every slot taken the new message is dropped and no ring record is used.
  if (slot == kTitleSlots) return;

  EngineFuncTable& e = Engine();
  const char* name = text[0] == '#' ? text + 1 : text;
  HudTitleMessage* engineRecord = e.textMessageGet ? e.textMessageGet(name) : nullptr;
  HudTitleMessage* record = nullptr;
  if (engineRecord) {
    const char* recordText = engineRecord->text ? engineRecord->text : "";
    // The expanded text goes into a ring copy, which leaves the engine's record with its key for
    // the next lookup.
    if (recordText[0] == '#') record = TakeCustom(m_messages, *engineRecord, ExpandTextKeys(recordText));
    else if (IsCustom(engineRecord)) record = TakeCustom(m_messages, *engineRecord, recordText);
    else record = engineRecord;
  } else {
    const char* shown = text[0] == '#' ? Localize_Lookup(text + 1) : text;
    // Plain text gets a horizontally centred scan at 0.7 of the height. For 50 characters it takes
    // 50 * 0.01 = 0.5 seconds to appear, holds for 5 and fades for 1.5, so the slot lasts 7
    // seconds.
    HudTitleMessage defaults{};
    defaults.effect = 2;
    const uint8_t c1[4] = {100, 100, 100, 100}, c2[4] = {240, 110, 0, 0};
    std::memcpy(defaults.color1, c1, 4);
    std::memcpy(defaults.color2, c2, 4);
    defaults.x = -1.0f;
    defaults.y = 0.7f;
    defaults.fadeIn = 0.01f;
    defaults.fadeOut = 1.5f;
    defaults.holdTime = 5.0f;
    defaults.fxTime = 0.25f;
    record = TakeCustom(m_messages, defaults, shown);
  }

  if (hint != 0) {
    record->effect = 2;
    const uint8_t c1[4] = {40, 255, 40, 200}, c2[4] = {0, 255, 0, 200};
    std::memcpy(record->color1, c1, 4);
    std::memcpy(record->color2, c2, 4);
    record->x = -1.0f;
    record->y = 0.7f;
    record->fadeIn = 0.01f;
    record->fadeOut = 0.7f;
    record->fxTime = 0.07f;
    if (std::strcmp(text, "#Spec_Duck") == 0) {
      record->holdTime = 6.0f;
    } else if (!record->text) {
      record->holdTime = 1.0f;
    } else {
      // Reading time at 25 characters a second, with a minimum of 1: 100 characters hold for 4
      // seconds, 10 characters for 1.
      float hold = static_cast<float>(TitleCharacterCount(record->text)) / 25.0f;
      record->holdTime = hold > 1.0f ? hold : 1.0f;
    }
  }

  bool custom = IsCustom(record);
  if (!record->text || !record->text[0]) {
    // The record never reaches a slot, so EmptySlot would not release its text.
    if (custom) FreeCustomText(record);
    return;
  }

  for (int j = 0; j < kTitleSlots; ++j) {
    HudTitleMessage* shown = m_messages[j];
    if (!shown) continue;
    if (HudMessageExt_ExtendRepeat(shown, record, &m_startTimes[j], time)) return;
    // The same text is already shown: its slot is left as it is and the new record is dropped.
    if (shown->text && std::strcmp(shown->text, record->text) == 0) {
      if (custom) FreeCustomText(record);
      return;
    }
    float dx = shown->x - record->x, dy = shown->y - record->y;
    // Two texts at one position would overlap, so the older one goes. The slot chosen above stays
    // valid, as this loop only empties slots.
    if (dx < 0.0001f && dx > -0.0001f && dy < 0.0001f && dy > -0.0001f) EmptySlot(j);
  }

  m_messages[slot] = record;
  m_startTimes[slot] = time;
}

void CHudMessage::AddRecord(HudTitleMessage* record) {
  m_iFlags |= kHudDraw;
  m_lastDrawTime = g_hud.m_time;
  if (!record) return;
  int slot = 0;
  while (slot < kTitleSlots && m_messages[slot]) ++slot;
  // Checked before a ring record is taken, so a dropped message takes none.
  if (slot == kTitleSlots) return;
  // A custom record is copied so that the ring owns its text. Another record is stored by pointer
  // and has to outlive its slot.
  if (IsCustom(record)) record = TakeCustom(m_messages, *record, record->text);
  m_messages[slot] = record;
  m_startTimes[slot] = g_hud.m_time;
}

int CHudMessage::LineX(float x, int width, int widest) const {
  int w = ScreenWidth();
  int result;
  // -1 centres the line by its own width. Other negative values count from the right edge and use
  // the widest width, so the lines start from one left edge: -0.25 on 640 with widest 200 gives
  // 480 - 200 = 280.
  if (x == -1.0f) result = (w - width) / 2;
  else if (x < 0.0f) result = ToInt((1.0f + x) * static_cast<float>(w) - static_cast<float>(widest));
  else result = ToInt(x * static_cast<float>(w));
  if (result + width > w) result = w - width;
  // A line wider than the screen starts at its left edge and shows what fits.
  if (result < 0) result = 0;
  return result;
}

int CHudMessage::LineY(float y, int height) const {
  int h = ScreenHeight();
  int result;
  // The same scheme for the whole block: -1 with a height of 60 on 480 gives 210, and -0.25 puts
  // its bottom edge at 360, so it starts at 300.
  if (y == -1.0f) result = ToInt(static_cast<float>(h - height) * 0.5f);
  else if (y < 0.0f) result = ToInt((1.0f + y) * static_cast<float>(h) - static_cast<float>(height));
  else result = ToInt(y * static_cast<float>(h));
  if (result + height > h) result = h - height;
  else if (result < 0) result = 0;
  return result;
}

void CHudMessage::DrawGameTitle() {
  m_titleDrawn = false;
  if (m_gameTitleTime <= 0.0f) return;
  float now = g_hud.m_time;
  float e = now - m_gameTitleTime;
  // e was computed before this, so when the clock has gone back it is negative: the title is black
  // for this frame and its fade starts over from now.
  if (m_gameTitleTime > now) m_gameTitleTime = now;
  const HudTitleMessage* r = m_gameTitle;
  if (!r) {
    m_gameTitleTime = 0.0f;
    return;
  }
  if (e > r->fadeOut + r->fadeIn + r->holdTime) {
    m_gameTitleTime = 0.0f;
    return;
  }
  float f;
  // With fades of 1 and 2 seconds around a hold of 4, e = 0.5 gives 0.5, e = 3 gives 1 and e = 6
  // gives 0.5. A fadeIn of 0 never divides, because e is not negative by then.
  if (e < 0.0f) f = 0.0f;
  else if (e < r->fadeIn) f = e / r->fadeIn;
  else if (e <= r->fadeIn + r->holdTime) f = 1.0f;
  else if (r->fadeOut > 0.0f) f = 1.0f - (e - r->fadeIn - r->holdTime) / r->fadeOut;
  else f = 0.0f;

  int w1 = SpriteWidth(m_titleSprite1), w2 = SpriteWidth(m_titleSprite2);
  int x = LineX(r->x, w1 + w2, w1 + w2);
  int y = LineY(r->y, SpriteHeight(m_titleSprite1));
  int red = ToInt(r->color1[0] * f), green = ToInt(r->color1[1] * f), blue = ToInt(r->color1[2] * f);
  EngineFuncTable& eng = Engine();
  HudSpriteRect rect1 = GetSpriteBounds(m_titleSprite1);
  eng.setSprite(GetSpriteHandle(m_titleSprite1), red, green, blue);
  eng.drawSpriteAdditive(0, x, y, &rect1);
  HudSpriteRect rect2 = GetSpriteBounds(m_titleSprite2);
  eng.setSprite(GetSpriteHandle(m_titleSprite2), red, green, blue);
  eng.drawSpriteAdditive(0, x + w1, y, &rect2);
  m_titleDrawn = true;
}

int CHudMessage::Draw(float time) {
  DrawGameTitle();
  bool drawn = m_titleDrawn;
  float now = g_hud.m_time;

  for (int i = 0; i < kTitleSlots; ++i) {
    if (m_messages[i] && m_startTimes[i] > now) m_startTimes[i] = now + m_lastDrawTime - m_startTimes[i] + 0.2f;
  }

  for (int i = 0; i < kTitleSlots; ++i) {
    HudTitleMessage* r = m_messages[i];
    if (!r) continue;
    float end = m_startTimes[i];
    // Effect 2 spends fadeIn on each character, the others once for the whole text, so the end
    // time has to follow the timing that DrawScan uses.
    if (r->effect == 2) end += static_cast<float>(TitleCharacterCount(r->text)) * r->fadeIn;
    else end += r->fadeIn;
    if (time <= end + r->fadeOut + r->holdTime) {
      DrawScan(r, time - m_startTimes[i]);
      drawn = true;
    } else {
      EmptySlot(i);
    }
  }

  m_lastDrawTime = now;
  // Nothing is left, so drawing is turned off until a handler or AddRecord sets the bit again.
  if (!drawn) m_iFlags &= ~kHudDraw;
  return 1;
}

void CHudMessage::DrawScan(HudTitleMessage* r, float t) {
  const float scale = Glyphs_TextScaleForMessage(r);
  int previous = Glyphs_SetElement(Glyphs_ElementForMessage(r));
  const unsigned char* text = reinterpret_cast<const unsigned char*>(r->text ? r->text : "");
  Scan& s = m_scan;
  s = Scan{};

  // A first pass measures the text, because the vertical position needs the line count before
  // anything is drawn.
  s.lines = 1;
  HudResetDecoder();
  for (const unsigned char* p = text; *p; ++p) {
    if (*p == '\n') {
      ++s.lines;
      if (s.width > s.widest) s.widest = s.width;
      s.width = 0;
      ++s.count;
    } else if (int c = HudDecodeChar(*p)) {
      s.width += Glyphs_CharAdvance(c, scale);
      ++s.count;
    }
  }

  const int lineHeight = Glyphs_ScaledLineHeight(scale);
  s.y = LineY(r->y, lineHeight * s.lines);

  if (r->effect == 2) {
    s.fadeTime = static_cast<float>(s.count) * r->fadeIn + r->holdTime;
    // blend is how far the colour has gone to black, from 0 to 255: halfway through fadeOut it is
    // 127.
    if (t > s.fadeTime && r->fadeOut > 0.0f) s.blend = ToInt((t - s.fadeTime) / r->fadeOut * 255.0f);
  } else if (r->effect == 0 || r->effect == 1) {
    s.fadeTime = r->fadeIn + r->holdTime;
    // Fading in runs the same blend backwards: with fadeIn 2 and t = 0.5 it is 191.
    if (t < r->fadeIn) s.blend = ToInt((r->fadeIn - t) / r->fadeIn * 255.0f);
    else if (t > s.fadeTime) s.blend = r->fadeOut > 0.0f ? ToInt((t - s.fadeTime) / r->fadeOut * 255.0f) : 255;
    if (r->effect == 1) s.flicker = HudRandom() % 100 < 10;
  }
  s.clock = 0.0f;

  const int w = ScreenWidth();
  const unsigned char* p = text;
  unsigned char line[kTitleLineBytes + 1];
  for (int l = 0; l < s.lines; ++l) {
    int n = 0;
    while (*p && *p != '\n' && n < kTitleLineBytes) line[n++] = *p++;
    line[n] = '\0';
    if (*p) ++p;  // the newline, or the byte after a line cut at 511

    s.width = 0;
    HudResetDecoder();
    for (int k = 0; k < n; ++k) {
      if (int c = HudDecodeChar(line[k])) s.width += Glyphs_CharAdvance(c, scale);
    }
    s.x = LineX(r->x, s.width, s.widest);

    HudResetDecoder();
    for (int k = 0; k < n; ++k) {
      s.at = line[k];
      int c = HudDecodeChar(s.at);
      // Called before the visibility test, so the scan clock moves on for characters that are
      // skipped as off screen.
      NextChar(r, t, c);
      int advance = Glyphs_CharAdvance(c ? c : s.at, scale);
      if (s.x < 0 || s.y < 0 || s.x + advance > w) continue;
      // The second colour is drawn first at the same place, and x moves only with the normal
      // glyph.
      if (s.flicker) Glyphs_DrawCharScaled(s.x, s.y, s.at, c, r->color2[0], r->color2[1], r->color2[2], scale);
      s.x += Glyphs_DrawCharScaled(s.x, s.y, s.at, c, s.r, s.g, s.b, scale);
    }
    s.y += lineHeight;
  }
  Glyphs_SetElement(previous);
}

void CHudMessage::NextChar(const HudTitleMessage* r, float t, int character) {
  Scan& s = m_scan;
  const uint8_t black[4] = {0, 0, 0, 0};
  const uint8_t* source = r->color1;
  const uint8_t* destination = black;
  int b = 0;
  if (r->effect == 2) {
    // Bytes that do not finish a character add nothing. With fadeIn 0.01 the tenth character turns
    // visible at about t = 0.1; until then its colour is black.
    if (character) s.clock += r->fadeIn;
    if (t < s.clock) {
      s.r = s.g = s.b = 0;
      return;
    }
    if (t <= s.fadeTime) {
      // A fresh character starts in color2 and settles to color1 over fxTime: with 0.25 and an age
      // of 0.125, b is 127, about halfway.
      if (t - s.clock <= r->fxTime) {
        b = Clamp255(ToInt(255.0f - ((t - s.clock) / r->fxTime * 255.0f + 0.5f)));
        destination = r->color2;
      }
    } else {
      b = Clamp255(s.blend);
    }
  } else if (r->effect == 0 || r->effect == 1) {
    b = Clamp255(s.blend);
  }
  // The weights add up to 255 but the shift divides by 256, so a full 255 comes out as 254.
  s.r = (b * destination[0] + (255 - b) * source[0]) >> 8;
  s.g = (b * destination[1] + (255 - b) * source[1]) >> 8;
  s.b = (b * destination[2] + (255 - b) * source[2]) >> 8;
}
