// Grenade throws, grenade avoidance and the breakables in the bot's way.
#include "behaviour/bot.h"

namespace bot {

void Bot::AvoidGrenades() {}

void Bot::HandleTouch(Edict*) {}

void Bot::CheckGrenadeThrow() {}

}  // namespace bot
