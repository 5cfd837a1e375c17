// Stand-ins for enemy, grenade and team-play queries other parts of the bot provide.
#include "behaviour/bot.h"

namespace bot {

bool Bot::IsGrenadier() { return false; }

tstd::Vec3D Bot::CheckThrow(const tstd::Vec3D&, const tstd::Vec3D&) { return tstd::Vec3D(); }

tstd::Vec3D Bot::CheckToss(const tstd::Vec3D&, const tstd::Vec3D&) { return tstd::Vec3D(); }

tstd::Vec3D Bot::GetCampLookPoint(const tstd::Vec3D& threat) { return threat; }

}  // namespace bot
