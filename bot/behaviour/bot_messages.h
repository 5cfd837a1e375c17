// The bot's message queue (buy steps, radio, chat lines) and the votes of a dead bot: the Bot members bot_messages.cpp
// defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// Queues a message id; false when a chat line (10000, 10001) is refused.
bool PushRadioMessage(int32_t id);
void ProcessMessageQueue();
void PushMessage(int32_t id) { messageQueue.push_back(id); }
void CastVotes();
