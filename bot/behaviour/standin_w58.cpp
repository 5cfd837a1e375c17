// Stand-ins for enemy, grenade and team-play queries other parts of the bot provide.
#include "behaviour/bot.h"

namespace bot {

tstd::Vec3D Bot::GetCampLookPoint(const tstd::Vec3D& threat) { return threat; }

}  // namespace bot
