// Special game modes (zombies, parachutes) and the bots' debug output.
#include "behaviour/bot.h"

namespace bot {

void Bot::CheckZombieTeam() {}

void Bot::CheckParachute() {}

void Bot::ShowDebugText() {}

}  // namespace bot
