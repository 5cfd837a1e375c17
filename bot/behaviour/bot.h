// Bot: one computer-controlled player bound to one fake client (least form: fields and empty steps).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/edict.h"
#include "graph/astar_planner.h"
#include "support/timers.h"
#include "support/vector.h"

namespace bot {

class Bot {
 public:
  Bot(Edict* entity, int32_t node_count) : entity(entity), planner(node_count) {}

  // The think step, due at the think deadline.
  void Update() {}
  void UpdatePeriodic() {}
  void NewRound() {}
  void ClearCombatMemory() {}

  Edict* entity;         // the bot's fake client
  AStarPlanner planner;  // sized for the graph at construction
  bool in_game = false;
  bool alive = false;
  int32_t team = 0;
  int32_t difficulty = 0;   // 0 to 4
  int32_t personality = 0;  // 0 to 2
  float think_interval = 0.0f;
  tstd::Deadline think_deadline;
  tstd::Deadline periodic_deadline;
  std::atomic<bool> kick_requested{false};
  std::atomic<int32_t> latency{0};
};

}  // namespace bot
