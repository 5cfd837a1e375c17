// The roster's look-ups and the notices the engine binding hands it.
#include "engine/roster.h"

#include "engine/game.h"
#include "engine/game_state.h"

namespace bot {

// Finds bots by client slot: the entity index minus one picks the place in slots, which the
// look-up, the disconnect notice and the fake id all rely on.
BotRoster& BotRoster::instance() {
  static BotRoster r;
  return r;
}

Bot* BotRoster::FindBot(const Edict* entity) const {
  int index = game().EntityIndex(entity);
  // The range check keeps the subtraction inside the table: index 1 reads slots[0] and index 32
  // reads slots[31].
  if (index < 1 || index > 32) return nullptr;
  return slots[index - 1];
}

void BotRoster::OnClientDisconnect(Edict* entity) {
  Bot* b = FindBot(entity);
  if (b == nullptr) return;
  slots[game().EntityIndex(entity) - 1] = nullptr;
  if (b->node.linked()) bots.unlink(b->node);
}

void BotRoster::OnRoundWon(int32_t team) {
  lastWinnerTeam = team;
  game_state().round_ended = true;
}

void BotRoster::OnKill(Edict*, Edict*) {}

void BotRoster::ResetForLevel() {
  quotaPauseDeadline.clear();
  creationQueue.clear();
}

void BotRoster::RemoveAll(bool, bool, bool) { creationQueue.clear(); }

const char* BotRoster::GetFakeAuthId(Edict* entity) {
  if (FindBot(entity) == nullptr) return nullptr;
  // The text sits in one shared member, so a returned pointer is good only until the next bot is
  // asked for; index 5 gives BOT_5.
  authIdText.assignf("BOT_%d", game().EntityIndex(entity));
  return authIdText.c_str();
}

void BotRoster::Maintain() {}
void BotRoster::BalanceDifficulty() {}
void BotRoster::CheckFirstHumanRestart() {}
void BotRoster::CheckAutoKill() {}

}  // namespace bot
