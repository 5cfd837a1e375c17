// Chat echo, chat colours, chat wrapping and placement, and the voice toggle of the extension layer.
#include "extensions/chat_ext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/player_records.h"
#include "core/spectator_state.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"

namespace {

// Holds chat lines back until the frame's flush, or until the queue is full, because a player's
// team update may arrive after the line it should colour. ChatEcho_QueueLine and
// ChatColors_SnapshotSender mark such entries pending, ChatColors_OnTeamInfo corrects those of the
// same player and generation, and ChatEcho_Frame prints the queue and starts the next generation.
// These functions share g_chat without a lock. The rest split chat text at a width, compute where
// the chat block goes and switch voice_enable.
constexpr int kEchoQueue = 32;
constexpr int kEchoText = 1024;
constexpr int kColorRing = 16;
// BuildEcho writes at most 1035 bytes of text and may add a line break, which makes 1036; the
// buffer in ChatEcho_Flush has one byte more for the terminator.
constexpr size_t kEchoOutput = 1036;

struct ChatEchoLine {
  char text[kEchoText];
  int sender;
  int team;
  int generation;
  bool pending;
};

struct ChatState {
  ChatEchoLine queue[kEchoQueue];
  int queued = 0;
  ChatSenderColor ring[kColorRing];
  int nextRecord = 0;
  int generation = 0;
  int teamGeneration[kMaxHudPlayers + 1] = {};  // generation of each player's last TeamInfo
};
ChatState g_chat;

bool IsPlayer(int player) { return player >= 1 && player <= kMaxHudPlayers; }

int TeamOf(int player) {
  const HudPlayerRecord* record = HudPlayer(player);
  return record ? record->teamNumber : 0;
}

char TeamDigit(int team) {
  switch (team) {
    case 1: return '1';
    case 2: return '5';
    case 4: return '2';
    default: return '8';
  }
}

// Stops at the terminator, so a character cut off at the end of the text gives a shorter span and
// the caller does not step past the string.
size_t Utf8Span(const unsigned char* p) {
  size_t span = p[0] >= 240 ? 4 : p[0] >= 224 ? 3 : p[0] >= 192 ? 2 : 1;
  size_t have = 1;
  while (have < span && p[have]) ++have;
  return have;
}

// Copies at most 1023 bytes, ending before a UTF-8 character or a "^digit" pair that does not fit.
void CopyWhole(char* to, const char* from) {
  size_t length = strnlen(from, kEchoText);
  if (length < kEchoText) {
    std::memcpy(to, from, length + 1);
    return;
  }
  length = kEchoText - 1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(from);
  // With a three-byte character at 1021 to 1023, byte 1023 is a continuation, the walk back finds
  // the lead at 1021 and the copy ends there.
  if ((p[length] & 0xC0) == 0x80) {  // the first byte left out continues a character
    size_t lead = length - 1;
    while (lead > 0 && length - lead < 4 && (p[lead] & 0xC0) == 0x80) --lead;
    if (p[lead] >= 0xC0) length = lead;
  }
  // A '^' at 1022 with its digit at 1023 would leave a lone '^', so the length drops to 1022.
  if (length > 0 && p[length - 1] == '^' && p[length] >= '0' && p[length] <= '9') --length;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

// Builds the console line; an element that does not fit whole ends it.
void BuildEcho(const ChatEchoLine& line, bool keepCodes, char* out) {
  const char digit = TeamDigit(line.team);
  // One byte stays free for the line break.
  const size_t limit = kEchoOutput - 1;
  size_t n = 0;
  auto put = [&](const char* bytes, size_t count) {
    if (n + count > limit) return false;
    std::memcpy(out + n, bytes, count);
    n += count;
    return true;
  };
  put("^3", 2);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line.text);
  while (*p) {
    bool fits = true;
    if (p[0] == '^' && p[1] >= '0' && p[1] <= '9') {
      // keepCodes governs only the codes already in the text; the colours made from control bytes
      // below are written either way.
      if (keepCodes) fits = put(reinterpret_cast<const char*>(p), 2);
      if (fits) p += 2;
    } else if (*p == 1) {
      fits = put("^3", 2);
      if (fits) ++p;
    } else if (*p == 2) {
      ++p;
    } else if (*p == 3) {
      const char code[2] = {'^', digit};
      fits = put(code, 2);
      if (fits) ++p;
    } else if (*p == 4) {
      fits = put("^2", 2);
      if (fits) ++p;
    } else {
      size_t span = Utf8Span(p);
      fits = put(reinterpret_cast<const char*>(p), span);
      if (fits) p += span;
    }
    if (!fits) break;
  }
  if (n > 0 && out[n - 1] != '\n') out[n++] = '\n';
  out[n] = '\0';
}

int GlyphWidth(const char* glyph, size_t length) {
  char piece[8] = {};
  std::memcpy(piece, glyph, length);
  if (g_client.cvars.textMode && g_client.cvars.textMode->value != 0.0f) return HudTextWidth(piece, 1.0f);
  int width = 0, height = 0;
  if (Engine().consoleStringSize) Engine().consoleStringSize(piece, &width, &height);
  return width;
}

}  // namespace

CvarRecord* ChatEcho_RegisterCvar() { return Engine().registerCvar("orza_hide_saytext_console", "1", kExtCvarFlags); }

void ChatEcho_QueueLine(const CvarRecord* hideConsole, const char* text, int player) {
  if (!text || !*text) return;
  if (hideConsole && hideConsole->value != 0.0f && ExtLog_DebugLevel() < 5) return;
  // A 33rd line in one frame prints the first 32 at once, and a later team update no longer
  // reaches those.
  if (g_chat.queued == kEchoQueue) ChatEcho_Flush();
  ChatEchoLine& line = g_chat.queue[g_chat.queued++];
  CopyWhole(line.text, text);
  line.sender = player;
  line.generation = g_chat.generation;
  if (IsPlayer(player)) {
    line.team = TeamOf(player);
    line.pending = g_chat.teamGeneration[player] != g_chat.generation;
  } else {
    line.team = -1;
    line.pending = false;
  }
}

void ChatEcho_Flush() {
  const bool keep = ConsoleColors_KeepCodes();
  char out[kEchoOutput + 1];
  for (int i = 0; i < g_chat.queued; ++i) {
    const ChatEchoLine& line = g_chat.queue[i];
    BuildEcho(line, keep, out);
    ExtLog_Print(5, "^5chat ^8| sender ^3%d^8, team ^3%d^7\n", line.sender, line.team);
    EngineExt_ConEndLine();
    Engine().conPrintf("%s", out);
  }
  g_chat.queued = 0;
}

void ChatEcho_Frame() {
  ChatEcho_Flush();
  // From here a team update counts for the new frame only; snapshots already taken keep their
  // colour.
  ++g_chat.generation;
  for (ChatSenderColor& record : g_chat.ring) record.pending = false;
}

void ChatEcho_Forget() {
  g_chat.queued = 0;
  g_chat.nextRecord = 0;
  for (ChatSenderColor& record : g_chat.ring) record = ChatSenderColor{};
  // Generations start at 0 and grow, so -1 matches none and a player's next line is pending until
  // a TeamInfo arrives.
  for (int& generation : g_chat.teamGeneration) generation = -1;
}

// The record stays in the ring, so a TeamInfo later in the same frame changes the colour behind
// the returned pointer. The 17th snapshot overwrites the first.
ChatSenderColor* ChatColors_SnapshotSender(int player) {
  ChatSenderColor& record = g_chat.ring[g_chat.nextRecord];
  g_chat.nextRecord = (g_chat.nextRecord + 1) % kColorRing;
  std::memcpy(record.color, GetClientTeamColor(player), sizeof record.color);
  record.player = player;
  record.generation = g_chat.generation;
  record.pending = IsPlayer(player) && g_chat.teamGeneration[player] != g_chat.generation;
  return &record;
}

// The first update in a frame settles a pending entry and later ones leave it alone. Queued lines
// take the team argument, while snapshots take what GetClientTeamColor returns at this moment.
void ChatColors_OnTeamInfo(int player, int team) {
  if (!IsPlayer(player)) return;
  ExtLog_Print(5, "^5chat ^8| TeamInfo ^3%d ^8-> team ^3%d^7\n", player, team);
  g_chat.teamGeneration[player] = g_chat.generation;
  for (int i = 0; i < g_chat.queued; ++i) {
    ChatEchoLine& line = g_chat.queue[i];
    if (!line.pending || line.sender != player || line.generation != g_chat.generation) continue;
    line.team = team;
    line.pending = false;
  }
  for (ChatSenderColor& record : g_chat.ring) {
    if (!record.pending || record.player != player || record.generation != g_chat.generation) continue;
    std::memcpy(record.color, GetClientTeamColor(player), sizeof record.color);
    record.pending = false;
  }
}

// With glyphs 10 wide and a width of 50, "abc defg" overflows at 'e' and returns 3, the space, so
// the next line begins with that space; "abcdefg" has no space and returns 5. colorByte receives
// the last of the bytes 1, 3 and 4 seen before the break, or 0, so that the caller can carry the
// colour on.
int ChatLine_SplitAtWidth(const char* text, int width, char* colorByte) {
  char color = 0;
  if (colorByte) *colorByte = 0;
  if (!text) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int sum = 0, glyphs = 0;
  int breakAt = -1;
  char breakColor = 0;
  size_t at = 0;
  while (p[at]) {
    unsigned char c = p[at];
    if (c >= 1 && c <= 4) {
      if (c != 2) color = static_cast<char>(c);
      ++at;
      continue;
    }
    if (c == '^' && p[at + 1] >= '0' && p[at + 1] <= '9') {
      at += 2;
      continue;
    }
    size_t span = Utf8Span(p + at);
    // A leading space is no break point, since a returned 0 would mean that everything fits.
    if (c == ' ' && glyphs > 0) {
      breakAt = static_cast<int>(at);
      breakColor = color;
    }
    sum += GlyphWidth(text + at, span);
    if (sum > width && glyphs > 0) {
      if (breakAt >= 0) {
        if (colorByte) *colorByte = breakColor;
        return breakAt;
      }
      if (colorByte) *colorByte = color;
      return static_cast<int>(at);
    }
    ++glyphs;
    at += span;
  }
  return 0;
}

void ChatSpan_RegisterCvars() {
  ExtRegisterCvars({{"orza_chat_span_top", "12"},
                    {"orza_chat_span_down", "0"},
                    {"orza_chat_span_left", "0"},
                    {"orza_chat_span_right", "0"}});
}

// The passed top is used only when there is no line height. With height 600, lines of 20, five
// lines and the default cvars, the result is 540 - 120 - 12 = 408, or 470 - 120 - 12 = 338 in a
// spectator mode.
int ChatSpan_ComputeTop(int top, int lineHeight, int lineCount) {
  if (lineHeight <= 0) return top;
  int h = g_client.screenInfo.height;
  int base = SpectatorState.mode != 0 ? h - lineHeight / 2 - static_cast<int>(h * 0.2) : h - 60;
  return base + ExtCvarClamped("orza_chat_span_down", 0, 4096) - lineHeight * (lineCount + 1) -
         ExtCvarClamped("orza_chat_span_top", 0, 4096);
}

int ChatSpan_ComputeLeft(int x) {
  return x + ExtCvarClamped("orza_chat_span_right", 0, 4096) - ExtCvarClamped("orza_chat_span_left", 0, 4096);
}

bool ConsoleColors_KeepCodes() {
  const CvarRecord* colored = g_client.cvars.colored ? g_client.cvars.colored : ExtCvar("hud_colored");
  return colored && colored->value != 0.0f;
}

void VoiceToggle_Command() {
  EngineFuncTable& e = Engine();
  const CvarRecord* voice = ExtCvar("voice_enable");
  if (!voice) {
    e.conPrintf("%s^5Voice ^8| ^7voice_enable ^1is not available^7\n", kExtTag);
    return;
  }
  // The argument count includes the command itself, so a bare voice_toggle flips the current value
  // and "voice_toggle 0" forces it off.
  bool on = e.cmdArgc() > 1 ? std::atoi(e.cmdArgv(1)) != 0 : voice->value == 0.0f;
  e.setCvarFloat("voice_enable", on ? 1.0f : 0.0f);
  e.playSoundByName(on ? "fvox/activated.wav" : "fvox/deactivated.wav", 1.0f);
  e.conPrintf("%s^5Voice ^8| %s^7\n", kExtTag, on ? "^2ON" : "^1OFF");
}
