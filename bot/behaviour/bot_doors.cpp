// Doors, lifts and trains: opening doors (by their button when there is one), who waits behind a door, and the
// lift state machine with its followers and time-out.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "graph/graph.h"

namespace bot {

namespace {

enum LiftState : int32_t {
  kLiftNone = 0,
  kLiftWaitingForLift,
  kLiftWaitingAtButton,
  kLiftFound,
  kLiftWaitingForFollowers,
  kLiftPressingButton,
  kLiftRiding,
  kLiftLeaving,
};

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

bool OnGround(const EntityVars& v) { return (v.flags & (kFlagOnGround | kFlagPartialGround)) != 0; }

bool IsLiftNode(int32_t node) {
  const Graph& g = graph();
  return g.in_range(node) && (g.node(node).flags & Lift) != 0;
}

tstd::Vec3D NodeOrigin(int32_t node, const tstd::Vec3D& fallback) {
  const Graph& g = graph();
  return g.in_range(node) ? g.node(node).origin : fallback;
}

// A door, platform or train: what a bot can ride or must wait for.
bool IsMover(const Edict* e) {
  const char* name = game().ClassName(e);
  return std::strncmp(name, "func_door", 9) == 0 || std::strcmp(name, "func_plat") == 0 ||
         std::strcmp(name, "func_train") == 0;
}

const char* TargetName(const Edict* e) {
  if (e == nullptr || e->v.targetname == 0) return "";
  const char* s = engine().string_at(e->v.targetname);
  return s != nullptr ? s : "";
}

// The game's own use function of the entity, with the user as activator.
void GameUse(Edict* used, Edict* user) {
  GameLibraryTables* t = game_link().tables;
  if (t == nullptr || t->entity_api == nullptr) return;
  if (auto use = t->entity_api->get<EntitySlot::Use>()) use(used, user);
}

tstd::Vec3D DoorCentre(const Edict* door) {
  tstd::Vec3D o = ToVec(door->v.origin);
  if (o.x == 0.0f && o.y == 0.0f && o.z == 0.0f) o = (ToVec(door->v.absmin) + ToVec(door->v.absmax)) * 0.5f;
  return o;
}

bool StandsOn(const Edict* player, const Edict* lift) {
  return lift != nullptr && player != nullptr && player->v.groundentity == lift;
}

// Calls the visitor with each living bot of the team that follows the leader, until it answers true.
template <typename Visit>
void ForEachFollower(const Bot& leader, Visit&& visit) {
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == leader.entity ||
        c.team != leader.team)
      continue;
    Bot* b = roster().FindBot(c.entity);
    if (b == nullptr || b->GetCurrentTask().kind != kTaskFollowUser || b->followUser != leader.entity) continue;
    if (visit(*b)) break;
  }
}

// A teammate stands on the bot's lift, or waits for it or has found it.
bool IsLiftTaken(const Bot& bot) {
  ClientTable& clients = ClientTable::instance();
  bool taken = false;
  for (int i = 1; i < ClientTable::kSlots && !taken; ++i) {
    const ClientEntry& c = clients.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == bot.entity ||
        c.team != bot.team)
      continue;
    if (StandsOn(c.entity, bot.liftEntity)) taken = true;
    Bot* b = roster().FindBot(c.entity);
    if (b != nullptr && b->liftEntity == bot.liftEntity && b->liftState >= kLiftWaitingForLift &&
        b->liftState <= kLiftFound)
      taken = true;
  }
  return taken;
}

}  // namespace

Edict* Bot::DoorButton(Edict* door) {
  const char* name = TargetName(door);
  if (name[0] == '\0') return nullptr;
  Edict* button = LookupButton(tstd::StringRef(name), false, true);
  return game().IsValidEntity(button) ? button : nullptr;
}

void Bot::UseDoor(Edict* door) {
  if (game().flags.has(GameFlag::Fornax3D)) SetInputFlags(kButtonUse, 0.0f);
  else GameUse(door, entity);
  useTimer.set(1.5f);
  doorUseTimer.set(1.5f);
}

void Bot::StopAndWait() {
  forwardSpeed = 0.0f;
  sideSpeed = 0.0f;
  terrainCheck = false;
  nodeTime.start();
  aimFlags |= kAimNav;
  ReleaseButton(kButtonForward | kButtonBack | kButtonMoveLeft | kButtonMoveRight);
  ResetNavigationTimeout();
}

void Bot::HandleDoors() {
  if (entityVars == nullptr) return;
  Game& g = game();
  const tstd::Vec3D here = origin();
  TraceResult tr{};
  g.TraceLine(here, pathOrigin, kTraceIgnoreMonsters, entity, tr);
  if (!g.IsValidEntity(tr.hit) || !g.IsDoor(tr.hit) || liftState != kLiftNone) return;
  Edict* door = tr.hit;
  if (here.distance(DoorCentre(door)) < 56.0f) {
    ResetNavigationTimeout();
    bool toButton = false;
    if (useTimer.passed()) {
      if (Edict* button = DoorButton(door); button != nullptr && g.GetEntityOrigin(button).distance(here) < 500.0f) {
        pickupItem = button;
        pickupType = 5;
        nodeTime.start();
        toButton = true;
      }
      if (!toButton) UseDoor(door);
    }
  }
  aimFlags &= ~(kAimPredict | kAimLast);
  dangerLookAllowed = false;
  const EntityVars& v = *entityVars;
  const float speed = std::sqrt(v.velocity[0] * v.velocity[0] + v.velocity[1] * v.velocity[1]);
  if (speed >= 10.0f) {
    doorBlockerCount = 0;
    doorBlockerKind = 0;
    doorBlockerSince = -1.0f;
    return;
  }
  if (!doorWaitTimer.passed()) return;
  const float now = tstd::engine_time();
  if (!doorUseTimer.passed()) StartTask(kTaskPause, 36.0f, -1, now + 0.5f, false);
  doorWaitTimer.set(1.0f);
  ++doorAttempts;
  // Who stands behind the door.
  ClientTable& clients = ClientTable::instance();
  Edict* behind = nullptr;
  uint8_t kind = 3;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if ((c.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || c.entity == entity ||
        !g.IsValidEntity(c.entity))
      continue;
    const tstd::Vec3D other = ToVec(c.entity->v.origin);
    if (other.distance(here) > 96.0f) continue;
    TraceResult line{};
    g.TraceLine(here, other, kTraceIgnoreMonsters, entity, line);
    if (!g.IsDoor(line.hit)) continue;
    behind = c.entity;
    kind = c.team == team ? 1 : 2;
    break;
  }
  if (kind == 3) {
    doorBlockerKind = 3;
  } else {
    if (kind == doorBlockerKind) {
      ++doorBlockerCount;
    } else {
      doorBlockerCount = 1;
      doorBlockerKind = kind;
      doorBlockerSince = now;
    }
    const tstd::Vec3D at = ToVec(behind->v.origin);
    if (kind == 2 && (doorAttempts == 2 || doorAttempts == 3) && cv("shoots_thru_walls").value() > 0.0f &&
        IsPenetrableObstacle(at) && cv("ignore_enemies").value() <= 0.0f) {
      enemy = behind;
      enemySeenTime.start();
      senseFlags |= kSenseSee | kSenseSuspect;
      aimFlags |= kAimEnemy;
      lastEnemyOrigin = at;
      doorAttempts = 0;
    }
  }
  const bool mateBehind = doorBlockerKind == 1 && doorBlockerCount >= 3;
  if (doorAttempts >= 4 || mateBehind) {
    if (mateBehind) doorBlockerCount = 0;
    doorAttempts = 0;
    if (graph().in_range(previousNodes[0])) SetCurrentNode(previousNodes[0]);
    doorUseTimer.set(3.0f);
    doorBackoffTimer.set(mateBehind ? 0.1f : 0.5f);
  }
}

// The lift state machine: each step runs on the state the steps before it left, so one call may pass several.
bool Bot::HandleLift() {
  if (entityVars == nullptr) return true;
  const tstd::Vec3D here = origin();
  nodeTime.start();
  if (liftEntity != nullptr && (!game().IsValidEntity(liftEntity) || (liftEntity->v.flags & kFlagKillMe) != 0)) {
    liftEntity = nullptr;
    liftState = kLiftNone;
    liftTimer.clear();
  }
  const bool doorInWay = LiftDoorInWay(here);
  FindLiftAhead(here, doorInWay);
  if (liftState == kLiftFound) LiftGatherFollowers(here);
  if (liftState == kLiftWaitingForFollowers) LiftWaitForFollowers(here);
  if (liftState == kLiftPressingButton && !LiftPressButton(here)) return true;
  LiftStartRide(here);
  const bool stopped = liftState == kLiftRiding && LiftRide(here);
  if (liftState == kLiftWaitingForLift && !stopped) LiftWaitForLift(here);
  if (liftState == kLiftWaitingAtButton) LiftWaitAtButton(here);
  return !LiftFallOff(here);
}

// A door between the bot and its path point, in the early states: the bot waits for the lift behind it.
bool Bot::LiftDoorInWay(const tstd::Vec3D& here) {
  Game& g = game();
  TraceResult tr{};
  g.TraceLine(here, pathOrigin, kTraceIgnoreMonsters | kTraceThroughGlass, entity, tr);
  if (!g.IsValidEntity(tr.hit) || !g.IsDoor(tr.hit) || liftState > kLiftWaitingAtButton ||
      entityVars->groundentity == tr.hit)
    return false;
  if (liftState == kLiftNone) {
    liftState = kLiftWaitingForLift;
    liftTimer.set(7.0f);
  }
  return true;
}

// The lift at the bot's level, or one to wait for when the next node is a lift node.
void Bot::FindLiftAhead(const tstd::Vec3D& here, bool doorInWay) {
  Game& g = game();
  const Graph& graphRef = graph();
  if (!graphRef.in_range(currentNode)) return;
  const bool cursorInside = path.cursor >= 0 && path.cursor < path.length;
  const tstd::Vec3D from = graphRef.node(currentNode).origin;
  TraceResult tr{};
  g.TraceLine(from, pathOrigin - tstd::Vec3D(0, 0, 50), kTraceIgnoreMonsters, entity, tr);
  if (g.IsValidEntity(tr.hit) && cursorInside && IsMover(tr.hit) && !doorInWay) {
    if (liftState < kLiftFound) {
      if (std::fabs(here.z - tr.endpos[2]) < 70.0f && std::fabs(tr.hit->v.velocity[2]) < 50.0f) {
        liftEntity = tr.hit;
        liftState = kLiftFound;
        liftWaitOrigin = pathOrigin;
        liftTimer.set(5.0f);
      }
    } else if (liftState == kLiftRiding) {
      liftState = kLiftLeaving;
      liftTimer.set(7.0f);
    }
  } else if (cursorInside && (liftState == kLiftNone || liftState == kLiftWaitingAtButton) && path.remaining() >= 2) {
    const int32_t next = path.ahead(1);
    if (IsLiftNode(next)) {
      TraceResult toNext{};
      g.TraceLine(from, graphRef.node(next).origin, kTraceIgnoreMonsters, entity, toNext);
      if (g.IsValidEntity(toNext.hit) && IsMover(toNext.hit)) liftEntity = toNext.hit;
    }
    liftState = kLiftWaitingForLift;
    liftTimer.set(15.0f);
  }
}

// At the found lift: the followers not on it are told of it, and the bot waits for them, or presses the button.
void Bot::LiftGatherFollowers(const tstd::Vec3D& here) {
  destination = liftWaitOrigin;
  if (here.distance(liftWaitOrigin) < 22.0f) {
    StopAndWait();
    bool any = false;
    ForEachFollower(*this, [&](Bot& b) {
      any = true;
      if (b.entityVars != nullptr && (b.entity->v.groundentity == nullptr || b.entity->v.groundentity != liftEntity)) {
        b.liftEntity = liftEntity;
        b.liftState = kLiftFound;
        b.liftWaitOrigin = liftWaitOrigin;
      }
      return false;
    });
    liftState = any ? kLiftWaitingForFollowers : kLiftPressingButton;
    liftTimer.set(any ? 8.0f : 10.0f);
  }
}

// Waits for followers still on their way to the lift; once all are aboard there is nothing to wait for.
void Bot::LiftWaitForFollowers(const tstd::Vec3D& here) {
  bool waiting = false;
  ForEachFollower(*this, [&](Bot& b) {
    if (b.liftEntity == liftEntity && !StandsOn(b.entity, liftEntity)) waiting = true;
    return waiting;
  });
  if (waiting) {
    destination = liftWaitOrigin;
    if (here.distance(liftWaitOrigin) < 22.0f) StopAndWait();
    if (!liftTimer.passed()) return;
  }
  liftState = kLiftPressingButton;
  liftTimer.set(10.0f);
}

// On the resting lift: the button is walked to when visible, else used from where the bot stands. False when the
// lift is gone and the handling ends.
bool Bot::LiftPressButton(const tstd::Vec3D& here) {
  Game& g = game();
  terrainCheck = false;
  if (!g.IsValidEntity(liftEntity)) {
    liftState = kLiftNone;
    liftTimer.clear();
    return false;
  }
  const tstd::StringRef name(TargetName(liftEntity));
  Edict* button = LookupButton(name, true, false);
  const float now = tstd::engine_time();
  if (g.IsValidEntity(button) && StandsOn(entity, liftEntity) && now - useTimer.time > 1.0f &&
      std::fabs(liftEntity->v.velocity[2]) < 0.01f && OnGround(*entityVars)) {
    if (Edict* visible = LookupButton(name, false, false); g.IsValidEntity(visible)) {
      pickupItem = visible;
      pickupType = 5;
    } else {
      GameUse(button, entity);
      const Graph& graphRef = graph();
      if (graphRef.in_range(previousNodes[0]) && here.distance2d(graphRef.node(previousNodes[0]).origin) < 72.0f)
        StopAndWait();
    }
  }
  ResetNavigationTimeout();
  return true;
}

// The lift under the bot moves off: the ride starts.
void Bot::LiftStartRide(const tstd::Vec3D& here) {
  if (liftState >= kLiftWaitingAtButton && liftState <= kLiftPressingButton && OnGround(*entityVars) &&
      game().IsValidEntity(liftEntity) && StandsOn(entity, liftEntity) &&
      std::fabs(liftEntity->v.velocity[2]) >= 0.01f &&
      (IsLiftNode(previousNodes[0]) || GetCurrentTask().kind == kTaskFollowUser)) {
    liftState = kLiftRiding;
    liftTimer.set(14.0f);
    ResetNavigationTimeout();
    if (here.distance(liftWaitOrigin) < 22.0f) StopAndWait();
  }
}

// Riding: the bot keeps to its place on the lift; true when it stands there.
bool Bot::LiftRide(const tstd::Vec3D& here) {
  destination = tstd::Vec3D(liftWaitOrigin.x, liftWaitOrigin.y, here.z);
  if (here.distance(destination) < 22.0f) {
    StopAndWait();
    return true;
  }
  return false;
}

// Waiting for the lift: back off after a use, wait while a teammate has it, else go for its button.
void Bot::LiftWaitForLift(const tstd::Vec3D& here) {
  Game& g = game();
  const float now = tstd::engine_time();
  if (tstd::is_unset_time(useTimer.time) ? false : now - useTimer.time < 8.0f) {
    destination = NodeOrigin(previousNodes[0], here);
  } else if (!g.IsValidEntity(liftEntity)) {
    return;
  } else {
    Edict* button = LookupButton(tstd::StringRef(TargetName(liftEntity)), true, false);
    if (!g.IsValidEntity(button)) {
      liftState = kLiftWaitingAtButton;
      liftTimer.set(15.0f);
      return;
    }
    if (!IsLiftTaken(*this)) {
      pickupItem = button;
      pickupType = 5;
      liftState = kLiftWaitingAtButton;
      nodeTime.start();
      liftTimer.set(20.0f);
      return;
    }
    destination = NodeOrigin(previousNodes[0], g.GetEntityOrigin(button));
  }
  if (here.distance(destination) < 64.0f) StopAndWait();
}

// Waiting at the button: the bot stands at the last node before the lift.
void Bot::LiftWaitAtButton(const tstd::Vec3D& here) {
  const Graph& graphRef = graph();
  int32_t back = previousNodes[0];
  if (IsLiftNode(back) && graphRef.in_range(previousNodes[1])) back = previousNodes[1];
  if (graphRef.in_range(back)) {
    destination = graphRef.node(back).origin;
    if (here.distance(destination) < 64.0f) StopAndWait();
  }
}

// Falling off a departing lift: the lift is forgotten and the bot plans again from where it lands. True when it
// fell.
bool Bot::LiftFallOff(const tstd::Vec3D& here) {
  const Graph& graphRef = graph();
  if ((liftState == kLiftWaitingAtButton || liftState == kLiftFound) && !StandsOn(entity, liftEntity) &&
      IsLiftNode(previousNodes[0]) && entityVars->velocity[2] < -100.0f && graphRef.in_range(currentNode) &&
      graphRef.node(currentNode).origin.z - here.z > 50.0f &&
      graphRef.node(previousNodes[0]).origin.z - here.z > 50.0f) {
    liftState = kLiftNone;
    liftEntity = nullptr;
    liftTimer.clear();
    ClearPath();
    FindNodeAtPredictedPosition();
    if (graphRef.in_range(previousNodes[2])) FindPath(currentNode, previousNodes[2], pathType);
    return true;
  }
  return false;
}

bool Bot::CheckLiftTimeout() {
  if (!liftTimer.passed() || tstd::is_unset_time(liftTimer.time)) return true;
  if (liftState == kLiftRiding && game().IsValidEntity(liftEntity) && StandsOn(entity, liftEntity)) {
    liftTimer.set(5.0f);
    return true;
  }
  liftEntity = nullptr;
  liftState = kLiftNone;
  liftTimer.clear();
  terrainCheck = true;
  path.clear();
  goalNode = -1;
  if (graph().in_range(previousNodes[0]) && !IsLiftNode(previousNodes[0])) SetCurrentNode(previousNodes[0]);
  else FindNodeAtPredictedPosition();
  return false;
}

}  // namespace bot
