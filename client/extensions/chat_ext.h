// Chat echo, chat colours and chat placement of the extension layer.
#pragma once

#include "core/engine/engine.h"

CvarRecord* ChatEcho_RegisterCvar();
void ChatEcho_QueueLine(const CvarRecord* hideConsole, const char* text, int player);
void ChatEcho_Frame();  // prints the queued lines

// One snapshot of a sender's team colour; valid until the ring comes round again.
struct ChatColorRecord {
  float color[3];  // first three floats: the colour
  int player;
  int generation;     // team generation when taken
  bool awaitingTeam;  // the player's team was older than that generation
};
ChatColorRecord* ChatColors_SnapshotSender(int player);
void ChatColors_OnTeamInfo(int player, int team);

void ChatSpan_RegisterCvars();
int ChatSpan_ComputeTop(int top, int lineHeight, int lineCount);
int ChatSpan_ComputeLeft(int x);

// The voice_toggle command.
void VoiceToggle_Command();
