// Hearing, the team's sightings and where an enemy will show up next.
#include "behaviour/bot.h"

namespace bot {

void Bot::ListenForEnemies() {}

void Bot::CheckTeamSightings() {}

void Bot::JoinTeammate() {}

}  // namespace bot
