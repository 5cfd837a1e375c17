// Chat echo, chat colours and chat placement of the extension layer.
#include "extensions/chat_ext.h"

#include <cstdio>
#include <cstring>

#include "core/bridge.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/player_records.h"
#include "hud/spectator_state.h"

namespace {

constexpr int kEchoQueue = 32;
constexpr int kEchoText = 1024;
constexpr int kColorRing = 16;

struct EchoLine {
  char text[kEchoText];
  int player;
  int team;
  int generation;
};

struct ChatState {
  EchoLine queue[kEchoQueue];
  int queued = 0;
  ChatColorRecord ring[kColorRing];
  int nextRecord = 0;
  int generation = 0;
  int playerGeneration[kMaxHudPlayers + 1] = {};  // team generation of each player's last TeamInfo
};
ChatState g_chat;

int TeamOf(int player) {
  const HudPlayerRecord* record = HudPlayer(player);
  return record ? record->teamNumber : 0;
}

}  // namespace

CvarRecord* ChatEcho_RegisterCvar() { return Engine().registerCvar("orza_hide_saytext_console", "1", kExtCvarFlags); }

void ChatEcho_QueueLine(const CvarRecord* hideConsole, const char* text, int player) {
  if (!text || !*text) return;
  if (hideConsole && hideConsole->value != 0.0f && ExtLog_DebugLevel() < 5) return;
  if (g_chat.queued == kEchoQueue) ChatEcho_Frame();
  EchoLine& line = g_chat.queue[g_chat.queued++];
  std::snprintf(line.text, sizeof line.text, "%s", text);
  line.player = player;
  line.team = TeamOf(player);
  line.generation = g_chat.generation;
}

void ChatEcho_Frame() {
  for (int i = 0; i < g_chat.queued; ++i) {
    const char* text = g_chat.queue[i].text;
    size_t length = std::strlen(text);
    Engine().conPrintf("%s%s", text, length && text[length - 1] == '\n' ? "" : "\n");
  }
  g_chat.queued = 0;
}

ChatColorRecord* ChatColors_SnapshotSender(int player) {
  ChatColorRecord& record = g_chat.ring[g_chat.nextRecord];
  g_chat.nextRecord = (g_chat.nextRecord + 1) % kColorRing;
  const float* color = GetClientTeamColor(player);
  std::memcpy(record.color, color, sizeof record.color);
  record.player = player;
  record.generation = g_chat.generation;
  // A sender whose team the client has not heard yet gets its colour again once it is known.
  record.awaitingTeam = player >= 1 && player <= kMaxHudPlayers && g_chat.playerGeneration[player] == 0;
  return &record;
}

void ChatColors_OnTeamInfo(int player, int team) {
  if (player < 1 || player > kMaxHudPlayers) return;
  g_chat.playerGeneration[player] = ++g_chat.generation;
  for (ChatColorRecord& record : g_chat.ring) {
    if (!record.awaitingTeam || record.player != player) continue;
    std::memcpy(record.color, GetClientTeamColor(player), sizeof record.color);
    record.awaitingTeam = false;
  }
  for (int i = 0; i < g_chat.queued; ++i) {
    if (g_chat.queue[i].player == player) g_chat.queue[i].team = team;
  }
}

void ChatSpan_RegisterCvars() {
  ExtRegisterCvars({{"orza_chat_span_top", "12"},
                    {"orza_chat_span_down", "0"},
                    {"orza_chat_span_left", "0"},
                    {"orza_chat_span_right", "0"}});
}

int ChatSpan_ComputeTop(int top, int lineHeight, int lineCount) {
  if (lineHeight <= 0) return top;
  int h = g_hud.m_screenInfo.height;
  int base = SpectatorState.mode != 0 ? h - lineHeight / 2 - static_cast<int>(0.2 * h) : h - 60;
  return base - lineHeight * (lineCount + 1) + ExtCvarClamped("orza_chat_span_down", 0, 4096) -
         ExtCvarClamped("orza_chat_span_top", 0, 4096);
}

int ChatSpan_ComputeLeft(int x) {
  return x + ExtCvarClamped("orza_chat_span_right", 0, 4096) - ExtCvarClamped("orza_chat_span_left", 0, 4096);
}

// The toggle itself comes with the chat capture.
void VoiceToggle_Command() {}
