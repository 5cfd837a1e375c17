// Graph-side services of a moving bot: the walking point at a node, door buttons, aiming nodes and node tests.
#include <cmath>
#include <cstring>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/angles.h"

namespace bot {

namespace {

// Answers the questions a bot has about single nodes: where exactly to walk at one, whether it is
// free and reachable, which one to look at, and which button belongs to a target name.
// SetPathOrigin moves pathOrigin away from the bare node position, so it has to run after
// SetCurrentNode, which puts it there. The aiming searches first make sure a current node exists
// and then combine the visibility table with a walk along the shortest path. LookupButton and its
// filter pass their state through buttonSearch.
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr int32_t kBlocked = 3;  // the visibility table's "seen at neither height"

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

float HorizontalDistanceSq(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void Bot::SetPathOrigin() {
  if (entityVars == nullptr) return;
  Game& g = game();
  EntityVars& v = *entityVars;
  const Node* record = CurrentNodeRecord();
  // On a ladder the target is tied to the ladder's surface, and the radius scatter below is
  // skipped.
  if (v.movetype == kMoveFly) {
    Edict* ladder = nullptr;
    g.SearchEntities(pathOrigin, 96.0f, LadderFilter(&ladder));
    if (!g.IsValidEntity(ladder) || record == nullptr) return;
    tstd::Vec3D centre = ToVec(ladder->v.origin);
    // Brush entities often have a zero origin, so the centre is worked out from the bounding box
    // instead.
    if (centre.empty()) centre = ToVec(ladder->v.absmin) + ToVec(ladder->v.size) * 0.5f;
    TraceResult tr{};
    // Without this engine function the normal stays zero and the target is the node itself, still
    // 29 units higher when climbing.
    if (engine().has<EngineSlot::TraceModel>()) {
      float from[3] = {pathOrigin.x, pathOrigin.y, pathOrigin.z};
      float to[3] = {centre.x, centre.y, centre.z};
      engine().call<EngineSlot::TraceModel>(from, to, 0, ladder, &tr);
    }
    tstd::Vec3D n = ToVec(tr.plane_normal);
    const tstd::Vec3D& node = record->origin;
    // pathOrigin still holds the node's position here, so its height against the bot's tells
    // climbing up from climbing down. The branches also shift the target to opposite sides of the
    // ladder surface.
    if (pathOrigin.z >= v.origin[2]) {
      ladderUp = true;
      pathOrigin = tstd::Vec3D(node.x - n.x, node.y - n.y, node.z - n.z + 29.0f);
    } else {
      ladderUp = false;
      pathOrigin = node + n;
    }
    return;
  }
  if (record == nullptr) return;
  float radius = record->radius;
  if (!(radius > 0.0f)) return;
  // This comes before the NarrowPlace test, so a narrow node with a small radius is still
  // jittered, while a wide one keeps its exact position.
  if (radius <= 16.0f) return JitterPathOrigin();
  if ((record->flags & NarrowPlace) != 0) return;
  if (path.remaining() <= 1) return JitterPathOrigin();
  tstd::Random& shared = tstd::RandomInstance();
  tstd::Vec3D here = origin();
  tstd::Vec3D best = pathOrigin;
  float best_distance = -1.0f;
  // Of five random spots inside the radius the one nearest the bot wins, which cuts corners and
  // spreads out bots sharing a route.
  for (int i = 0; i < 5; ++i) {
    float angle = shared.get_float(0.0f, 1.0f) * 360.0f * kDegrees;
    float distance = random.get_float(0.0f, 1.0f) * radius;
    tstd::Vec3D candidate = pathOrigin + tstd::Vec3D(std::cos(angle) * distance, std::sin(angle) * distance, 0.0f);
    TraceResult tr{};
    g.TraceHull(candidate + tstd::Vec3D(0, 0, 36.0f), candidate, kTraceIgnoreMonsters, 3, entity, tr);
    // A spot where the ducking hull does not fit is replaced by the node centre, which then
    // competes like the others.
    if (tr.fraction < 1.0f || tr.startsolid != 0 || tr.allsolid != 0) candidate = pathOrigin;
    float d = (candidate - here).length_sq();
    if (best_distance < 0.0f || d < best_distance) {
      best_distance = d;
      best = candidate;
    }
  }
  pathOrigin = best;
}

void Bot::JitterPathOrigin() {
  const Node* record = CurrentNodeRecord();
  if (entityVars == nullptr || record == nullptr) return;
  // The yaw stays within 90 degrees of the bot's facing, so the shift points ahead and not back: a
  // roll of 0.75 turns it by 45 degrees.
  float yaw = tstd::Math::normalize_angle(random.get_float(0.0f, 1.0f) * 180.0f - 90.0f + entityVars->angles[1]);
  float distance = random.get_float(0.0f, 1.0f) * record->radius;
  tstd::Vec3D forward;
  tstd::Vec3D(entityVars->angles[0], yaw, 0.0f).make_vectors(&forward, nullptr, nullptr);
  pathOrigin += forward * distance;
}

Edict* Bot::LookupButton(tstd::StringRef target, bool ignoreVisibility, bool skipTriggers) {
  if (target.length == 0 || entityVars == nullptr) return nullptr;
  char name[256];
  // The reference carries a length and the engine wants a terminated string, so the name is
  // copied. Names of 256 characters or more are refused, not cut short, since a cut name could
  // match another entity.
  if (target.length >= sizeof name) return nullptr;
  std::memcpy(name, target.data, target.length);
  name[target.length] = '\0';
  // Clears the last search; otherwise an old, nearer find would win over every candidate of this
  // one.
  buttonSearch = ButtonSearch{};
  buttonSearch.ignoreVisibility = ignoreVisibility;
  buttonSearch.skipTriggers = skipTriggers;
  if (!engine().has<EngineSlot::FindEntityByString>()) return nullptr;
  Game& g = game();
  Edict* e = engine().call<EngineSlot::FindEntityByString>(nullptr, "target", name);
  // A bounded walk: the engine hands back each entity once.
  for (int guard = 0; guard < 8192 && g.IsValidEntity(e); ++guard) {
    if ((e->v.flags & kFlagClient) == 0 && LookupButtonFilter(e) == EntitySearchResult::Stop) break;
    e = engine().call<EngineSlot::FindEntityByString>(e, "target", name);
  }
  return buttonSearch.found;
}

EntitySearchResult Bot::LookupButtonFilter(Edict* candidate) {
  Game& g = game();
  if (candidate == nullptr) return EntitySearchResult::Continue;
  if (buttonSearch.skipTriggers && std::strncmp(g.ClassName(candidate), "trigger_", 8) == 0)
    return EntitySearchResult::Continue;
  tstd::Vec3D o = g.GetEntityOrigin(candidate);
  if (!buttonSearch.ignoreVisibility) {
    TraceResult tr{};
    g.TraceLine(eyes(), o, kTraceIgnoreMonsters, entity, tr);
    // The trace may stop at the candidate's own surface, so hitting it counts as seen, as does
    // covering more than 95 percent of the way.
    if (tr.hit != candidate && !(tr.fraction > 0.95f)) return EntitySearchResult::Continue;
  }
  float d = (o - origin()).length_sq();
  // Keeps the nearest to the bot; at equal distance the earlier one stays.
  if (d < buttonSearch.best) {
    buttonSearch.best = d;
    buttonSearch.found = candidate;
  }
  return EntitySearchResult::Continue;
}

// Walks the shortest path from the node nearest the point towards the bot and takes the first node
// visible from the bot's own. That is where something coming from the point would first show up.
int32_t Bot::FindAimingNode(const tstd::Vec3D& point, int32_t& hops) {
  EnsureCurrentNode();
  const Graph& g = graph();
  hops = 0;
  if (!g.in_range(currentNode)) return -1;
  int32_t start = g.FindNearestNode(point, 9999999.0f, -1);
  if (!g.in_range(start)) return -1;
  struct Walk {
    int32_t from;
    int32_t visited = 0;
    int32_t found = -1;
    bool reached = false;
  } walk{currentNode};
  const Vistable& table = Vistable::instance();
  // The walk hands over every node from the start on; once one is taken the rest are refused.
  NodeCallback visit = [&walk, &table](int32_t node) {
    if (walk.found >= 0) return false;
    // Counts the start and the found node too: two hidden nodes followed by a visible one give 3
    // hops.
    ++walk.visited;
    if (node == walk.from) walk.reached = true;
    if (table.Entry(walk.from, node) != kBlocked) {
      walk.found = node;
      return false;
    }
    return true;
  };
  PathPlanner::instance().WalkShortestPath(start, currentNode, visit);
  hops = walk.visited;
  if (walk.found >= 0) return walk.found;
  // Tells two failures apart: -1 when the walk arrived without a visible node, the current node
  // when it never arrived.
  return walk.reached ? -1 : currentNode;
}

int32_t Bot::PickNodeAround() {
  EnsureCurrentNode();
  const Graph& g = graph();
  if (g.node_count() == 0) return -1;
  struct Candidate {
    int32_t node;
    float distance;
    int32_t visible;
  } kept[5];
  int32_t count = 0;
  const Vistable& table = Vistable::instance();
  tstd::Vec3D here = origin();
  if (g.in_range(currentNode)) {
    for (int32_t i = 0; i < g.node_count(); ++i) {
      if (i == currentNode || table.Entry(currentNode, i) == kBlocked) continue;
      const Node& n = g.node(i);
      float d = (n.origin - here).length_sq();
      // Leaves out nodes nearer than 192 units (36864 is 192 squared).
      if (!(d >= 36864.0f)) continue;
      Candidate c{i, d, static_cast<int32_t>(n.visibleStand) + static_cast<int32_t>(n.visibleCrouch)};
      if (count < 5) {
        kept[count++] = c;
        continue;
      }
      for (Candidate& k : kept)
        if (k.visible <= c.visible && k.distance < c.distance) {
          k = c;
          break;
        }
    }
  }
  if (count > 0) return kept[random.get_int(0, count - 1)].node;
  if (!lastEnemyOrigin.empty()) {
    int32_t hops = 0;
    int32_t r = FindAimingNode(lastEnemyOrigin, hops);
    // More than one hop means the node by the enemy's last position was itself hidden, so this is
    // a point on the way from it.
    if (g.in_range(r) && r != currentNode && hops > 1 && table.Entry(r, currentNode) != kBlocked) return r;
  }
  return tstd::RandomInstance().get_int(0, g.node_count() - 1);
}

bool Bot::IsNodeOccupied(int32_t node, bool ignoreMoving) {
  const Graph& g = graph();
  // An invalid node counts as occupied, so callers looking for a free one pass over it.
  if (!g.in_range(node)) return true;
  if (entityVars == nullptr || entityVars->solid == 0) return false;
  const Node& n = g.node(node);
  float limit = 32.0f;
  if (n.radius > 0.0f) {
    // Twice the radius, held between 64 and 120: radius 20 gives 64, 50 gives 100 and 80 gives
    // 120.
    limit = n.radius * 2.0f;
    limit = limit < 64.0f ? 64.0f : limit > 120.0f ? 120.0f : limit;
  }
  tstd::Vec3D here = origin();
  ClientTable& clients = ClientTable::instance();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& c = clients.entry(i);
    if (c.entity == nullptr || c.entity == entity || (c.flags & kClientUsed) == 0 || (c.flags & kClientAlive) == 0 ||
        c.team != team)
      continue;
    // Teammates 320 units or more from this bot are ignored, even if they stand on the node.
    if (!((c.origin - here).length_sq() < 102400.0f)) continue;
    const float* velocity = c.entity->v.velocity;
    // A moving teammate is skipped completely, including the claim test on his current and
    // previous node below.
    if (ignoreMoving && velocity[0] * velocity[0] + velocity[1] * velocity[1] > 0.0f) continue;
    if ((c.origin - n.origin).length_sq() < limit * limit) return true;
    // A living bot also holds the node it is heading for and the one it came from, even when it
    // stands elsewhere.
    if (Bot* other = roster().FindBot(c.entity); other != nullptr && other != this && other->alive &&
                                                 (other->currentNode == node || other->previousNodes[0] == node))
      return true;
  }
  return false;
}

bool Bot::CanReachNodeDirectly(int32_t node) {
  const Graph& g = graph();
  if (!g.in_range(node) || entityVars == nullptr) return false;
  const Node& n = g.node(node);
  tstd::Vec3D here = origin();
  if (!((n.origin - here).length_sq() <= 1048576.0f)) return false;
  // In deep water the height limits, the occupancy test and the trace are all skipped; being
  // within 1024 units is enough.
  if (entityVars->waterlevel == 2 || entityVars->waterlevel == 3) return true;
  // Within 16 units horizontally of a ladder node the height limits are lifted, since the bot can
  // climb to it.
  bool ladder_beside = (n.flags & Ladder) != 0 && HorizontalDistanceSq(n.origin, here) < 256.0f;
  if (!ladder_beside && (n.origin.z > here.z + 62.0f || n.origin.z < here.z - 100.0f)) return false;
  if (IsNodeOccupied(node, true)) return false;
  TraceResult tr{};
  game().TraceLine(here, n.origin, kTraceIgnoreMonsters, entity, tr);
  return tr.fraction >= 1.0f && tr.allsolid == 0 && tr.startsolid == 0;
}

bool Bot::IsOtherValidNode(int32_t node) { return graph().in_range(node) && node != currentNode; }

void Bot::EnsureCurrentNode() {
  // On an empty graph the search gives -1, which SetCurrentNode ignores, so callers must still
  // check the node.
  if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
}

// Sorts in place, lowest practice value first, as seen by the bot's team from its current node.
// Equal values keep their order.
void Bot::SortNodesByPracticeValue(int32_t* nodes, int32_t count) {
  const Graph& g = graph();
  if (nodes == nullptr || count < 2 || (team != 0 && team != 1) || !g.in_range(currentNode)) return;
  Practice& p = practice();
  auto value = [&](int32_t node) { return p.GetValue(team, currentNode, node); };
  // Each swap removes one inversion, so the passes end; the bound is a guard all the same.
  for (int32_t pass = 0; pass < count; ++pass) {
    bool swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      int32_t a = nodes[i], b = nodes[i + 1];
      // An invalid entry stays put and nothing moves across it, so the stretches on either side
      // are sorted separately.
      if (!g.in_range(a) || !g.in_range(b)) continue;
      if (value(b) < value(a)) {
        nodes[i] = b;
        nodes[i + 1] = a;
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

bool Graph::IsSearchedGoal(int32_t node) const {
  for (size_t i = 0; i < searchedGoals.length(); ++i)
    if (searchedGoals[i] == node) return true;
  return false;
}

}  // namespace bot
