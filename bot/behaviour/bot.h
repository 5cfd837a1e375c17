// Bot: one computer-controlled player bound to one fake client (least form: fields and empty steps).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/edict.h"
#include "graph/astar_planner.h"
#include "support/inline_list.h"
#include "support/timers.h"
#include "support/vector.h"

namespace bot {

// Tasks the message handlers name.
enum class BotTask : int32_t { Normal = 0, MoveTo = 3, Camp = 4, DefuseBomb = 8, EscapeFromBomb = 12 };

class Bot {
 public:
  Bot(Edict* entity, int32_t node_count) : entity(entity), planner(node_count) {}

  // The think step, due at the think deadline.
  void Update() {}
  void UpdatePeriodic() {}
  void NewRound() {}
  void ClearCombatMemory() {}
  void RunPlayerMove() {}

  // Reactions the message dispatcher triggers.
  void HandleDamage(Edict*, int32_t, int32_t, int32_t) {}
  void HandleScreenFade(int32_t) {}
  void HandleResetHUD() {}
  void CheckRebuy() {}
  void ClearPath() {}
  void CompleteTask(BotTask) {}
  void StartTask(BotTask task, float, int32_t, float, bool) { current_task = task; }
  void PushChatterMessage(int32_t) {}
  // Reactions the engine binding's hooks trigger.
  void HandleTouch(Edict*) {}
  void CheckZombieTeam() {}
  void KickBot() {}
  // Forgets an entity the engine releases.
  void ForgetEntity(const Edict* released) {
    if (enemy == released) enemy = nullptr;
    if (last_enemy == released) last_enemy = nullptr;
  }
  Edict* enemy = nullptr;
  Edict* last_enemy = nullptr;

  Edict* entity;         // the bot's fake client
  AStarPlanner planner;  // sized for the graph at construction
  tstd::InlineNode<Bot> node{this};
  bool in_game = false;
  bool alive = false;
  int32_t team = 0;
  int32_t difficulty = 0;   // 0 to 4
  int32_t personality = 0;  // 0 to 2
  float think_interval = 0.0f;
  tstd::Deadline think_deadline;
  tstd::Deadline move_deadline;
  tstd::Deadline periodic_deadline;
  std::atomic<bool> kick_requested{false};
  std::atomic<int32_t> latency{0};

  // What the game tells the bot through its messages.
  int32_t menu_state = 0;  // 2 team selection, 3 class selection
  int32_t current_weapon = 0;
  int32_t weapon_type = 0;
  int32_t clips[32] = {};
  int32_t ammo[32] = {};
  float last_shot_time = 0.0f;
  int32_t money = 0;
  bool in_buy_zone = false;
  bool in_escape_zone = false;
  bool in_rescue_zone = false;
  bool in_vip_zone = false;
  bool in_bomb_zone = false;
  bool has_defuse_kit = false;
  bool has_night_vision = false;
  bool night_vision_on = false;
  int32_t flashlight_battery = 0;
  float kill_ratio = 0.0f;
  int32_t deaths = 0;
  bool is_vip = false;
  int32_t burst_mode = 0;  // 1 burst on, 2 off
  bool progress_bar = false;
  bool runs_to_defuser = false;
  tstd::Vec3D goal_position;
  BotTask current_task = BotTask::Normal;
};

}  // namespace bot
