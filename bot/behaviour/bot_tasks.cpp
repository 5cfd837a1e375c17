// The task stack: starting, pruning, completing and resetting tasks, and the reaction choice of every slow think.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/task_table.h"
#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

namespace {

// Turns a member function into a plain function taking the bot, so that a table row can hold it.
// The member is a template argument, giving each task its own function.
template <void (Bot::*M)()>
void Call(Bot& b) {
  (b.*M)();
}

}  // namespace

// Indexed by task kind, so the rows must stay in the order of the kinds. The flag is the resume
// value SelectTask passes on; other callers of StartTask give their own.
TaskRow g_taskTable[kTaskKindCount] = {
    {&Call<&Bot::TaskNormal>, true, "Normal"},
    {&Call<&Bot::TaskPause>, false, "Pause"},
    {&Call<&Bot::TaskMoveTo>, true, "MoveTo"},
    {&Call<&Bot::TaskFollowUser>, true, "FollowUser"},
    {&Call<&Bot::TaskPickupItem>, true, "PickupItem"},
    {&Call<&Bot::TaskCamp>, true, "Camp"},
    {&Call<&Bot::TaskPlantBomb>, false, "PlantBomb"},
    {&Call<&Bot::TaskDefuseBomb>, false, "DefuseBomb"},
    {&Call<&Bot::TaskAttack>, false, "Attack"},
    {&Call<&Bot::TaskHunt>, false, "Hunt"},
    {&Call<&Bot::TaskSeekCover>, true, "SeekCover"},
    {&Call<&Bot::TaskThrowExplosive>, false, "ThrowExplosive"},
    {&Call<&Bot::TaskThrowFlashbang>, false, "ThrowFlashbang"},
    {&Call<&Bot::TaskThrowSmoke>, false, "ThrowSmoke"},
    {&Call<&Bot::TaskDoubleJump>, false, "DoubleJump"},
    {&Call<&Bot::TaskEscapeFromBomb>, false, "EscapeFromBomb"},
    {&Call<&Bot::TaskShootBreakable>, false, "ShootBreakable"},
    {&Call<&Bot::TaskHide>, false, "Hide"},
    {&Call<&Bot::TaskBlind>, false, "Blind"},
    {&Call<&Bot::TaskSpraypaint>, false, "Spraypaint"},
};

namespace {

// The tolerance grows with the values, as large floats are coarser: 0.001 up to 1000, but 0.005 at
// 5000.
bool Equal(float a, float b) {
  float larger = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::fmax(0.001f, 1e-6f * larger);
}

// Used to tell an unset position; a real one within 0.01 of the map's origin on all axes would
// also count as unset.
bool IsZero(const tstd::Vec3D& v) { return std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f && std::fabs(v.z) < 0.01f; }

const WeaponInfo* FindWeapon(int32_t id) {
  for (const WeaponInfo& w : config().weapons)
    if (w.id == id) return &w;
  // Null for an id not in the configuration; callers must check.
  return nullptr;
}

}  // namespace

const TaskRow& Bot::TaskTableRow(int32_t kind) {
  return g_taskTable[kind >= 0 && kind < kTaskKindCount ? kind : kTaskNormal];
}

// The stack is never empty after this call. The reference points into the stack, so don't keep it
// across a call that adds or removes tasks.
Task& Bot::GetCurrentTask() {
  if (tasks.empty()) {
    tasks.push_back(Task{g_taskTable[kTaskNormal].handler, kTaskNormal, 35.0f, -1, 0.0f, true});
    ResetNavigationTimeout();
  }
  return tasks.last();
}

bool Bot::PruneTasks() {
  size_t n = tasks.length();
  if (n < 2) return false;
  size_t best = 0;
  // Strictly greater, so on a tie the lower task counts as the strongest, and a new top that can't
  // be resumed is dropped.
  for (size_t i = 1; i < n; ++i)
    if (tasks[i].desire > tasks[best].desire) best = i;
  // With the strongest on top nothing is removed, not even weaker tasks that can't be resumed.
  if (best == n - 1) return false;
  // Keep the strongest and every resumable task, in order.
  size_t kept = 0;
  // With Normal 35, MoveTo 50 and a non-resumable Spraypaint 38 on top, Spraypaint goes and MoveTo
  // runs. A resumable task on top stays there even if weaker. Moving entries down in place is
  // sound because kept never passes i.
  for (size_t i = 0; i < n; ++i) {
    if (i != best && !tasks[i].resume) continue;
    if (kept != i) tasks[kept] = tasks[i];
    ++kept;
  }
  while (tasks.length() > kept) tasks.discard_last();
  return true;
}

// Keeps at most one task of a kind: an existing one is changed where it stands and not moved to
// the top.
void Bot::StartTask(int32_t kind, float desire, int32_t data, float time, bool resume, bool keepData) {
  if (kind < 0 || kind >= kTaskKindCount) return;
  Task* found = nullptr;
  for (size_t i = 0; i < tasks.length() && found == nullptr; ++i)
    if (tasks[i].kind == kind) found = &tasks[i];
  if (found != nullptr) {
    if (!Equal(found->desire, desire)) {
      found->desire = desire;
    } else if (found->data == data && Equal(found->time, time) && found->resume == resume) {
      // Repeating the same request has no effect, so callers can ask again without losing the
      // path.
      return;
    }
    // SelectTask passes keepData because its -1 and 0 are placeholders that would wipe the running
    // task's goal and end time.
    if (!keepData) {
      found->data = data;
      found->time = time;
    }
    found->resume = resume;
    if (PruneTasks()) ClearPath();
  } else {
    tasks.push_back(Task{g_taskTable[kind].handler, kind, desire, data, time, resume});
    if (PruneTasks()) ClearPath();
    ResetNavigationTimeout();
  }
  // Read after pruning: the task just asked for may be gone or lie below another, so the calls and
  // the goal follow whatever is on top now.
  const Task& top = tasks.last();
  if (isLeader && top.kind == kTaskSeekCover) CallSeekingCover();
  else if (top.kind == kTaskCamp) SelectBestWeapon();
  if (cv("radio_mode").int_value() > 1) ChatterOnTask(top.kind);
  int32_t debug_goal = cv("debug_goal").int_value();
  goalNode = debug_goal != -1 ? debug_goal : tasks.last().data;
}

void Bot::CompleteTask(int32_t kind) {
  if (tasks.empty() || kind == kTaskNormal) return;
  if (tasks.last().kind == kind) {
    ClearPath();
    ResetNavigationTimeout();
    tasks.discard_last();
    return;
  }
  // A task below the top is taken out without clearing the path, which belongs to the top task.
  for (size_t i = 0; i < tasks.length(); ++i) {
    if (tasks[i].kind != kind) continue;
    tasks.erase(i);
    break;
  }
  if (PruneTasks()) ClearPath();
  ResetNavigationTimeout();
}

void Bot::ResetTasks() {
  ResetNavigationTimeout();
  if (tasks.empty()) return;
  // The top goes even if it can be resumed, then those below that can't: Normal, Camp, Attack,
  // Pause comes down to Normal, Camp.
  tasks.discard_last();
  while (!tasks.empty() && !tasks.last().resume) tasks.discard_last();
  ClearPath();
}

// Gives each possible reaction a desire and starts the strongest if it beats the current task's.
// The fear and aggression changes are made on local copies, so they don't build up from call to
// call.
void Bot::SelectTask() {
  Game& g = game();
  Task& current = GetCurrentTask();
  const int32_t top = current.kind;
  const float top_desire = current.desire;
  const tstd::Vec3D here = origin();
  float f = fear, a = aggression;

  if (!IsZero(lastEnemyOrigin) && CountTeammatesNear(here, 500.0f) - CountEnemiesNear(lastEnemyOrigin, 500.0f) >= 1)
    f *= 0.5f;
  if (currentWeaponType == kWeaponSniper) {
    f *= 1.5f;
    a *= 0.5f;
  }

  float p = 0.0f;
  if (g.IsValidEntity(pickupItem) && top != kTaskEscapeFromBomb) {
    senseFlags |= kSensePickup;
    // Falls with distance: 300 at 1000 units, and 50 from 2250 on. Type 5 stays at 51, just above
    // MoveTo's usual 50.
    p = pickupType == 5 ? 51.0f : std::fmax(50.0f, 500.0f - 0.2f * here.distance(g.GetEntityOrigin(pickupItem)));
  } else {
    senseFlags &= ~kSensePickup;
  }
  float k = (senseFlags & kSenseSee) != 0 && CanEngageEnemy() ? 90.0f : 0.0f;
  float blind = 100.0f, cover = 0.0f, hunt = 0.0f;

  if (g.IsValidPlayer(lastEnemy) && !IsZero(lastEnemyOrigin) && !hasBomb) {
    float damage = f * (entityVars->max_health - health);
    if (nonHumanRole || (aliveTeammates >= 1 && aliveEnemies > aliveTeammates / 2)) {
      // Runs from 1 for an enemy noticed just now to 0 after ten seconds. Later it turns negative,
      // and the threshold of 40 below removes the result.
      float r = (10.0f - std::fmin(enemySeenTime.elapsed(), enemyHeardTime.elapsed())) * 0.1f;
      if (nonHumanRole) r = 0.0f;
      const WeaponInfo* held = FindWeapon(currentWeapon);
      bool low_sniper_clip = currentWeaponType == kWeaponSniper && !sniperStandTimer.passed() && held != nullptr &&
                             static_cast<float>(clipAmmo[currentWeapon & 31]) < 0.18f * static_cast<float>(held->clip);
      // The order decides: a planted bomb or a knife in hand cuts cover to a third even while
      // reloading. With fear 0.5 and 60 health lost, damage is 30; a fresh contact gives 90 when
      // reloading but 15 in the plain case, which is then dropped.
      if (GameState::instance().bomb_planted || !unstuckMoveTimer.passed() || currentWeaponType == kWeaponMelee)
        r /= 3.0f;
      else if (isVip || isReloading || low_sniper_clip || enemyNonHuman) r *= 3.0f;
      else if (g.flags.has(GameFlag::Deathmatch)) r = 0.0f;
      else r *= 0.5f;
      cover = r * damage;
    }
    bool consider_hunt = top != kTaskEscapeFromBomb && !g.IsValidEntity(enemy) && !isVip &&
                         (nonHumanRole || tstd::engine_time() > GameState::instance().round_middle) && !hasHostages &&
                         !isThrowingGrenade &&
                         graph().FindNearestNode(lastEnemyOrigin, 9999999.0f, -1) != currentNode &&
                         (nonHumanRole || personality != kPersonalityCareful) && cv("ignore_enemies").value() <= 0.0f;
    if (consider_hunt) {
      // Aggression shrinks the distance: at 2048 units and 0.5 this gives 75, and damage of 10
      // leaves 65, enough for the threshold of 60. The cap of 89 keeps hunting below attacking.
      hunt = (4096.0f - lastEnemyOrigin.distance(here) * (1.0f - a)) * 100.0f / 4096.0f;
      if (!nonHumanRole) hunt -= damage;
      hunt = hunt < 0.0f ? 0.0f : hunt > 89.0f ? 89.0f : hunt;
    }
  }
  if (nonHumanRole && hunt > 16.0f) {
    hunt = 90.0f;
    cover = 0.0f;
  }
  if (!seekCoverTimer.passed()) cover = 0.0f;
  if (blindTimer.passed()) blind = 0.0f;
  if (cover < 40.0f) cover = 0.0f;
  if (hunt < 60.0f) hunt = 0.0f;

  // An enemy to attack shuts out the pickup altogether, even one with a desire of 300.
  int32_t winner = k > 0.0f ? kTaskAttack : kTaskPickupItem;
  float desire = k > 0.0f ? k : p;
  // Hunt wins ties. With everything at zero it wins with 0, which can't displace a Normal at 35.
  if (!(desire > hunt)) {
    winner = kTaskHunt;
    desire = hunt;
  }
  if (cover > desire) {
    winner = kTaskSeekCover;
    desire = cover;
  }
  if (blind > 0.0f) {
    winner = kTaskBlind;
    desire = blind;
  }
  // Strictly less, so an equal desire leaves the running task alone.
  if (top_desire < desire) StartTask(winner, desire, -1, 0.0f, g_taskTable[winner].resume, true);
}

}  // namespace bot
