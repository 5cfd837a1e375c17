// Up to four tinted icons the server names, stacked up from the middle of the left edge; the bomb blinks in a zone.
#include "hud/status_icons.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/prediction_outputs.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {
// The server's message shows or hides an icon by name, which edits four slots, and Draw stacks the
// occupied ones upwards in slot order. A sprite handle of 0 marks a slot as free for both ShowIcon
// and Draw. A show message turns drawing on; Reset turns it off and frees the slots.
int StatusIconMsg(const char* n, int s, void* d) { return g_hud.m_statusIcons.OnStatusIcon(n, s, d); }

// Slots keep 23 characters, so a longer name still finds its slot.
bool SameName(const StatusIconSlot& slot, const char* name) {
  return strncasecmp(slot.name, name, kStatusIconNameSize - 1) == 0;
}
}  // namespace

int CHudStatusIcons::Init() {
  Engine().hookUserMessage("StatusIcon", StatusIconMsg);
  g_hud.RegisterElement(this);
  Reset();
  return 1;
}

void CHudStatusIcons::Reset() {
  std::memset(m_icons, 0, sizeof m_icons);
  m_iFlags &= ~kHudDraw;
}

void CHudStatusIcons::ShowIcon(const char* name, int r, int g, int b) {
  if (!name) name = "";
  StatusIconSlot* slot = nullptr;
  // A slot already holding the name is reused first, so a repeated message recolours the icon
  // instead of adding a second one.
  for (StatusIconSlot& s : m_icons)
    if (SameName(s, name)) {
      slot = &s;
      break;
    }
  for (int i = 0; !slot && i < kStatusIcons; ++i)
    if (m_icons[i].sprite == 0) slot = &m_icons[i];
  if (!slot) slot = &m_icons[0];

  int index = GetSpriteIndex(name);
  // An unknown sprite stores handle 0: Draw skips the slot and a later icon may take it.
  slot->sprite = index >= 0 ? GetSpriteHandle(index) : 0;
  slot->rect = index >= 0 ? GetSpriteBounds(index) : HudSpriteRect{0, 0, 0, 0};
  slot->red = static_cast<uint8_t>(r);
  slot->green = static_cast<uint8_t>(g);
  slot->blue = static_cast<uint8_t>(b);
  StrCopyBounded(slot->name, name, sizeof slot->name);
}

void CHudStatusIcons::HideIcon(const char* name) {
  if (!name) return;
  for (StatusIconSlot& s : m_icons)
    if (SameName(s, name)) {
      s = StatusIconSlot{};
      return;
    }
}

int CHudStatusIcons::OnStatusIcon(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int state = msg.ReadByte();
  std::string name = msg.ReadString();
  // A hide message is acted on before any colour is read.
  if (state == 0) {
    HideIcon(name.c_str());
    return 1;
  }
  int r = msg.ReadByte();
  int g = msg.ReadByte();
  int b = msg.ReadByte();
  ShowIcon(name.c_str(), r, g, b);
  m_iFlags |= kHudDraw;
  return 1;
}

int CHudStatusIcons::Draw(float time) {
  EngineFuncTable& e = Engine();
  if (e.spectatorOnly()) return 1;
  // Five times a second; only the bomb as the server names it, in lower case.
  bool redPhase = PredictionOutputs.inBombZone && (static_cast<int>(time * 10.0f) & 1);
  int y = g_client.screenInfo.height / 2;
  for (const StatusIconSlot& s : m_icons) {
    if (!s.sprite) continue;
    // Moved up before drawing, by the icon's height plus 5: on a 480-high screen 32-pixel icons
    // land at 203, then 166. Free slots take no space.
    y -= (s.rect.bottom - s.rect.top) + 5;
    if (redPhase && std::strcmp(s.name, "c4") == 0) e.setSprite(s.sprite, 255, 16, 16);
    else e.setSprite(s.sprite, s.red, s.green, s.blue);
    e.drawSpriteAdditive(0, 5, y, &s.rect);
  }
  return 1;
}
