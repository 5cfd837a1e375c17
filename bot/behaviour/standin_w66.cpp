// Stand-in for the formatted bot command until the client-command path splits lines itself.
#include <cstdio>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/game.h"

namespace bot {

void Bot::IssueCommandInt(const char* format, int32_t value) {
  if (entity == nullptr || format == nullptr) return;
  char line[2048];
  int written = std::snprintf(line, sizeof line, format, value);
  if (written <= 0) return;
  // One command per ";" segment, trimmed of blanks and quotes, as the game would read them one by one.
  const char* trim = " \t\r\n\"";
  char* at = line;
  while (*at != '\0') {
    char* end = std::strchr(at, ';');
    char* next = end != nullptr ? end + 1 : at + std::strlen(at);
    if (end != nullptr) *end = '\0';
    while (*at != '\0' && std::strchr(trim, *at) != nullptr) ++at;
    size_t n = std::strlen(at);
    while (n > 0 && std::strchr(trim, at[n - 1]) != nullptr) at[--n] = '\0';
    if (n > 0) game().ExecuteBotCommand(entity, at);
    at = next;
  }
}

}  // namespace bot
