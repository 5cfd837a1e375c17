// Stand-in for the wall penetration test until it is built: every wall counts as thin enough.
#include "behaviour/bot.h"

namespace bot {

bool Bot::IsPenetrableObstacle(const tstd::Vec3D&) { return true; }

}  // namespace bot
