// Combat movement: whether to engage and the call for cover.
#include "behaviour/bot.h"

namespace bot {

bool Bot::CanEngageEnemy() { return true; }

void Bot::CallSeekingCover() {}

}  // namespace bot
