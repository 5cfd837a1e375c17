// The bot's own client commands and its handling of darkness.
#include "behaviour/bot.h"
#include "engine/game.h"

namespace bot {

void Bot::IssueCommand(const char* text) {
  if (entity == nullptr || text == nullptr) return;
  // ExecuteBotCommand keeps at most 2047 bytes and never formats the text.
  game().ExecuteBotCommand(entity, text);
}

void Bot::CheckDarkness() {}

}  // namespace bot
