// Answers to the team's radio and the bot's own chatter.
#include "behaviour/bot.h"

namespace bot {

void Bot::RespondToRadio() { pendingRadio = 0; }

void Bot::ChatterOnSight() {}

void Bot::ChatterOnTask(int32_t) {}

}  // namespace bot
