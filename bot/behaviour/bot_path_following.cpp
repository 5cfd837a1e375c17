// Path following: one step along the planned path: jump links, ladders, the arrival radius, arrival bookkeeping,
// advancing to the next node, the detour around an occupied node and the walkable-segment test.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "graph/vistable.h"

namespace bot {

namespace {

constexpr uint16_t kJumpLink = static_cast<uint16_t>(LinkFlag::Jump);
constexpr int32_t kKnifeId = 29;
constexpr int32_t kChatterSectorClear = 24;

float Dist2(const tstd::Vec3D& a, const tstd::Vec3D& b) { return (a - b).length_sq(); }

float EngineVariable(const char* name, float fallback) {
  EngineVariableRecord* r = game().FindEngineVariable(name);
  return r != nullptr ? r->value : fallback;
}

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool Bot::IsClimbable(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  const float step = EngineVariable("sv_stepsize", 18.0f);
  if (!(step > 0.0f) || !Finite(from) || !Finite(to)) return false;
  if (from.distance2d(to) < 1.0f) return to.z - from.z <= step;
  auto depth = [this](const tstd::Vec3D& p) {
    TraceResult tr;
    game().TraceLine(p, p - tstd::Vec3D(0, 0, 1000.0f), kTraceIgnoreMonsters, entity, tr);
    return tr.fraction * 1000.0f;
  };
  const float total = from.distance(to);
  const tstd::Vec3D dir = (to - from).normalize();
  // Bounded: a walk of any length ends after its samples, whatever the points hold.
  const int32_t samples = static_cast<int32_t>(std::ceil(total / 5.0f)) + 1;
  float previous = depth(from);
  for (int32_t i = 1; i <= samples; ++i) {
    tstd::Vec3D p = from + dir * (5.0f * static_cast<float>(i));
    float d = depth(p);
    if (d - previous > step) return false;
    previous = d;
    if (p.distance(to) <= 5.0f) return true;
  }
  return true;
}

// The bot's stance as one path step starts, read once for all of the step.
struct NavigateFrame {
  tstd::Vec3D here;
  bool onGround;
  bool onLadder;
  bool ducking;
  bool analysed;  // the graph came from an analysis
};

bool Bot::Navigate() {
  Graph& g = graph();
  // No current node: re-plan; still none and the bot stands where it is.
  if (!g.in_range(currentNode)) {
    CheckNodeProgress();
    if (!g.in_range(currentNode)) {
      destination = origin();
      forwardSpeed = sideSpeed = 0.0f;
      return false;
    }
    SetPathOrigin();
    nodeTime.start();
  }
  destination = pathOrigin;
  const EntityVars& v = *entityVars;
  const NavigateFrame frame{origin(), (v.flags & (kFlagOnGround | kFlagPartialGround)) != 0, v.movetype == kMoveFly,
                            (v.flags & kFlagDucking) != 0, IsGraphAnalysed()};
  // The steps below may start tasks, which can grow or prune the deque: keep the top's place, not a reference.
  GetCurrentTask();
  const size_t taskIndex = tasks.length() - 1;
  if ((currentLinkFlags & kJumpLink) != 0 && !jumpDone && (frame.onGround || frame.onLadder)) TakeJumpLink(frame);
  // Back from the knife once landed.
  if (knifeForJump && currentWeaponType == kWeaponMelee && frame.onGround && afterJumpTimer.passed()) {
    knifeForJump = false;
    if (random.get_int(0, 99) < 90 && !ShouldUseKnife() && HasReserveAmmo() &&
        GetCurrentTask().kind != kTaskEscapeFromBomb)
      SelectBestWeapon();
  }
  if ((currentNodeFlags & Ladder) != 0) ApproachLadder(frame);
  // Lifts hold the bot while their handling says so.
  if ((currentNodeFlags & Lift) != 0 && (!HandleLift() || !CheckLiftTimeout())) return false;
  if (!g.in_range(currentNode)) return false;
  // Doors, on maps that have them or at button nodes.
  if ((game().map_flags & MapDoors) != 0 || (currentNodeFlags & Button) != 0) HandleDoors();
  const float d2 = Dist2(frame.here, pathOrigin);
  const int32_t next = path.ahead(1);
  bool flagged = false;
  for (const Link& l : g.node(currentNode).links) flagged = flagged || l.flags != 0;
  const float radius = ArrivalRadius(frame, d2, flagged);
  // A teammate on the last node: this is as far as the bot gets.
  if (path.remaining() >= 2 && next == path.nodes[static_cast<size_t>(path.length - 1)] &&
      IsNodeOccupied(next, flagged)) {
    CheckNodeProgress();
    return true;
  }
  if (d2 >= radius) return false;
  // The task the step began with, as a start may have updated it in place; a task pushed on top is not it. Pruned
  // away, the top stands in for it.
  const Task& task = taskIndex < tasks.length() ? tasks[taskIndex] : GetCurrentTask();
  if (task.data == currentNode) {
    ReachTaskNode(task);
    return true;
  }
  if (path.cursor < path.length) PassPathNode(task);
  return false;
}

// The jump of a jump link: the link's own velocity, else on an analysed graph one that lands on the path point.
void Bot::TakeJumpLink(const NavigateFrame& frame) {
  EntityVars& v = *entityVars;
  const tstd::Vec3D& here = frame.here;
  if (jumpVelocity.length2d() > 0.0f) {
    AdjustJumpVelocity();
    v.velocity[0] = jumpVelocity.x;
    v.velocity[1] = jumpVelocity.y;
    v.velocity[2] = jumpVelocity.z;
  } else if (frame.analysed) {
    const float gravity = EngineVariable("sv_gravity", 800.0f);
    const float target = pathOrigin.z - ((currentNodeFlags & Crouch) != 0 ? 18.0f : 36.0f);
    const float feet = here.z + v.mins[2];
    const float disc = 71824.0f - 2.0f * gravity * (target - feet);
    float vx = 0.0f, vy = 0.0f;
    if (std::fabs(gravity) >= 0.01f && disc >= 0.0f) {
      float t = (std::sqrt(disc) + 268.0f) / gravity;
      if (t > 0.0f) {
        vx = (pathOrigin.x - here.x) / t;
        vy = (pathOrigin.y - here.y) / t;
      }
    }
    if (vx == 0.0f && vy == 0.0f) {
      v.velocity[0] *= 1.0f + 2.0f * thinkInterval;
      v.velocity[1] *= 1.0f + 2.0f * thinkInterval;
    } else {
      v.velocity[0] = vx;
      v.velocity[1] = vy;
    }
    v.velocity[2] = 0.0f;
  }
  SetInputFlags(kButtonJump, 0.0f);
  jumpDone = true;
  terrainCheck = false;
  jumpVelocity = tstd::Vec3D();
  afterJumpTimer.set(0.5f + 0.5f * random.get_float(0.0f, 1.0f));
  if (frame.analysed) currentLinkFlags &= static_cast<uint16_t>(~kJumpLink);
  if (longJumpPending) {
    StartTask(kTaskPause, 36.0f, -1, tstd::engine_time() + 0.75f + 0.5f * random.get_float(0.0f, 1.0f) + thinkInterval,
              false);
    longJumpPending = false;
  }
}

// Toward a ladder node: slow on the approach, jump off a ladder that leads down, and make way for a teammate on it.
void Bot::ApproachLadder(const NavigateFrame& frame) {
  const Graph& g = graph();
  const EntityVars& v = *entityVars;
  const tstd::Vec3D& here = frame.here;
  const int32_t prev = previousNodes[0];
  const bool prevValid = g.in_range(prev);
  const bool prevLadder = prevValid && (g.node(prev).flags & Ladder) != 0;
  const float distance = here.distance(pathOrigin);
  if (prevValid && !prevLadder && distance < 64.0f) {
    if (!frame.ducking) forwardSpeed = 0.4f * v.maxspeed;
    if (!frame.onLadder) ReleaseButton(kButtonDuck);
    ladderApproachTimer.set(0.5f);
  } else if (!frame.onLadder && frame.onGround && !frame.ducking && !IsPreviousNodeLadder()) {
    forwardSpeed = std::fmin(std::fmax(distance, 160.0f), std::fmax(v.maxspeed, 160.0f));
  }
  if ((!prevValid || !prevLadder) && frame.onLadder && pathOrigin.z < here.z && !ladderUp)
    SetInputFlags(kButtonJump, 0.0f);
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == entity ||
        c.team != team)
      continue;
    if (c.origin.distance2d(pathOrigin) >= 40.0f) continue;
    TraceResult tr;
    game().TraceHull(eyes(), pathOrigin, kTraceIgnoreMonsters, frame.ducking ? 3 : 1, entity, tr);
    if (tr.hit != c.entity || std::fabs(here.z - c.origin.z) <= 15.0f) continue;
    int32_t retreat = -1;
    for (int32_t p : previousNodes)
      if (g.in_range(p) && (g.node(p).flags & Ladder) == 0) {
        retreat = p;
        break;
      }
    Task& top = GetCurrentTask();
    if (retreat != -1 && !(top.kind == kTaskMoveTo && std::fabs(top.desire - 89.0f) < 0.001f)) {
      if (prevValid) SetCurrentNode(prev);
      StartTask(kTaskMoveTo, 89.0f, retreat, 0.0f, true);
    }
    break;
  }
}

// The squared distance within which the current node counts as reached; 0 where the bot must pass the point.
float Bot::ArrivalRadius(const NavigateFrame& frame, float d2, bool flagged) {
  float radius = flagged ? 0.0f : NodeArrivalRadius(frame);
  if (!nodeApproachTimer.passed()) radius = 0.0f;
  if (!doorBackoffTimer.passed() && !flagged) {
    radius = 2304.0f;
  } else if (radius < 256.0f && d2 < 900.0f) {
    const EntityVars& v = *entityVars;
    tstd::Vec3D predicted = frame.here + tstd::Vec3D(v.velocity[0], v.velocity[1], v.velocity[2]) * thinkInterval;
    float ahead = Dist2(pathOrigin, predicted);
    if (ahead > d2 || ahead <= radius) radius = d2 + 1.0f;
  }
  return radius;
}

// The arrival radius the current node's kind asks for.
float Bot::NodeArrivalRadius(const NavigateFrame& frame) {
  const Graph& g = graph();
  const Node& node = g.node(currentNode);
  if ((node.flags & Lift) != 0) return 8100.0f;
  if (frame.ducking || (node.flags & Goal) != 0)
    return (node.flags & Goal) != 0 && (game().map_flags & MapHostage) != 0 ? 9216.0f : 625.0f;
  if ((node.flags & Ladder) != 0) {
    const int32_t prev = previousNodes[0];
    const int32_t next = path.ahead(1);
    const bool nextLadder = g.in_range(next) && (g.node(next).flags & Ladder) != 0;
    if (path.remaining() < 2) return 225.0f;
    if (nextLadder && g.in_range(prev)) {
      float lo = std::fmin(g.node(prev).origin.z, g.node(next).origin.z);
      float hi = std::fmax(g.node(prev).origin.z, g.node(next).origin.z);
      return frame.here.z > lo && frame.here.z < hi ? 5184.0f : 225.0f;
    }
    return nextLadder ? 225.0f : 2304.0f;
  }
  if ((currentLinkFlags & kJumpLink) != 0) return entityVars->velocity[2] > 16.0f ? 64.0f : 0.0f;
  if ((node.flags & Crouch) != 0) return 36.0f;
  if (currentNode == static_cast<int32_t>(cv("debug_goal").value())) return 0.0f;
  return std::fmax(node.radius * node.radius, 2304.0f);
}

// At the task's node: a counter-terrorist with the bomb down calls the sector clear, and the route's practice value
// learns the bot's health.
void Bot::ReachTaskNode(const Task& task) {
  Graph& g = graph();
  if (team == 1 && GameState::instance().bomb_planted && task.kind != kTaskEscapeFromBomb &&
      !g.IsSearchedGoal(currentNode)) {
    if (random.get_int(0, 99) < 25 * difficulty / 2 + 50) PushChatterMessage(kChatterSectorClear);
    g.MarkGoalsSearched(currentNode);
  }
  if (goalNode != -1) {
    int32_t value = static_cast<int32_t>(health * 0.5f + practiceBonus * 0.5f);
    value += static_cast<int16_t>(practice().GetValue(team, goalNode, currentNode));
    value = value < -2040 ? -2040 : value > 2040 ? 2040 : value;
    practice().SetValue(team, goalNode, currentNode, value);
    ResetNavigationTimeout();
  }
}

// At an intermediate node: a goal far from where the bomb was heard counts as searched; then on to the next node.
void Bot::PassPathNode(const Task& task) {
  Graph& g = graph();
  const int32_t goal = task.data;
  if ((game().map_flags & MapBomb) != 0 && GameState::instance().bomb_planted && team == 1 &&
      task.kind != kTaskEscapeFromBomb && g.in_range(goal)) {
    tstd::Vec3D heard = GetHeardBombOrigin();
    if (!heard.empty() && heard.distance(g.node(goal).origin) > 512.0f) {
      if (random.get_int(0, 99) < 50 && !g.IsSearchedGoal(goal)) PushChatterMessage(kChatterSectorClear);
      g.MarkGoalsSearched(goal);
    }
  }
  AdvancePath();
  destination = pathOrigin;
}

bool Bot::AdvancePath() {
  Graph& g = graph();
  CheckNodeProgress();
  if (path.cursor >= path.length) return false;
  // 2. Teammates waiting on the next node make room.
  if (path.remaining() >= 2) {
    const int32_t n = path.ahead(1);
    for (Bot* other : roster().bots) {
      if (other == this || !other->alive || other->team != team || other->currentNode != n) continue;
      int32_t kind = other->GetCurrentTask().kind;
      if (kind != kTaskPause && kind != kTaskCamp && kind != kTaskHide) continue;
      other->ResetTasks();
      other->CheckNodeProgress();
    }
  }
  // 3.
  ++path.cursor;
  if (path.cursor > path.length) path.cursor = path.length;
  currentLinkFlags = 0;
  if (path.cursor < path.length) {
    EntityVars& v = *entityVars;
    const bool onLadder = v.movetype == kMoveFly;
    const float now = tstd::engine_time();
    // a. Around a teammate in the way; the route ahead decides the pace.
    if (path.remaining() >= 2 && path.nodes[static_cast<size_t>(path.length - 1)] != path.ahead(0)) {
      DetourAroundOccupiedNode();
      moveSpeed = v.maxspeed;
      GameState& state = GameState::instance();
      if (GetCurrentTask().kind == kTaskNormal && state.round_middle < now - 5.0f && campEndTime < now - 5.0f &&
          !state.bomb_planted && personality != kPersonalityRusher && !hasBomb && !isVip && droppedBombNode == -1 &&
          !hasHostages && !nonHumanRole && !ShouldHurry()) {
        preferCrouch = false;
        const Link* entry = g.GetLink(currentNode, path.ahead(0));
        const bool jump = entry != nullptr && (entry->flags & kJumpLink) != 0;
        float share = 0.0f;
        const int32_t after = path.ahead(1);
        if (team == 0 || team == 1) {
          float damage = static_cast<float>(practice().GetDamage(team, after, after));
          share = damage / std::fmax(1.0f, static_cast<float>(practice().highestDamage[team]));
        }
        if (personality == kPersonalityCareful) share *= 0.5f;
        else if (personality == kPersonalityNormal) share /= 3.0f;
        if (roster().behaviourRoundFlag && !onLadder && v.waterlevel < 2 && !jump &&
            (v.flags & (kFlagOnGround | kFlagPartialGround)) != 0) {
          if (share >= 0.5f * baseAggression) preferCrouch = true;
          else if (random.get_int(0, 99) < 25 * difficulty) moveSpeed = GetMoveSpeed();
        }
      }
    }
    // b. The link into the next node.
    longJumpPending = false;
    const int32_t c = currentNode;
    const int32_t n = path.ahead(0);
    bool entryJump = false;
    if (const Link* link = g.GetLink(c, n)) {
      currentLinkFlags = link->flags;
      jumpVelocity = link->velocity;
      jumpDone = false;
      if (IsStepTooHigh(IsGraphAnalysed(), c, n)) {
        currentLinkFlags |= kJumpLink;
        jumpVelocity = tstd::Vec3D();
        entryJump = true;
      } else {
        entryJump = (link->flags & kJumpLink) != 0;
      }
    }
    // c. Hostage leaders take no jumps and no nodes hostages cannot use.
    const bool hostageMap = (game().map_flags & MapHostage) != 0;
    if (hostageMap && hasHostages && g.in_range(n) &&
        ((currentLinkFlags & kJumpLink) != 0 || (g.node(n).flags & NoHostage) != 0)) {
      Task& task = GetCurrentTask();
      previousGoal = task.data = -1;
      int32_t goal = ChooseGoal();
      previousGoal = goalNode = task.data = goal;
      if (g.in_range(goal) && goal != currentNode) FindPath(currentNode, goal, pathType);
      return true;
    }
    // d. The leg after it.
    bool nextJump = false;
    float legSq = 0.0f, rise = 0.0f;
    if (path.remaining() >= 2 && g.in_range(n)) {
      const int32_t m = path.ahead(1);
      const Link* leg = g.GetLink(n, m);
      nextJump = (leg != nullptr && (leg->flags & kJumpLink) != 0) || IsStepTooHigh(IsGraphAnalysed(), n, m);
      if (nextJump && g.in_range(m)) {
        legSq = Dist2(g.node(n).origin, g.node(m).origin);
        rise = g.node(m).origin.z - g.node(n).origin.z;
      }
    }
    // e.
    if (entryJump) longJumpPending = nextJump && (legSq > 9216.0f || std::fabs(rise) > 36.0f);
    // f. The knife is lighter for a long jump.
    if (nextJump && !knifeForJump && currentWeaponType != kWeaponMelee && currentWeaponType != kWeaponPistol &&
        currentWeapon != 3 && currentWeapon != 4 && !isReloading && (senseFlags & kSenseSee) == 0 &&
        (legSq > 21025.0f || (rise > 32.0f && legSq > 15625.0f))) {
      const char* knife = "weapon_knife";
      for (const WeaponInfo& w : config().weapons)
        if (w.id == kKnifeId && !w.name.empty()) knife = w.name.data;
      IssueCommand(knife);
      knifeForJump = true;
      afterJumpTimer.set(9999999.0f);
    }
    // g. One bot on a ladder at a time.
    if (g.in_range(n) && (g.node(n).flags & Ladder) != 0 && !onLadder) {
      for (Bot* other : roster().bots) {
        if (other == this || !other->alive || other->currentNode != n || other->entityVars == nullptr ||
            other->entityVars->movetype != kMoveFly)
          continue;
        StartTask(kTaskPause, 36.0f, -1, now + 3.0f, false);
        return true;
      }
    }
    // h.
    SetCurrentNode(n);
  }
  SetPathOrigin();
  nodeTime.start();
  return true;
}

bool Bot::DetourAroundOccupiedNode() {
  const Graph& g = graph();
  if (entityVars == nullptr || entityVars->movetype == kMoveFly || path.remaining() < 2) return false;
  const int32_t a = currentNode;
  const int32_t u = path.ahead(0);
  const int32_t w = path.ahead(1);
  if (!g.in_range(a) || !IsNodeOccupied(u, false)) return false;
  const Vistable& vis = Vistable::instance();
  const bool hostageLeader = (game().map_flags & MapHostage) != 0 && hasHostages;
  const float z = origin().z;
  for (const Link& l : g.node(a).links) {
    const int32_t b = l.index;
    if (!g.in_range(b) || b == u) continue;
    const Node& nb = g.node(b);
    if (!g.FindLink(b, w) || !g.FindLink(b, a) || !vis.CanSee(a, b, 3) || !vis.CanSee(b, w, 3)) continue;
    if (std::fabs(nb.origin.z - z) > 60.0f || (nb.flags & (Camp | Ladder)) != 0 || (l.flags & kJumpLink) != 0) continue;
    if (hostageLeader && (nb.flags & NoHostage) != 0) continue;
    if (IsNodeOccupied(b, false)) continue;
    path.nodes[static_cast<size_t>(path.cursor)] = b;
    return true;
  }
  return false;
}

}  // namespace bot
