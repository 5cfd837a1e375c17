// Combat movement: approach, fight style and strafing during the Attack task, whether to engage, the cover call.
#include <cmath>

#include "behaviour/bot.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"

namespace bot {

namespace {

constexpr uint32_t kPrimaryMask = 0x59FCF1A8;
constexpr uint32_t kSniperMask = (1u << 3) | (1u << 13) | (1u << 18) | (1u << 24);
constexpr int32_t kChatterTakingFire = 6, kChatterFallback = 12, kChatterStormTheFront = 15, kChatterScaredEmotion = 53;

// The base chance in percent at 300 units or less and at 1000 units or more; ShouldCharge blends
// between them.
struct ChargeRow {
  float near, far;
};
// Rows by enemy state: slow and standing, slow and ducking, moving and standing, moving and
// ducking. ShouldCharge computes the row number, so the order must stay.
constexpr ChargeRow kCharge[4] = {{100.0f, 10.0f}, {80.0f, 5.0f}, {100.0f, 75.0f}, {90.0f, 60.0f}};

tstd::Vec3D ToVec(const float* v) { return tstd::Vec3D(v[0], v[1], v[2]); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

bool Bot::ShouldCharge(float distance) {
  if (entityVars->movetype == kMoveFly) return false;
  if (!game().IsValidEntity(enemy)) return false;
  const tstd::Vec3D v = ToVec(enemy->v.velocity);
  const float speed2 = v.length_sq();
  // Faster than 200 units per second: the bot charges without a draw.
  if (speed2 > 40000.0f) return true;
  const int32_t row = (speed2 > 900.0f ? 2 : 0) + ((enemy->v.flags & kFlagDucking) != 0 ? 1 : 0);
  const ChargeRow& r = kCharge[row];
  // At 650 units the blend is 350 / 700 = 0.5, so a slow, standing enemy gives 100 - 45 = 55.
  const float base = r.near + (r.far - r.near) * Clamp((distance - 300.0f) / 700.0f, 0.0f, 1.0f);
  float b = ((visibleParts & 4) != 0 ? 40.0f : 0.0f) + ((visibleParts & 2) != 0 ? 10.0f : 0.0f);
  if ((visibleParts & 8) != 0) b += 10.0f + 15.0f * random.get_float(0.0f, 1.0f);
  // With difficulty 2, visible parts worth 50 and a base of 55, x is 25 + 0.5 + 27.5 = 53.
  // Aggression 0.8 against fear 0.3 then gives 0.5 * 103 = 51.5, so the bot charges in about half
  // of the draws. Equal aggression and fear leave only the floor of 0.1.
  const float x = static_cast<float>(difficulty * 25) * 0.5f + 0.5f + b / 100.0f * base;
  const float f = std::fabs(aggression - fear) * (fear < aggression ? x + 50.0f : x);
  return (f > 0.1f ? f : 0.1f) > 100.0f * random.get_float(0.0f, 1.0f);
}

bool Bot::CanEngageEnemy() {
  Game& g = game();
  const int32_t task = GetCurrentTask().kind;
  if (!g.IsValidEntity(enemy) || (senseFlags & kSenseSuspect) != 0 || task == kTaskSeekCover || task == kTaskCamp)
    return false;
  const tstd::Vec3D there = ToVec(enemy->v.origin);
  const tstd::Vec3D here = origin();
  const float c = (there - here).length_sq();
  // Beyond 256 units the bot needs a ranged weapon and the enemy in its view cone; closer than
  // that neither is asked.
  if (c >= 256.0f * 256.0f && (currentWeaponType == kWeaponMelee || !IsInViewCone(there))) return false;
  if (nonHumanRole) {
    canEngage = there.distance2d(here) < 128.0f;
    if (canEngage) nodeTime.start();
    return canEngage;
  }
  // The verdict stands for 0.75 seconds. Without the timer the random draw in ShouldCharge and the
  // path lookup would run on each call.
  if (engageTimer.passed()) {
    const float straight = std::sqrt(c);
    canEngage = ShouldCharge(straight);
    if (!canEngage) {
      Graph& gr = graph();
      // The current node is used when valid, which spares the search for a reachable one.
      int32_t from = gr.in_range(currentNode) ? currentNode : FindNearestReachableNode();
      int32_t to = gr.FindNearestNode(there, 9999999.0f, -1);
      float path =
          gr.in_range(from) && gr.in_range(to) ? PathPlanner::instance().GetPathDistance(from, to) : 9999999.0f;
      canEngage = path - straight <= 112.0f && entityVars->movetype != kMoveFly;
    }
    engageTimer.set(0.75f);
  }
  if (!canEngage) return false;
  nodeTime.start();
  return true;
}

void Bot::AttackMovement() {
  Game& g = game();
  if (!g.IsValidEntity(enemy)) return;
  EntityVars& v = *entityVars;
  const float now = tstd::engine_time();
  const bool melee = currentWeaponType == kWeaponMelee;
  const tstd::Vec3D there = ToVec(enemy->v.origin);
  const tstd::Vec3D here = origin();
  if (melee || nonHumanRole) destination = there;
  const float c = (there - here).length_sq();
  const bool inView = IsInViewCone(there);
  const float maxspeed = v.maxspeed;
  const bool sees = (senseFlags & kSenseSee) != 0;

  // Sets how boldly the bot moves: below 30 it looks for cover, from 30 to 49 it holds its ground,
  // from 50 it advances. The fixed values 29, 49 and 100 pick one of these bands, and health 80
  // with aggression 0.5 gives 40.
  int32_t a;
  if (melee || nonHumanRole) a = 100;
  else if ((senseFlags & kSenseSuspect) != 0 && !sees) a = 49;
  else if (isReloading || isVip || enemyNonHuman) a = 29;
  else {
    a = static_cast<int32_t>(std::floor(health * aggression));
    // Keeps snipers out of the advancing band, however healthy they are.
    if (currentWeaponType == kWeaponSniper && a > 49) a = 49;
  }

  if (!g.flags.has(GameFlag::Deathmatch) && !ShouldUseKnife()) {
    if (sees && a < 30 && !GameState::instance().bomb_planted && seekCoverTimer.passed() &&
        (inView || isVip || isReloading || enemyNonHuman)) {
      StartTask(kTaskSeekCover, 91.0f, -1, 0.0f, true);
      if (!IsBlockedBack(40.0f)) forwardSpeed = -maxspeed;
    } else {
      forwardSpeed = a >= 50 ? maxspeed : 0.0f;
    }
  }

  // The style is kept for 1 to 3 seconds so the bot does not waver on each think. Style 1 strafes;
  // style 2 stands or ducks, or closes in when the bot is near with a knife.
  if (fightStyleTimer.passed()) {
    const int32_t type = currentWeaponType;
    const bool enemySniper = (static_cast<uint32_t>(enemy->v.weapons) & kSniperMask) != 0;
    if (type == kWeaponZoomRifle || type == kWeaponRifle || type == kWeaponSmg || type == kWeaponHeavy) {
      int32_t r = random.get_int(1, 100);
      if (c < 768.0f * 768.0f) fightStyle = 1;
      else if (c < 1024.0f * 1024.0f)
        fightStyle = enemySniper && inView ? 1 : (r >= (type == kWeaponSmg ? 50 : 30) ? 2 : 1);
      else fightStyle = enemySniper && inView ? 1 : (r < (type == kWeaponSmg ? 80 : 90) ? 2 : 1);
    } else {
      fightStyle = melee ? 1 : 2;
    }
    const bool bothParts = (visibleParts & 6) == 6;
    // The later test wins: a friend in the line of fire or a score below 30 brings strafing back
    // even for a ducking bot.
    if ((v.flags & kFlagDucking) != 0 || (currentNodeFlags & NarrowPlace) != 0 || (!bothParts && !friendInLineOfFire))
      fightStyle = 2;
    const float l = g.flags.has(GameFlag::Deathmatch) ? 1632.0f : 544.0f;
    if (a < 30 || friendInLineOfFire || ((type == kWeaponPistol || type == kWeaponShotgun) && c < l * l && inView))
      fightStyle = 1;
    fightStyleTimer.set(1.0f + 2.0f * random.get_float(0.0f, 1.0f));
  }

  if (c < 96.0f * 96.0f && !melee) forwardSpeed = -maxspeed;
  if (((melee && inView) || nonHumanRole) && c < 100.0f * 100.0f) fightStyle = 1;

  if (fightStyle == 1) {
    // Notes time and place together with the new timer, because the test for being stuck below
    // compares against both.
    auto restart = [&] {
      strafeTimer.set(0.3f + 0.5f * tstd::RandomInstance().get_float(0.0f, 1.0f));
      strafeStartTime.start();
      strafeStartOrigin = here;
    };
    if (strafeTimer.passed()) {
      tstd::Vec3D away = (here - there);
      away.z = 0.0f;
      tstd::Vec3D enemyView(0.0f, enemy->v.v_angle[1], 0.0f);
      tstd::Vec3D right;
      enemyView.make_vectors(nullptr, &right, nullptr);
      right.z = 0.0f;
      // The sign tells on which side of the enemy's aim the bot stands. Negative means the enemy's
      // left, and direction 2, the bot's own right when they face each other, carries it farther
      // out of the aim. Three times in ten the choice is flipped to stay unpredictable.
      strafeDirection = away.normalize2d().dot(right.normalize2d()) < 0.0f ? 2 : 1;
      if (random.get_int(0, 99) < 30) strafeDirection = strafeDirection == 1 ? 2 : 1;
      restart();
    }
    // Looks sideways a quarter of the distance to the enemy, at most 134 units: at 400 units it
    // probes 100.
    const float probe = std::min(std::sqrt(c) * 0.25f, 134.0f);
    const bool left = IsBlockedLeft(probe), rightBlocked = IsBlockedRight(probe);
    if (strafeDirection == 1) {
      if (!left) sideSpeed = -maxspeed;
      else if (!rightBlocked) {
        strafeDirection = 2;
        restart();
        sideSpeed = maxspeed;
      } else {
        sideSpeed = 0.0f;
        restart();
      }
    } else {
      if (!rightBlocked) sideSpeed = maxspeed;
      else if (!left) {
        strafeDirection = 1;
        restart();
        sideSpeed = -maxspeed;
      } else {
        sideSpeed = 0.0f;
        restart();
      }
    }
    const float speed2d = ToVec(v.velocity).length2d();
    // After a quarter second with less than 2 units gained the bot is held by something the probes
    // missed, so it turns round.
    if (strafeStartTime.stamp >= 0.0f && strafeStartTime.elapsed() > 0.25f && sideSpeed != 0.0f &&
        here.distance2d(strafeStartOrigin) < 2.0f && speed2d > 0.0f) {
      strafeDirection = strafeDirection == 1 ? 2 : 1;
      sideSpeed = -sideSpeed;
      restart();
    }
    // Runs after the branches above, so its 3 seconds replace the shorter time restart has just
    // set. Direction 0 is handled as right on the next think.
    if (left && rightBlocked && !melee) {
      forwardSpeed = sideSpeed = 0.0f;
      strafeTimer.set(3.0f);
      strafeDirection = 0;
    }
    // From 30 up the bot only sidesteps; below that, the retreat speed set earlier is kept.
    if (!melee && a > 29) forwardSpeed = 0.0f;
    if (difficulty > 1 && c < 272.0f * 272.0f && (isReloading || health < 35.0f) && now - lastJumpTime > 5.0f &&
        (v.flags & kFlagOnGround) != 0 && speed2d > 150.0f && currentWeaponType != kWeaponSniper && inView)
      SetInputFlags(kButtonJump, 0.0f);
  } else if (fightStyle == 2) {
    if ((melee || nonHumanRole) && c < 128.0f * 128.0f) {
      forwardSpeed = maxspeed;
      sideSpeed = 0.0f;
    } else {
      // A bot already ducking stays down without asking the visibility table again.
      bool duck =
          (v.flags & kFlagDucking) != 0 || (buttons.value() & kButtonDuck) != 0 || (lastButtons & kButtonDuck) != 0;
      if (!duck && c > 544.0f * 544.0f && (OwnedWeapons() & kPrimaryMask) != 0 && (visibleParts & 6) == 6 &&
          GetCurrentTask().kind != kTaskSeekCover && GetCurrentTask().kind != kTaskHunt && difficulty >= 2) {
        Graph& gr = graph();
        int32_t theirs = gr.FindNearestNode(there, 9999999.0f, -1);
        duck = gr.in_range(currentNode) && gr.in_range(theirs) &&
               Vistable::instance().CanSeeMutual(currentNode, theirs, 2);
      }
      // Held for three think intervals, so the crouch does not break between two thinks.
      if (duck) SetInputFlags(kButtonDuck, 3.0f * thinkInterval);
      forwardSpeed = sideSpeed = 0.0f;
    }
  }

  // Placed after both styles so that backing away overrides whatever forward speed they chose.
  if (isReloading) {
    forwardSpeed = -maxspeed;
    if (inView) ReleaseButton(kButtonDuck);
  }

  if (v.waterlevel < 2 && v.movetype != kMoveFly && (forwardSpeed != 0.0f || sideSpeed != 0.0f)) {
    tstd::Vec3D forward, right;
    viewAngles.make_vectors(&forward, &right, nullptr);
    const tstd::Vec3D drift = ToVec(v.velocity) * thinkInterval;
    // Estimates where the bot will be: 0.2 seconds at the wanted speeds, so 50 units at 250, plus
    // one think interval of its present motion.
    const tstd::Vec3D p = here + forward * (forwardSpeed * 0.2f) + right * (sideSpeed * 0.2f) + drift;
    if (IsDeadlyDrop(p)) {
      // Tries the same step with the side reversed. If that is deadly too, the forward part is
      // reversed as well.
      const tstd::Vec3D q = here + forward * (forwardSpeed * 0.2f) - right * (sideSpeed * 0.2f) + drift;
      if (IsDeadlyDrop(q)) forwardSpeed = -forwardSpeed;
      sideSpeed = -sideSpeed;
      ReleaseButton(kButtonJump);
    }
  }
  ResetNavigationTimeout();
}

void Bot::CallSeekingCover() {
  Game& g = game();
  const int32_t mode = static_cast<int32_t>(cv("radio_mode").value());
  // A call is refused while more than 2 seconds remain, so with a timer of 15 to 30 seconds calls
  // come at least 13 to 28 seconds apart.
  if (coverCallTimer.remaining() > 2.0f || g.flags.has(GameFlag::FreeForAll) || mode == 0) return;
  ClientTable& clients = ClientTable::instance();
  bool living = false, seen = false;
  for (int i = 1; i < ClientTable::kSlots && !seen; ++i) {
    const ClientEntry& e = clients.entry(i);
    if (!e.IsLivingTeammate(team, entity)) continue;
    living = true;
    // The first teammate in sight ends the search. Only mode 2 speaks to him; in mode 1 a visible
    // teammate means no call.
    if (IsVisible(e.origin)) {
      seen = true;
      if (mode == 2) PushChatterMessage(personality == kPersonalityRusher ? kChatterStormTheFront : kChatterFallback);
    }
  }
  if (living && !seen) PushChatterMessage(mode == 1 ? kChatterTakingFire : kChatterScaredEmotion);
  // Set even when nobody was called, so the teammate scan is not repeated at once.
  coverCallTimer.set(15.0f + 15.0f * random.get_float(0.0f, 1.0f));
}

}  // namespace bot
