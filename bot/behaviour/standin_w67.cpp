// Short stand-ins for calls whose own code is built elsewhere; each records that it was asked.
#include "behaviour/bot.h"
#include "engine/game.h"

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

void Bot::ChatWhenDead() { ++standinCalls; }

void Bot::UpdateVoiceIcons() { ++standinCalls; }

void Bot::CheckBreakablesAround() { ++standinCalls; }

void Bot::DebugMessage(const char* text) { lastDebugMessage = text; }

bool Bot::IsBombHandledByTeammate(const tstd::Vec3D&) { return false; }

}  // namespace bot
