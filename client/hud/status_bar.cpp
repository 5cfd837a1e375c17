// The status line near the bottom: a conditional format over eight server values, with names, teams and numbers.
#include "hud/status_bar.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/msg_reader.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "hud/death_notice.h"
#include "hud/hud.h"
#include "hud/hud_hooks.h"
#include "hud/hud_text.h"
#include "hud/text_message.h"

// Server messages store a format text and its numbered values and raise m_reparse; the next Draw
// then rebuilds the finished line once, and it is drawn from that copy until something changes.
// The free BuildStatusLine does the parsing and reaches names, titles, colours and health reports
// through a table of lookups. The player last named is shared with the health element through
// m_statusPlayer, so the rebuild copies it in and back out. An empty result turns drawing off
// until another message arrives.
const float kStatusDefaultColor[3] = {1.0f, 0.7f, 0.0f};

namespace {
int StatusTextMsg(const char* n, int s, void* d) { return g_hud.m_statusBar.OnStatusText(n, s, d); }
int StatusValueMsg(const char* n, int s, void* d) { return g_hud.m_statusBar.OnStatusValue(n, s, d); }

constexpr size_t kNameChars = 32;
constexpr size_t kWordChars = 31;
constexpr int kStatusGlyphElement = 4;
constexpr float kReportSeconds = 5.0f;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsPlayer(int v) { return v >= 1 && v <= kMaxHudPlayers; }

// Appends at most `limit` characters of text while the line has room.
class LineWriter {
 public:
  LineWriter(char* out, size_t size) : out_(out), room_(size - 1) { out_[0] = '\0'; }
  void Put(const char* text, size_t limit = static_cast<size_t>(-1)) {
    for (size_t i = 0; text[i] && i < limit && used_ < room_; ++i) out_[used_++] = text[i];
    out_[used_] = '\0';
  }
  void Put(char c) {
    if (used_ < room_) out_[used_++] = c;
    out_[used_] = '\0';
  }
  bool Full() const { return used_ >= room_; }
  size_t Length() const { return used_; }

 private:
  char* out_;
  size_t room_;
  size_t used_ = 0;
};

const char* TitleOr(const StatusLineLookups& lookups, const char* name) {
  const char* text = lookups.title ? lookups.title(name) : nullptr;
  return text ? text : name;
}

// One "%" insertion; p points after the "%" and moves past what it used.
void Insert(const char*& p, const int32_t* values, const StatusLineLookups& lookups, StatusLineState& state,
            LineWriter& line) {
  char type = *p;
  if (type == '\0' || type == '\n') return;
  ++p;
  if (type == '%') {
    line.Put('%');
    return;
  }
  int n = 0;
  bool big = false;
  for (; IsDigit(*p); ++p) {
    // Once n passes 8 no further digit is added, so a long run cannot overflow: "%i123" goes 1,
    // 12, then sets big. The digits are still consumed and do not appear in the line.
    if (n > kStatusValues) big = true;
    else n = n * 10 + (*p - '0');
  }
  // A bad index inserts nothing. Without digits n stays 0 and picks values[0], which the status
  // bar keeps at 1.
  if (big || n >= kStatusValues) return;
  int v = values[n];
  switch (type) {
    case 'p': {
      const char* name = IsPlayer(v) && lookups.playerName ? lookups.playerName(v) : nullptr;
      if (!name || !*name) {
        line.Put("******");
        return;
      }
      line.Put(name, kNameChars);
      state.statusPlayer = v;
      if (lookups.teamColor) state.color = lookups.teamColor(v);
      return;
    }
    case 'i': {
      char number[16];
      std::snprintf(number, sizeof number, "%d", v);
      line.Put(number);
      // The value counts as the health of the player last named, so "%p" has to come before "%i"
      // in the format, or in an earlier build.
      if (IsPlayer(state.statusPlayer) && lookups.reportHealth) lookups.reportHealth(state.statusPlayer, v);
      return;
    }
    case 'h': line.Put(TitleOr(lookups, "Health"), kWordChars); return;
    case 'c': {
      static const char* const kRelations[] = {"Friend", "Enemy", "Hostage"};
      if (v >= 1 && v <= 3) line.Put(TitleOr(lookups, kRelations[v - 1]), kWordChars);
      return;
    }
    default: return;
  }
}

const char* EnginePlayerName(int player) {
  CHudScoreboard& board = g_hud.m_scoreboard;
  // Cleared first so that a record the engine does not fill gives no stale name. The index is used
  // unchecked; Insert asks for valid players only.
  board.m_playerInfo[player] = PlayerInfoRecord{};
  Engine().getPlayerInfo(player, &board.m_playerInfo[player]);
  return board.m_playerInfo[player].name;
}

const char* EngineTitle(const char* name) {
  const HudTitleMessage* title = Engine().textMessageGet ? Engine().textMessageGet(name) : nullptr;
  return title ? title->text : nullptr;
}

void ReportHealth(int player, int value) {
  if (HudPlayerRecord* record = HudPlayer(player)) {
    record->reportedHealth = value;
    record->reportedUntil = g_client.time + kReportSeconds;
  }
}

bool TextMode() { return g_client.cvars.textMode && g_client.cvars.textMode->value != 0.0f; }
}  // namespace

// Segments are separated by newlines and shown when the value their leading number selects is not
// 0; shown ones are joined without a separator. With values[1] = 2, values[2] = 5 and values[3] =
// 80, "1%c1: %p2\n2 %h: %i3%%" gives "Enemy: NAME Health: 80%" for a player 5 called NAME, if no
// titles replace the words.
size_t BuildStatusLine(const char* format, const int32_t values[kStatusValues], const StatusLineLookups& lookups,
                       StatusLineState& state, char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  if (outSize > kStatusTextSize) outSize = kStatusTextSize;
  LineWriter line(out, outSize);
  const char* p = format ? format : "";
  while (*p && !line.Full()) {
    while (*p == '\n') ++p;
    if (!*p) break;
    // The segment's condition: the number it starts with, 0 without one.
    int condition = 0;
    bool big = false;
    const char* text = p;
    for (; IsDigit(*text); ++text) {
      if (condition > kStatusValues) big = true;
      else condition = condition * 10 + (*text - '0');
    }
    // The range tests come first, so values is never read past its end; a segment numbered 8 or
    // more is skipped.
    bool shown = !big && condition < kStatusValues && values[condition] != 0;
    if (!shown) {
      while (*text && *text != '\n') ++text;
      p = text;
      continue;
    }
    p = text;
    while (*p && *p != '\n' && !line.Full()) {
      if (*p != '%') {
        line.Put(*p++);
        continue;
      }
      ++p;
      Insert(p, values, lookups, state, line);
    }
    while (*p && *p != '\n') ++p;
  }
  return line.Length();
}

int CHudStatusBar::Init() {
  EngineFuncTable& e = Engine();
  g_hud.RegisterElement(this);
  e.hookUserMessage("StatusText", StatusTextMsg);
  e.hookUserMessage("StatusValue", StatusValueMsg);
  Reset();
  m_centerId = e.registerCvar("hud_centerid", "0", 1);
  g_hudExt.serverText.registerSpanCvars();
  return 1;
}

void CHudStatusBar::Reset() {
  m_iFlags &= ~kHudDraw;
  m_statusText[0] = '\0';
  for (int32_t& v : m_statusValues) v = 0;
  // Segments without a number test values[0], so it stays 1 and they are shown.
  m_statusValues[0] = 1;
  for (int player = 1; player <= kMaxHudPlayers; ++player) g_hudPlayers[player].reportedUntil = 0.0f;
  m_statusColor = kStatusDefaultColor;
}

int CHudStatusBar::OnStatusText(const char*, int size, void* data) {
  CMessageReader msg(data, size);
  if (size <= 0 || msg.ReadByte() != 0) return 1;
  std::string text = msg.ReadString();
  if (g_hudExt.serverText.statusText(text.c_str())) return 1;
  StrCopyBounded(m_statusText, text.c_str(), sizeof m_statusText);
  m_iFlags |= kHudDraw;
  m_reparse = 1;
  return 1;
}

int CHudStatusBar::OnStatusValue(const char* name, int size, void* data) {
  CMessageReader msg(data, size);
  int index = msg.ReadByte();
  // Index 0 is refused because segments without a number rely on it.
  if (index < 1 || index >= kStatusValues) return 1;
  // The message is an index byte and a two-byte value. A shorter one stores -1, which is not 0 and
  // so shows the segments that test it.
  int value = size >= 3 ? msg.ReadShort() : -1;
  m_statusValues[index] = value;
  g_hudExt.serverText.noteStatusValue(value, m_statusValues, name, index);
  m_iFlags |= kHudDraw;
  m_reparse = 1;
  return 1;
}

void CHudStatusBar::BuildStatusLine() {
  char expanded[kStatusTextSize];
  // Keys are expanded before parsing, so conditions and "%" codes inside an expanded text work
  // too.
  ExpandTextKeysInto(m_statusText, expanded, sizeof expanded);
  static const StatusLineLookups kLookups = {EnginePlayerName, EngineTitle, GetClientTeamColor, ReportHealth};
  StatusLineState state{g_hud.m_health.m_statusPlayer, m_statusColor};
  ::BuildStatusLine(expanded, m_statusValues, kLookups, state, m_statusString, sizeof m_statusString);
  g_hud.m_health.m_statusPlayer = state.statusPlayer;
  m_statusColor = state.color;
}

int CHudStatusBar::Draw(float) {
  int previous = g_hudExt.glyphs.setElement(kStatusGlyphElement);
  struct Restore {
    int element;
    ~Restore() { g_hudExt.glyphs.setElement(element); }
  } restore{previous};

  if (m_reparse) {
    // Back to the default first, or a line that names no player would keep the last team's colour.
    m_statusColor = kStatusDefaultColor;
    BuildStatusLine();
    m_reparse = 0;
  }
  // Tested after the rebuild, so the last named player and the health reports are still updated in
  // this mode although the line is not drawn.
  if (SpectatorState.mode > 0) return 0;
  const int W = g_client.screenInfo.width, H = g_client.screenInfo.height;
  // 36 units of a 480-high screen, scaled and rounded: at 1080 that is 81, so baseY is 999.
  int baseY = H - static_cast<int>(static_cast<float>(H) / 480.0f * 36.0f + 0.5f);
  if (!m_statusString[0]) {
    m_iFlags &= ~kHudDraw;
    return 1;
  }
  EngineFuncTable& e = Engine();
  int width = 0, height = 0;
  if (!TextMode()) {
    e.consoleStringSize(m_statusString, &width, &height);
  } else {
    height = 13;
    width = HudTextWidth(m_statusString, 1.0f);
  }
  int x = 4, y = baseY - 4;
  float centre = m_centerId ? m_centerId->value : 0.0f;
  if (centre == 0.0f) {
    g_hudExt.serverText.applyStatusSpan(&x, &y, 0, width, height);
  } else {
    // Centred, but at least 1 pixel from the left: a width of 200 on 640 gives 220. The cvar's
    // value then moves the line down from mid-screen in line heights, so 2 with height 13 on 480
    // gives y = 266.
    x = (W - width > 2 ? W - width : 2) / 2;
    y = static_cast<int>(static_cast<float>(height) * centre + static_cast<float>(H / 2));
  }
  const float* c = m_statusColor;
  if (!TextMode()) e.setTextColor(c[0], c[1], c[2]);
  else
    for (int i = 0; i < 3; ++i) pendingTextColor[i] = c[i];
  HudDrawTextAt(x, y, m_statusString);
  return 1;
}
