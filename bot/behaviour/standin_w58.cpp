// Stand-ins for enemy queries another part of the bot provides.
#include "behaviour/bot.h"

namespace bot {

bool Bot::SeesSeveralEnemiesNear(const tstd::Vec3D&, float) { return false; }

}  // namespace bot
