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

void Bot::Say(const char* text, bool teamOnly, int32_t source, bool force, bool approved) {
  lastSaid.text.assign(text != nullptr ? text : "");
  lastSaid.teamOnly = teamOnly;
  lastSaid.source = source;
  lastSaid.force = force;
  lastSaid.approved = approved;
  ++saidCount;
}

bool Bot::SendQueuedApiChat() {
  if (apiChatQueue.empty()) return false;
  ApiChatLine line = apiChatQueue.pop_front();
  Say(line.text.c_str(), line.teamOnly, 2, line.force, false);
  return true;
}

}  // namespace bot
