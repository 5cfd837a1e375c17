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
enum BotTask : int32_t {
  kTaskNormal = 0,
  kTaskMoveTo = 3,
  kTaskCamp = 4,
  kTaskDefuseBomb = 8,
  kTaskEscapeFromBomb = 12
};
enum class MenuState : int32_t { Idle = 1, TeamMenu = 2, ClassMenu = 3 };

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
  void CompleteTask(int32_t) {}
  void StartTask(int32_t task, float, int32_t, float, bool) { taskId = task; }
  void PushChatterMessage(int32_t) {}
  // Reactions the engine binding's hooks trigger.
  void HandleTouch(Edict*) {}
  void CheckZombieTeam() {}
  void KickBot(bool) {}
  // Forgets an entity the engine releases.
  void ForgetEntity(const Edict* released) {
    if (enemy == released) enemy = nullptr;
    if (lastEnemy == released) lastEnemy = nullptr;
  }
  Edict* enemy = nullptr;
  Edict* lastEnemy = nullptr;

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
  tstd::Deadline moveDeadline;
  tstd::Deadline periodic_deadline;
  std::atomic<bool> kick_requested{false};
  std::atomic<int32_t> latency{0};

  // What the game tells the bot through its messages.
  MenuState menuState = MenuState::Idle;
  int32_t currentWeapon = 0;
  int32_t weaponType = 0;
  int32_t clips[32] = {};
  int32_t ammo[32] = {};
  float lastShotTime = 0.0f;
  int32_t money = 0;
  bool inBuyZone = false;
  bool inEscapeZone = false;
  bool inRescueZone = false;
  bool inVipZone = false;
  bool inBombZone = false;
  bool hasDefuseKit = false;
  bool hasNightVision = false;
  bool nightVisionOn = false;
  float flashBattery = 100.0f;
  float killRatio = 0.0f;
  int32_t deaths = 0;
  bool vip = false;
  int32_t burstMode = 0;  // 1 burst on, 2 off
  bool progressBar = false;
  bool runsToDefuser = false;
  tstd::Vec3D goalPosition;
  int32_t taskId = kTaskNormal;  // current task
};

}  // namespace bot
