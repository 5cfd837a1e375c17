// The bot's message queue (buy steps, radio, chat lines) and the votes of a dead bot.
#include "behaviour/bot.h"

namespace bot {

void Bot::ProcessMessageQueue() {
  if (messageQueue.empty()) {
    chatCount = 0;
    return;
  }
  int32_t id = messageQueue.pop_front();
  switch (id) {
    case 100:
      if (!buyTimer.passed()) {
        messageQueue.push_back(100);
        return;
      }
      // Nothing to buy until buying is built: the bot may think.
      buyState = 7;
      buyingDone = true;
      return;
    case 200: queuedRadio = -1; return;
    default: return;
  }
}

void Bot::CastVotes() {}

}  // namespace bot
