// Where the bot looks: the aim flags in their priority turned into one look point, with the walking look cascade.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "graph/vistable.h"

namespace bot {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
// Squared, to compare with squared lengths without a root. WatchDangerNode scales its watch time
// from the same 240 units.
constexpr float kDangerMinDistanceSq = 240.0f * 240.0f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

tstd::Vec3D ToVec(const float* v) { return tstd::Vec3D(v[0], v[1], v[2]); }

// How much a grenade throw looks above its target, by distance (the lob of a long throw).
float GrenadeRaise(const tstd::Vec3D& from, const tstd::Vec3D& target) {
  float d = from.distance(target);
  if (d < 100.0f) return 0.0f;
  float v = (target.z - from.z) * 0.25f;
  // From 800 to 1200 units the angle grows from 0 to 37 degrees. On level ground at 1000 units it
  // is 18.5 degrees: the tangent gives about 335, halved to 167 units of raise. Nearer throws get
  // only an eighth of the height difference, and none under 100 units.
  if (d >= 800.0f) {
    float clamped = d < 1200.0f ? d : 1200.0f;
    float angle = (clamped - 800.0f) * 37.0f / 400.0f;
    if (angle > 45.0f) angle = 45.0f;
    v += std::tan(angle * kDegrees) * clamped;
  }
  return v * 0.5f;
}

}  // namespace

void Bot::LookAtHeardSound(bool& looked) {
  // When a condition fails, both the look point and the flag stay as they were, so the caller's
  // own choice stands. A valid enemy always outweighs a sound.
  if (game().IsValidEntity(enemy) || difficulty < 2 || heardSoundMemory.passed() || heardSoundOrigin.empty()) return;
  lookAt = heardSoundOrigin + ToVec(entityVars->view_ofs);
  looked = true;
}

// Node and hops are references because a node that fails the visibility test is wiped for the
// caller too; the range check then rejects it on the next call.
bool Bot::IsPredictNodeUsable(int32_t& node, int32_t& hops) {
  Graph& g = graph();
  if (!g.in_range(node)) return false;
  if (predictActive) {
    // The farthest an enemy could have run since the prediction, with half as much again to spare:
    // 2 seconds allow 960 units. A last known position farther off than that makes the prediction
    // stale.
    float reach = (tstd::engine_time() - predictTime) * 320.0f * 1.5f;
    if ((lastEnemyOrigin - predictEnemyOrigin).length_sq() > reach * reach) {
      predictActive = false;
      return false;
    }
  }
  const tstd::Vec3D point = g.node(node).origin;
  TraceResult tr;
  game().TraceLine(eyes(), point + ToVec(entityVars->view_ofs), 0, entity, tr);
  // The line to the node must be clear for at least half its length; a full view is not needed.
  if (tr.fraction < 0.5f) return false;
  float d2 = (point - origin()).length_sq();
  // Accepts distances between 96 and 2048 units, given here as squares.
  if (d2 <= 9216.0f || d2 >= 4194304.0f) return false;
  const Vistable& vis = Vistable::instance();
  if (!vis.CanSee(currentNode, node, 3) || !vis.CanSee(previousNodes[0], node, 3)) {
    node = -1;
    hops = 9999999;
    return false;
  }
  // The variable is looked up once, but its value is read on every call, so a changed setting
  // takes effect at once.
  static ConVar& most_hops = cv("max_nodes_for_predict");
  return node != currentNode && static_cast<float>(hops) < most_hops.value() && CountEnemiesNear(point, 1024.0f) >= 1;
}

// Only the first matching branch runs. One that finds nothing to aim at, such as an enemy no
// longer valid, leaves the look point of the previous call; an empty point falls back to the
// destination.
void Bot::ChooseLookAt() {
  Game& g = game();
  const EntityVars& v = *entityVars;
  const tstd::Vec3D here = origin();
  const tstd::Vec3D view(v.view_ofs[0], v.view_ofs[1], v.view_ofs[2]);
  const float eye_height = here.z + view.z;

  // 1. Nowhere to stand still and watch: no remembered or predicted enemy, no danger looks.
  uint32_t flags = aimFlags;
  if ((flags & (kAimEntity | kAimEnemy | kAimGrenade)) == 0) {
    bool narrow = (currentNodeFlags & NarrowPlace) != 0 &&
                  ((currentNodeFlags & Crouch) != 0 || (buttons.value() & kButtonDuck) != 0);
    if (narrow || v.movetype == kMoveFly || v.waterlevel >= 2 || (currentNodeFlags & Ladder) != 0 ||
        (currentLinkFlags & static_cast<uint16_t>(LinkFlag::Jump)) != 0) {
      // Only the local copy loses these flags, so memory and prediction take effect again once the
      // bot leaves the place.
      flags &= ~(kAimPredict | kAimLast);
      dangerLookAllowed = false;
    }
  }

  // 2. The first flag in the priority order.
  if ((flags & kAimOverride) != 0) {
    lookAt = taskLookAt;
  } else if ((flags & kAimGrenade) != 0) {
    lookAt = throwTarget;
    lookAt.z += GrenadeRaise(here, throwTarget);
  } else if ((flags & kAimEnemy) != 0) {
    if (g.IsValidEntity(enemy)) {
      lookAt = GetEnemyAimPoint();
      // Until the reaction time is over the bot already turns to the enemy, but aimOnTarget is not
      // touched.
      if (enemyReaction.passed()) {
        const tstd::Vec3D eye = eyes();
        float dx = lookAt.x - eye.x, dy = lookAt.y - eye.y;
        float y2 = dx * dx + dy * dy;
        // Here z tells how directly the bot faces its aim point, and a how directly the enemy
        // faces the bot. Distances in these tests ignore height.
        float z = ViewDotToPoint(entity, enemyAimPoint);
        float a = ViewDotToPoint(enemy, here);
        // Within 128 units a loose aim is enough, and a melee weapon needs only 80 units. Farther
        // away, or with a sniper weapon, the aim must be closer, and closer still when the enemy
        // is not facing the bot.
        if (y2 < 16384.0f && currentWeaponType != kWeaponSniper) {
          aimOnTarget = currentWeaponType == kWeaponMelee ? y2 < 6400.0f : z > 0.8f;
        } else {
          aimOnTarget = z >= 0.9f && (currentWeaponType == kWeaponMelee || a >= 0.9f || z > 0.99f);
          // Only a sniper weapon gets here this near, as the others took the branch above: within
          // 90 units it counts as on target whatever the angle.
          if (y2 < 8100.0f) aimOnTarget = true;
        }
      }
    }
  } else if ((flags & kAimFlash) != 0 && blindTimer.passed() && apiLookAt.empty()) {
    lookAt = flashLookAt;
  } else if ((flags & kAimEntity) != 0) {
    lookAt = entityLookAt;
    if (pickupType == 4) lookAt.z += 48.0f;
    else if (pickupType == 1) lookAt.z += 72.0f;
  } else if ((flags & kAimLast) != 0) {
    lookAt = lastEnemyOrigin;
    // With a reaction time of 0.3 and a base aggression of 0.7, an enemy seen less than 2.4
    // seconds ago counts as recent.
    bool recent = !wallShotTimer.passed() || enemySeenTime.elapsed() < 2.0f - reactionTime + baseAggression;
    // Allows fire through cover at the last known position. The obstacle test stands last, so it
    // runs only when all the others hold.
    if (recent && currentWeaponType != kWeaponSniper && (aimFlags & kAimLast) != 0 && !lastEnemyOrigin.empty() &&
        g.IsValidEntity(lastEnemy) && ViewDotToPoint(entity, lastEnemyOrigin) >= 0.9f &&
        IsPenetrableObstacleCached(lastEnemyOrigin))
      aimOnTarget = true;
  } else if ((flags & kAimPredict) != 0) {
    LookAtPrediction(eye_height);
  } else if ((flags & kAimCamp) != 0) {
    bool looked = false;
    LookAtHeardSound(looked);
    if (!looked) lookAt = taskLookAt;
  } else if ((flags & kAimNav) != 0) {
    LookAlongPath();
  }

  // 3.
  if (lookAt.empty()) lookAt = destination;
}

void Bot::LookAtPrediction(float eye_height) {
  Game& g = game();
  bool recheck = !(predictRecheck.passed() && predictEnemy == lastEnemy && g.IsAlive(lastEnemy));
  bool usable = IsPredictNodeUsable(predictNode, predictHops);
  if (usable && recheck) {
    predictLookAt = graph().node(predictNode).origin;
    predictRecheck.set(0.75f);
    predictEnemy = lastEnemy;
  }
  if (!usable) {
    bool unset = tstd::is_unset_time(predictRecheck.time);
    bool ended = !unset && tstd::engine_time() - predictRecheck.time >= 0.5f;
    // An unusable node does not end the look at once: the old point holds until the bot reaches
    // the node or half a second has passed since the recheck time. This keeps the view from
    // jumping when the node fails briefly.
    if (currentNode == predictNode || ended || unset) {
      aimFlags &= ~kAimPredict;
      predictEnemy = nullptr;
      predictLookAt = tstd::Vec3D();
    }
  }
  if (!predictLookAt.empty()) lookAt = tstd::Vec3D(predictLookAt.x, predictLookAt.y, eye_height);
}

bool Bot::WatchDangerNode() {
  Graph& g = graph();
  const tstd::Vec3D here = origin();
  const Vistable& vis = Vistable::instance();
  // The range check must stay first, because the tests after it index the graph with the node.
  auto watchable = [&](int32_t node) {
    return g.in_range(node) && (g.node(node).flags & Crouch) == 0 && vis.CanSeeMutual(currentNode, node, 3) &&
           (g.node(node).origin - here).length_sq() >= kDangerMinDistanceSq;
  };
  int32_t watched = -1;
  // The current node is kept while its timer runs and it still passes the test; a new one is
  // sought only after the longer repick timer.
  if (!dangerLookTimer.passed() && watchable(dangerLookNode)) {
    watched = dangerLookNode;
  } else if (dangerRepickTimer.passed() && (team == 0 || team == 1)) {
    int32_t t = team;
    Practice& p = practice();
    int32_t candidate = p.GetDangerNode(t, currentNode, currentNode);
    if (watchable(candidate)) {
      watched = dangerLookNode = candidate;
      float distance = (g.node(candidate).origin - here).length();
      // 0 at 240 units, 1 at 2048 and beyond.
      float m = Clamp01((distance - 240.0f) / 1808.0f);
      // At least 1, so the division holds when no damage has been recorded.
      float highest = static_cast<float>(p.highestDamage[t] > 1 ? p.highestDamage[t] : 1);
      float l = Clamp01(static_cast<float>(p.GetDamage(t, currentNode, candidate)) / highest);
      float r1 = random.get_float(0.0f, 1.0f);
      float r2 = random.get_float(0.0f, 1.0f);
      // Distance and recorded damage lengthen the look: from 0.9 * 2.2, about 2 seconds, to 1.15 *
      // 5.6, about 6.4 seconds.
      float watch = (r1 * 0.25f + 0.9f) * (l * 2.0f + m * 1.4f + 2.2f);
      dangerLookTimer.set(watch);
      // The repick comes 2 to 4 seconds after the look ends, which leaves the bot time to watch
      // its path in between.
      dangerRepickTimer.set(r2 * 2.0f + 2.0f + watch);
    }
  }
  if (watched < 0) return false;
  lookAt = g.node(watched).origin + tstd::Vec3D(0.0f, 0.0f, 17.0f);
  aimFlags |= kAimDanger;
  return true;
}

// A cascade in which the first step to lock a look wins: danger node, path ahead, ladder. Without
// one, the look held for this node or the next destination is used.
void Bot::LookAlongPath() {
  Graph& g = graph();
  const EntityVars& v = *entityVars;
  const tstd::Vec3D here = origin();
  const tstd::Vec3D view(v.view_ofs[0], v.view_ofs[1], v.view_ofs[2]);
  const float eye_height = here.z + view.z;
  const tstd::Vec3D ahead = destination + view;
  const bool on_ladder = v.movetype == kMoveFly;

  // 2. Ladders and jumps turn the look up and down for a moment.
  bool vertical = false;
  if ((currentNodeFlags & Ladder) != 0 || on_ladder || IsPreviousNodeLadder() || v.velocity[2] > 16.0f) {
    // Holds the vertical look for 0.2 seconds after the cause has gone, so the view does not flip
    // at the end of a ladder or jump.
    verticalLookHold.set(0.2f);
    vertical = true;
  } else {
    vertical = !tstd::is_unset_time(verticalLookHold.time) && !verticalLookHold.passed();
  }

  bool locked = false;
  // 3. A danger node while enemies are about but none was seen lately.
  if (roster().behaviourRoundFlag && aliveEnemies > 0 && dangerLookAllowed && enemySeenTime.elapsed() > 4.0f &&
      g.in_range(currentNode) && (aimFlags & kAimPredict) == 0)
    locked = WatchDangerNode();

  // 4. Along the path at eye height, on plain ground.
  int32_t next = path.ahead(1);
  if (!locked && !vertical && movementChecks && dangerLookAllowed && (v.flags & kFlagOnGround) != 0 &&
      (v.flags & kFlagDucking) == 0 && g.in_range(currentNode) && path.remaining() > 1 && g.in_range(next) &&
      (here - ahead).length_sq() < 147456.0f) {
    const Node& current = g.node(currentNode);
    const Node& following = g.node(next);
    if (current.radius >= 16.0f && current.flags == 0 && following.flags == 0 &&
        std::fabs(following.origin.z - pathOrigin.z) < 8.0f && (current.flags & NarrowPlace) == 0) {
      int32_t target = next;
      int32_t after = path.ahead(2);
      // Looks two nodes ahead when that node and the current one see each other, which smooths
      // turns; otherwise the view stays on the next node, not on a wall.
      if (path.remaining() > 2 && g.in_range(after) && Vistable::instance().CanSeeMutual(currentNode, after, 3))
        target = after;
      const tstd::Vec3D& o = g.node(target).origin;
      lookAt = tstd::Vec3D(o.x + view.x, o.y + view.y, eye_height);
      locked = true;
    }
  }

  // 5. Up or down a ladder.
  if (!locked && vertical) {
    // A ladder node coming up is looked at directly, within 96 units and with more than 26 units
    // of height between it and the current path point.
    if (path.remaining() > 1 && g.in_range(next) && (g.node(next).flags & Ladder) != 0 &&
        (destination - here).length_sq() < 9216.0f && std::fabs(g.node(next).origin.z - pathOrigin.z) > 26.0f) {
      lookAt = g.node(next).origin + view;
      locked = true;
    } else if (on_ladder && IsPreviousNodeLadder() && (currentNodeFlags & Ladder) == 0) {
      if (ladderUp) {
        // Climbing, the look stays at least 16 units above the bot's origin, even when the
        // destination is lower.
        lookAt = tstd::Vec3D(destination.x, destination.y, std::fmax(destination.z, here.z) + 16.0f);
      } else {
        // Going down, the look is 48 units ahead along the movement angles and 24 below the
        // origin.
        tstd::Vec3D f = moveAngles.forward();
        lookAt = tstd::Vec3D(here.x + f.x * 48.0f, here.y + f.y * 48.0f, here.z - 24.0f);
      }
      locked = true;
    }
  }

  // 6.-7. The last locked look holds while the node stays the same.
  if (locked) {
    // Stored with its node, so the view stays steady when later calls lock nothing; reaching
    // another node ends the hold.
    pathLookAt = lookAt;
    pathLookNode = currentNode;
  } else if (!pathLookAt.empty() && pathLookNode == currentNode) {
    lookAt = pathLookAt;
  } else {
    lookAt = ahead;
    if (!vertical) lookAt.z = eye_height;
  }

  // 8.
  bool looked = false;
  // Runs last, so a heard sound overrides the path look. The stored look was saved earlier and is
  // not affected, so it returns when the sound is forgotten.
  LookAtHeardSound(looked);
}

}  // namespace bot
