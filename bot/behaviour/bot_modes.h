// Special game modes (zombies, parachutes, the walls mode's sealed bomb) and the bots' debug output: the Bot members
// bot_modes.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void CheckZombieTeam();
void CheckParachute();
// A debug event line for the log (and the listen-server host's chat) under tn_debug 3 and above.
void DebugMessage(tstd::StringRef text);
// The debug panel for the watching player, every 0.5 s while the bot has tasks.
void ShowDebugText();
// The watching player's beams: destination, view directions, the path and (tn_debug 3 and above) the senses.
void DrawDebugBeams();
// The walls mode has sealed the planted bomb off: the bot is put next to it; true when it was moved.
bool CheckSealedBomb();
