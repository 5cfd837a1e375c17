// Short stand-ins for calls whose own code is built elsewhere; each records that it was asked.
#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/roster.h"

namespace bot {

bool Bot::IsInvulnerable(Edict*) { return false; }

bool Bot::CheckBodyParts(Edict* other) {
  if (other == nullptr) return false;
  const tstd::Vec3D where = game().GetEntityOrigin(other);
  if (!IsVisible(where)) return false;
  enemyAimPoint = where;
  return true;
}

bool Bot::RollChance(int32_t chance) { return random.get_int(0, 99) < chance; }

bool Bot::CheckSealedBomb() {
  ++standinCalls;
  return false;
}

void Bot::UpdateVoiceIcons() { ++standinCalls; }

void Bot::CheckBreakablesAround() { ++standinCalls; }

void Bot::DebugMessage(const char* text) { lastDebugMessage = text; }

// Only the closest case: a living teammate bot defusing next to the bomb.
bool Bot::IsBombHandledByTeammate(const tstd::Vec3D& bombOrigin) {
  for (Bot* other : roster().bots)
    if (other != this && other->alive && other->team == team && other->GetCurrentTask().kind == kTaskDefuseBomb &&
        (other->origin() - bombOrigin).length_sq() <= 165.0f * 165.0f)
      return true;
  return false;
}

}  // namespace bot
