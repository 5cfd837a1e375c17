// The movement checks after the task: special movement, teammates, stuck handling, falls and buttons.
#include "behaviour/bot.h"

namespace bot {

void Bot::UpdateSpecialMovement() {}

void Bot::HandleStuck(const tstd::Vec3D&) {}

void Bot::AvoidTeammates(const tstd::Vec3D&) {}

void Bot::CheckFall() {}

void Bot::ApplyMovementButtons() {}

// Until lifts are handled: a lift never holds the bot.
bool Bot::HandleLift() { return true; }

bool Bot::CheckLiftTimeout() { return true; }

}  // namespace bot
