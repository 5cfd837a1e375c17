// The chat area: five wrapped, coloured lines at the lower left that scroll up after a time.
#include "hud/say_text.h"

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/localize.h"
#include "core/msg_reader.h"
#include "extensions/chat_ext.h"
#include "extensions/sound_block.h"
#include "extensions/streamer.h"
#include "hud/death_notice.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "hud/spectator_state.h"

// SayText messages become finished text in OnSayText, which PrintLine stores in these shared rows
// and WrapLine splits to the screen's width. Rows fill from the top without gaps, so an empty row
// 0 means an empty chat. A row starting with a space continues the one above, and DropTopLine
// relies on that to remove a text whole. Draw drops the top text when chatScrollTime passes, and
// clears the draw flag once nothing is left; PrintLine sets it again.
char chatLines[kChatLines + 1][kChatLineBytes];
const float* chatLineColors[kChatLines + 1];
float chatScrollTime = 0.0f;
int chatTop = 0;
int chatLineHeight = 0;

const ChatFormat chatFormats[kChatFormats] = {
    {"#Dunmark_Chat_CT", "\x03(Darorir-Terrorist) %s1 : \x01%s2", 2, 1},
    {"#Dunmark_Chat_T", "\x03(Terrorist) %s1 : \x01%s2", 2, 1},
    {"#Dunmark_Chat_CT_Dead", "\x03*DEAD*(Darorir-Terrorist) %s1 : \x01%s2", 2, 0},
    {"#Dunmark_Chat_T_Dead", "\x03*DEAD*(Terrorist) %s1 : \x01%s2", 2, 0},
    {"#Dunmark_Chat_Spec", "\x03(Spectator) %s1 : \x03%s2", 2, 0},
    {"#Dunmark_Chat_All", "\x03%s1 : \x01%s2", 2, 1},
    {"#Dunmark_Chat_AllDead", "\x03*DEAD* %s1: \x01%s2", 2, 0},
    {"#Dunmark_Chat_AllSpec", "\x03*SPEC* %s1: \x03%s2", 2, 0},
    {"#Dunmark_Name_Change", "\x03* %s1 changed name to %s2", 2, 1},
    {"#Dunmark_Chat_T_Loc", "\x03*(Terrorist) %s1 @ %s3 : \x01%s2", 3, 1},
    {"#Dunmark_Chat_CT_Loc", "\x03*(Darorir-Terrorist) %s1 @ %s3 : \x01%s2", 3, 1},
    {"#Spec_PlayerItem", "%s1", 1, 1},
};

namespace {

constexpr float kDefaultColor[3] = {1.0f, 0.7f, 0.0f};
constexpr float kGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr int kRunBytes = 256;

int SayTextMessage(const char* n, int s, void* d) { return g_hud.m_sayText.OnSayText(n, s, d); }

bool IsPlayer(int n) { return n >= 1 && n <= kMaxHudPlayers; }
bool TextMode() { return g_hud.m_pCvarTextMode && g_hud.m_pCvarTextMode->value != 0.0f; }

void ApplyColor(const float* color) {
  if (TextMode()) std::memcpy(pendingTextColor, color, sizeof pendingTextColor);
  else Engine().setTextColor(color[0], color[1], color[2]);
}

bool LineFree(int i) { return chatLines[i][0] == '\0'; }

int FirstFreeLine() {
  for (int i = 0; i < kChatLines; ++i)
    if (LineFree(i)) return i;
  return -1;
}

void CopyLine(char* to, const char* from) {
  size_t n = strnlen(from, kChatLineBytes - 1);
  std::memcpy(to, from, n);
  to[n] = '\0';
}

const char* PlayerName(int player) {
  // The number indexes the array directly, so callers check IsPlayer first. The call refreshes the
  // record, and the name may be null.
  PlayerInfoRecord& info = g_hud.m_scoreboard.m_playerInfo[player];
  Engine().getPlayerInfo(player, &info);
  return info.name;
}

}  // namespace

int CHudSayText::Init() {
  g_hud.RegisterElement(this);
  EngineFuncTable& e = Engine();
  e.hookUserMessage("SayText", SayTextMessage);
  OnInitHUD();
  m_pCvarInternal = e.registerCvar("hud_saytext_internal", "1", 0);
  m_pCvarTime = e.registerCvar("hud_saytext_time", "5", 0);
  m_pCvarEcho = ChatEcho_RegisterCvar();
  ChatSpan_RegisterCvars();
  m_iFlags |= kHudIntermission;
  return 1;
}

void CHudSayText::OnInitHUD() {
  std::memset(chatLines, 0, sizeof chatLines);
  for (const float*& color : chatLineColors) color = nullptr;
}

int CHudSayText::OnSayText(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  int sender = msg.ReadByte();
  std::string first = msg.ReadString();
  std::string arguments[3];
  int count = 0;
  while (count < 3) {
    if (msg.Missing() || msg.Remaining() == 0) break;
    std::string text = msg.ReadString();
    // An empty string ends the list only when at most one byte is left. With "" followed by "hi",
    // three bytes remain, so the empty first argument is kept and can be filled with the sender's
    // name.
    if (text.empty() && msg.Remaining() <= 1) break;
    arguments[count++] = std::move(text);
  }

  const char* format = first.c_str();
  const ChatFormat* row = nullptr;
  if (first[0] == '#') {
    for (const ChatFormat& f : chatFormats) {
      if (first == f.key) {
        row = &f;
        break;
      }
    }
  }
  if (row) {
    format = row->format;
    // The row's count replaces the number received: extra strings are ignored, and missing ones
    // are empty rather than null.
    count = row->argumentCount;
    // Chat of the dead and of spectators is dropped here for a living player who is not
    // spectating.
    if (!row->shownToLiving && !g_hud.m_health.IsDead() && SpectatorState.mode == 0) return 1;
  }

  const char* args[3] = {arguments[0].c_str(), arguments[1].c_str(), arguments[2].c_str()};
  if (IsPlayer(sender) && count > 0 && args[0][0] == '\0') {
    if (const char* name = PlayerName(sender)) args[0] = name;
  }
  if (row && count > 0 &&
      (std::strncmp(row->key, "#Dunmark_Chat_", 14) == 0 || std::strcmp(row->key, "#Dunmark_Name_Change") == 0)) {
    if (const char* name = Streamer_NameFor(sender)) {
      args[0] = name;
      // A name change carries the old and the new name, so both are replaced.
      if (std::strcmp(row->key, "#Dunmark_Name_Change") == 0 && count >= 2) args[1] = name;
    }
  }

  char text[kChatLineBytes];
  size_t length = Localize_FormatString(text, sizeof text, format, args, count);
  PrintLine(text, static_cast<int>(length), sender);
  return 1;
}

void CHudSayText::PrintLine(const char* text, int, int player) {
  static char replaced[kChatLineBytes];
  if (!text) text = "";
  if (Streamer_NamesActive()) {
    // Names are replaced in a copy, before the echo is queued, so the echo and the chat area get
    // the same text.
    CopyLine(replaced, text);
    Streamer_ReplaceNames(replaced, sizeof replaced);
    text = replaced;
  }
  ChatEcho_QueueLine(m_pCvarEcho, text, player);

  int i = FirstFreeLine();
  if (i < 0) {
    DropTopLine();
    // A drop that took continuation lines along frees more than one; the new line goes right after the rest.
    i = FirstFreeLine();
  }
  chatLineColors[i] = nullptr;
  if (IsPlayer(player)) {
    PlayerName(player);
    // Only the pointer is stored, so the colour it points to must stay valid as long as the line
    // is shown.
    chatLineColors[i] = ChatColors_SnapshotSender(player)->color;
  }
  CopyLine(chatLines[i], text);
  WrapLine(i);

  float scrollDelay = m_pCvarTime ? m_pCvarTime->value : 5.0f;
  // Only a text that starts in the top row sets the timer; later ones wait behind it. At time 100
  // with a delay of 5, the first drop is due at 105.
  if (i == 0) chatScrollTime = g_hud.m_time + scrollDelay;
  m_iFlags |= kHudDraw;
  SoundBlock_FilterUiSound("misc/talk.wav", 1.0f);

  int h = g_hud.m_screenInfo.height;
  // This follows WrapLine because that sets chatLineHeight. With a height of 480 and 13-pixel
  // lines the top is 420 - 78 = 342 in play and 384 - 78 = 306 when spectating.
  chatTop = (SpectatorState.mode == 0 ? h - 60 : 4 * h / 5) - 6 * chatLineHeight;
}

void CHudSayText::WrapLine(int n) {
  // A long text becomes as many lines as it needs; each pass wraps the line it made.
  int first = n;  // where this text's first line is now
  while (true) {
    if (TextMode()) {
      chatLineHeight = 13;
    } else {
      int width = 0, height = 0;
      Engine().consoleStringSize(chatLines[n], &width, &height);
      chatLineHeight = height;
    }
    char color = 0;
    int split = ChatLine_SplitAtWidth(chatLines[n], g_hud.m_screenInfo.width - 50, &color);
    if (split < 1) return;

    int i = FirstFreeLine();
    while (i < 0) {
      // Older texts leave whole; once this text fills every line its own first lines leave one at a time, so
      // its last five stay.
      const int places = first > 0 ? DropTopLine() : ScrollUp();
      // Both indices follow their rows upwards. With all five rows full and this text in row 4,
      // dropping a one-line text moves n and first to 3 and frees row 4 for the rest.
      n -= places;
      first -= places;
      i = FirstFreeLine();
    }
    if (n < 0) return;  // the line scrolled away

    char rest[kChatLineBytes];
    const char* from = chatLines[n] + split;
    if (*from == ' ') ++from;
    size_t at = 0;
    // This space marks the row as a continuation for DropTopLine; the colour byte after it carries
    // on the colour in force at the split.
    rest[at++] = ' ';
    if (color != 0) rest[at++] = color;
    size_t room = kChatLineBytes - 1 - at;
    size_t take = strnlen(from, room);
    std::memcpy(rest + at, from, take);
    rest[at + take] = '\0';
    // The cut comes after the copy, because without a space at the split the rest begins at this
    // very byte.
    chatLines[n][split] = '\0';
    std::memcpy(chatLines[i], rest, at + take + 1);
    chatLineColors[i] = chatLineColors[n];
    n = i;
  }
}

// Scrolls until the top row no longer starts with a space, and returns how many rows went. With
// "A", " a2" and "B" it returns 2 and leaves "B" on top. The bound limits it to kChatLines
// scrolls.
int CHudSayText::DropTopLine() {
  int places = 0;
  do places += ScrollUp();
  while (chatLines[0][0] == ' ' && places < kChatLines);
  return places;
}

int CHudSayText::ScrollUp() {
  // The spare row past the last visible one is kept empty, so moving it up clears the bottom row.
  // The ranges overlap, hence memmove.
  std::memmove(chatLines[0], chatLines[1], sizeof chatLines[0] * kChatLines);
  std::memmove(&chatLineColors[0], &chatLineColors[1], sizeof chatLineColors[0] * kChatLines);
  chatLines[kChatLines][0] = '\0';
  chatLineColors[kChatLines] = nullptr;
  return 1;
}

int CHudSayText::Draw(float time) {
  chatTop = ChatSpan_ComputeTop(chatTop, chatLineHeight, kChatLines);
  if (m_pCvarInternal && m_pCvarInternal->value == 0.0f) return 1;

  float delay = m_pCvarTime ? m_pCvarTime->value : 5.0f;
  // Keeps the wait within one delay if the clock jumps back or the delay is shortened: at time 2
  // with a delay of 5, a stored 105 becomes 7.
  if (time + delay < chatScrollTime) chatScrollTime = time + delay;
  if (time >= chatScrollTime) {
    if (!LineFree(0)) {
      chatScrollTime = time + delay;
      DropTopLine();
    } else {
      m_iFlags &= ~kHudDraw;
    }
  }

  int y = chatTop;
  for (int i = 0; i < kChatLines; ++i) {
    if (LineFree(i)) continue;
    DrawLine(i, y);
    y += chatLineHeight;
  }
  return 1;
}

void CHudSayText::DrawLine(int line, int y) {
  int x = ChatSpan_ComputeLeft(10);
  ApplyColor(kDefaultColor);
  char run[kRunBytes];
  int n = 0;
  auto flush = [&] {
    if (n == 0) return;
    run[n] = '\0';
    x = HudDrawTextAt(x, y, run);
    n = 0;
  };
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(chatLines[line]); *p; ++p) {
    unsigned char b = *p;
    if (b == kChatColorDefault || b == kChatColorSender || b == kChatColorGreen) {
      // The pending run is drawn before the colour changes, otherwise it would take the new
      // colour.
      flush();
      if (b == kChatColorDefault) ApplyColor(kDefaultColor);
      else if (b == kChatColorGreen) ApplyColor(kGreen);
      else if (chatLineColors[line]) ApplyColor(chatLineColors[line]);
      continue;
    }
    // A long run is drawn in pieces, never inside a UTF-8 character.
    if (n >= 248 && (b & 0xC0) != 0x80) flush();
    // From 248 bytes on, the run is flushed at the next character start. A UTF-8 character has at
    // most three continuation bytes, so valid text stays within 251; this test bounds malformed
    // text and leaves room for the terminator.
    if (n < kRunBytes - 1) run[n++] = static_cast<char>(b);
  }
  flush();
}
