// Short stand-ins for calls whose own code is built elsewhere; each records that it was asked.
#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/roster.h"

namespace bot {

bool Bot::CheckSealedBomb() {
  ++standinCalls;
  return false;
}

void Bot::CheckBreakablesAround() { ++standinCalls; }

// Only the closest case: a living teammate bot defusing next to the bomb.
bool Bot::IsBombHandledByTeammate(const tstd::Vec3D& bombOrigin) {
  for (Bot* other : roster().bots)
    if (other != this && other->alive && other->team == team && other->GetCurrentTask().kind == kTaskDefuseBomb &&
        (other->origin() - bombOrigin).length_sq() <= 165.0f * 165.0f)
      return true;
  return false;
}

}  // namespace bot
