// The bot's reactions to the game's messages: damage and blinding.
#include "behaviour/bot.h"

namespace bot {

void Bot::HandleDamage(Edict*, int32_t, int32_t, int32_t) {}

void Bot::HandleScreenFade(int32_t) {}

}  // namespace bot
