// The bot's reactions to the game's messages: spawning, damage and blinding.
#include <algorithm>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/practice.h"

namespace bot {

namespace {

constexpr int32_t kChatTeamAttack = 3;
constexpr int32_t kChatterTeamAttack = 35;

// The null test has to come first, since every later test reads the entity. A released slot, a
// dead player and a no-clip mover all fail.
bool IsNonNoClipAlive(const Edict* e) {
  return e != nullptr && e->free == 0 && e->v.deadflag == 0 && e->v.health > 0.0f && e->v.movetype != kMoveNoClip;
}

}  // namespace

// Announces the spawn to the roster, but only for a living bot. Deathmatch and zombie play also
// get the new round's reset here; the tasks are cleared and buying is marked done after NewRound,
// so these values stand whatever it leaves.
void Bot::HandleResetHUD() {
  if (IsNonNoClipAlive(entity)) {
    RosterEvent event;
    event.kind = 0;
    event.subject = index + 1;
    event.fromBot = 1;
    roster().SendEvent(event);
  }
  if (game().flags.has(GameFlag::Deathmatch) || game().flags.has(GameFlag::Zombie)) {
    NewRound();
    tasks.clear();
    buyingDone = true;
  }
}

void Bot::HandleDamage(Edict* attacker, int32_t healthDamage, int32_t armorDamage, int32_t bits) {
  Game& g = game();
  // Recorded before any return, so damage from the world counts too; ChatterOnTask stays silent
  // for 1.5 s after damageTime.
  damageBits = bits;
  damageTime = tstd::engine_time();
  // A released slot is no attacker at all: damage from the world.
  if (attacker != nullptr && attacker->free != 0) attacker = nullptr;
  const bool attackerIsPlayer = g.IsValidPlayer(attacker);
  ClientEntry* attackerEntry = attackerIsPlayer ? ClientTable::instance().find(attacker) : nullptr;
  // 3 stands for no known team: it matches neither side, so a monster passes the later "not my
  // team" test.
  const int32_t attackerTeam = attackerEntry != nullptr ? attackerEntry->team : 3;
  const tstd::Vec3D attackerOrigin = attacker != nullptr ? g.GetEntityOrigin(attacker) : tstd::Vec3D();

  // A non-human bot only picks a target, and only when it has no valid player as enemy: a visible
  // attacker at once, an unseen one as a last known position. It learns nothing from the hit.
  if (nonHumanRole) {
    if (attackerIsPlayer && attackerTeam != team && (attackerTeam == 0 || attackerTeam == 1) &&
        !g.IsValidPlayer(enemy)) {
      if (IsEnemyVisible(attacker)) {
        enemy = attacker;
        enemyAimPoint = attackerOrigin;
      } else {
        lastEnemy = attacker;
        lastEnemyOrigin = attackerOrigin;
        enemySeenTime.start();
      }
    }
    return;
  }

  const bool deathmatch = g.flags.has(GameFlag::Deathmatch);
  Graph& gr = graph();
  const int32_t wholeHealth = static_cast<int32_t>(health);
  // A hit that uses up the health lowers the value of the route from previousGoal to goalNode by a
  // twentieth of that health, in whole numbers: 40 health costs 2, 15 costs nothing.
  if (!deathmatch && gr.node_count() > 0 && !gr.changed && gr.in_range(goalNode) && gr.in_range(previousGoal) &&
      wholeHealth - healthDamage <= 0) {
    // The store keeps the signed value in 16 raw bits.
    int32_t v = static_cast<int16_t>(practice().GetValue(team, goalNode, previousGoal)) - wholeHealth / 20;
    practice().SetValue(team, goalNode, previousGoal, std::clamp(v, -2040, 2040));
  }

  const bool monster = !attackerIsPlayer && attacker != nullptr && g.IsMonster(attacker);
  // World damage, and monsters while attack_monsters is off, leave nobody to fight. The bot only
  // replans when it cannot directly reach the node nearest its destination.
  if (!attackerIsPlayer && !(monster && cv("attack_monsters").value() > 0.0f)) {
    int32_t near = gr.FindNearestNode(destination, 9999999.0f, -1);
    if (near >= 0 && !CanReachNodeDirectly(near)) {
      ClearPath();
      FindNodeAtPredictedPosition();
    }
    return;
  }

  // With tkpunish on, a human teammate who hits the bot becomes its enemy; the return keeps this
  // hit out of the damage learning below.
  if (!monster && cv("tkpunish").value() > 0.0f && attackerTeam == team && !g.IsFakeClient(attacker)) {
    reactionTime = 0.0f;
    enemySeenTime.start();
    enemy = lastEnemy = attacker;
    lastEnemyOrigin = enemyAimPoint = attackerOrigin;
    SayFromGroup(kChatTeamAttack, false);
    PlayChatter(kChatterTeamAttack);
    return;
  }

  // As written this only ever saturates at 90.
  radioObeyPercent = std::max(radioObeyPercent + 1, 90);
  if (health > 60.0f) aggression = std::min(aggression + 0.1f, 1.0f);
  else fear = std::min(fear + 0.03f, 1.0f);
  CompleteTask(kTaskCamp);

  // A bot already fighting a player keeps that fight; otherwise the attacker's position is
  // remembered and shared with the team.
  if (!g.IsValidPlayer(enemy) && attackerTeam != team) {
    lastEnemy = attacker;
    lastEnemyOrigin = attackerOrigin;
    roster().RecordTeamSighting(team, attacker, attackerOrigin, 1);
    enemySeenTime.start();
  }
  if (deathmatch) return;

  const int32_t total = healthDamage + armorDamage;
  // Only hits by enemy players totalling at least 20 in health and armor teach anything.
  if (!attackerIsPlayer || g.GetPlayerTeam(attacker) == team || total < 20) return;
  practiceBonus -= static_cast<float>(total);
  const bool fake = g.IsFakeClient(attacker);
  if (fake) {
    if (Bot* other = roster().FindBot(attacker)) other->practiceBonus += static_cast<float>(total);
  }
  const int32_t n = gr.FindNearestNode(attackerOrigin, 9999999.0f, -1);
  int32_t c = gr.in_range(currentNode) ? currentNode : FindNearestReachableNode();
  // The team indexes highestDamage below, so only 0 and 1 may pass.
  if (n < 0 || c < 0 || (team != 0 && team != 1)) return;
  // A human's hit weighs more than a bot's: a total of 70 adds 10 against 7.
  int32_t d = practice().GetDamage(team, c, n) + (fake ? total / 10 : total / 7);
  d = std::clamp(d, 0, 2040);
  uint16_t& highest = practice().highestDamage[team];
  if (std::max<int32_t>(highest, 1) < d) highest = static_cast<uint16_t>(d);
  practice().SetDamage(team, c, n, static_cast<int16_t>(d));
}

void Bot::HandleScreenFade(int32_t alpha) {
  viewDistance = 10.0f + 10.0f * random.get_float(0.0f, 1.0f);
  if (tstd::engine_time() - GameState::instance().round_start > 5.0f) viewDistance = maxViewDistance;
  // Only alpha above 180 blinds: 255 gives 75 * 0.0625, about 4.7 s.
  blindTimer.set(static_cast<float>(alpha - 180) * 0.0625f);
  if (blindTimer.passed()) return;
  enemy = nullptr;
  if (difficulty <= 2) {
    blindForwardSpeed = blindSideSpeed = 0.0f;
    blindMoveSet = true;
    return;
  }
  const float maxspeed = entity != nullptr ? entity->v.maxspeed : 0.0f;
  blindEscapeNode = FindCoverNode(900.0f);
  blindForwardSpeed = -maxspeed;
  blindSideSpeed = random.get_int(0, 99) < 50 ? maxspeed : -maxspeed;
  // Below 85 health the backward speed set above stands. A healthier careful bot only sidesteps,
  // and the others run forward.
  if (health < 85.0f) return;
  if (personality == kPersonalityCareful) {
    blindForwardSpeed = 0.0f;
    blindMoveSet = true;
  } else {
    blindForwardSpeed = maxspeed;
  }
}

}  // namespace bot
