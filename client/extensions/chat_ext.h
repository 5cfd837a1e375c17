// Chat echo, chat colours, chat wrapping and placement, and the voice toggle of the extension layer.
#pragma once

#include "core/engine/engine.h"

CvarRecord* ChatEcho_RegisterCvar();
void ChatEcho_QueueLine(const CvarRecord* hideConsole, const char* text, int player);
void ChatEcho_Flush();  // prints the queued lines
void ChatEcho_Frame();  // flushes and starts the next frame
// A new engine: queued lines, snapshots and team updates are dropped; the generation keeps growing.
void ChatEcho_Forget();

// One snapshot of a sender's team colour; valid until the ring comes round again.
struct ChatSenderColor {
  float color[3];  // first three floats: the colour
  int player;
  int generation;  // frame generation when taken
  bool pending;    // no team update for the sender arrived in that generation yet
};
ChatSenderColor* ChatColors_SnapshotSender(int player);
void ChatColors_OnTeamInfo(int player, int team);

// Byte position where the next display line starts, 0 when the whole text fits.
int ChatLine_SplitAtWidth(const char* text, int width, char* colorByte);

void ChatSpan_RegisterCvars();
int ChatSpan_ComputeTop(int top, int lineHeight, int lineCount);
int ChatSpan_ComputeLeft(int x);

bool ConsoleColors_KeepCodes();

// The voice_toggle command.
void VoiceToggle_Command();
