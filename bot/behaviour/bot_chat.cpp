// The bot's chat lines.
#include "behaviour/bot.h"

namespace bot {

void Bot::SayText(const char* text, bool team_only) {
  if (text == nullptr || text[0] == '\0') return;
  String line(team_only ? "say_team " : "say ");
  line.append(text);
  chatQueue.push(std::move(line));
}

void Bot::SayFromGroup(int32_t, bool) {}

}  // namespace bot
