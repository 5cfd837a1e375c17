// Answers to the team's radio and the bot's own chatter.
#include "behaviour/bot.h"

namespace bot {

void Bot::RespondToRadio() { pendingRadio = 0; }

void Bot::ChatterOnSight() {}

void Bot::ChatterOnTask(int32_t) {}

void Bot::PlayChatter(int32_t event) {
  lastChatterPlayed = event;
  ++chatterPlayedCount;
}

void Bot::PushChatterMessage(int32_t message) {
  queuedRadio = message;
  messageQueue.push_back(200);
}

}  // namespace bot
