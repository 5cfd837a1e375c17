// Combat movement: whether to engage and the call for cover.
#include "behaviour/bot.h"

namespace bot {

bool Bot::CanEngageEnemy() { return true; }

void Bot::CallSeekingCover() {}

// Until the aim point is built: the predicted point, else where the enemy was last seen.
tstd::Vec3D Bot::GetEnemyAimPoint() { return enemyAimPoint.empty() ? lastEnemyOrigin : enemyAimPoint; }

}  // namespace bot
