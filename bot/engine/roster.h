// BotRoster: every bot of the server, looked up by entity and client slot, and the roster's policies.
#pragma once

#include <cstdint>

#include "behaviour/bot.h"
#include "engine/edict.h"
#include "engine/names.h"
#include "support/deque.h"
#include "support/inline_list.h"
#include "support/string.h"
#include "support/timers.h"

namespace bot {

// One pending creation of a bot.
struct BotRequest {
  bool manual = false;
  String name;
  int32_t difficulty = -1;
  int32_t personality = -1;
  int32_t team = -1;
  int32_t model = 0;
  bool difficulty_given = false;
};

// Shared state of one team.
struct TeamState {
  bool objectiveCallMade = false;
  bool economicsFlag = true;
};

class BotRoster {
 public:
  static BotRoster& instance();

  // The bot of a client entity (client indices 1 to 32); null otherwise.
  Bot* FindBot(const Edict* entity) const;
  void OnClientDisconnect(Edict* entity);
  // The round-end notice: the winning team, 0 or 1.
  void OnRoundWon(int32_t team);
  void OnKill(Edict* killer, Edict* victim);
  void ResetForLevel();
  void RemoveAll(bool kickNow, bool resetQuota, bool silent);
  // A stable fake authentication id for a bot; null for other entities.
  const char* GetFakeAuthId(Edict* entity);
  void MakeObjectiveCall(int32_t team) { (void)team; }

  // Policies, driven by the frame driver.
  void Maintain();
  void BalanceDifficulty();
  void CheckFirstHumanRestart();
  void CheckAutoKill();

  tstd::InlineList<Bot> bots;  // creation order
  Bot* slots[32] = {};         // by client index - 1
  tstd::Deque<BotRequest> creationQueue;
  tstd::Deadline creationDeadline;
  tstd::Deadline quotaDeadline;
  tstd::Deadline quotaPauseDeadline;
  TeamState teams[2];
  int32_t appliedDifficulty = 0;
  Edict* hurtEntity = nullptr;
  String authIdText;
  int32_t lastWinnerTeam = -1;

 private:
  BotRoster() = default;
};

inline BotRoster& roster() { return BotRoster::instance(); }

}  // namespace bot
