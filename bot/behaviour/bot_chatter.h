// The bot's chatter: when an event may be said, its voice clip to the team, and the voice icons: the Bot members
// bot_chatter.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Queues a chatter event (message 200) when it may be said now, or as a radio command.
void PushChatterMessage(int32_t message);
// Plays a chatter event as a voice clip to the bot's team and their spectators.
void PlayChatter(int32_t event);
// Shows or hides this bot's voice icon on the human clients.
void UpdateVoiceIcons(bool show, bool force);
