// Read-only graph questions: nearest, closest and farthest nodes, nodes in a radius, links, and the movement tests.
#include <algorithm>
#include <cmath>

#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "support/random.h"

namespace bot {

namespace {
constexpr float kDefaultDistance = 9999999.0f;
constexpr int32_t kBucketMinNodes = 163;  // bucket search only above this many nodes
constexpr float kBucketMaxDistance = 256.0f;
constexpr int kIgnoreMonsters = 1;
constexpr int kCrouchHull = 3;

// The tolerance is 0.001 for small values and grows with large ones. Around kDefaultDistance it is
// about 10 units, so a limit that lost some precision is still recognised.
bool ApproxEqual(float a, float b) {
  float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(0.001f, 1e-6f * scale);
}

// A flags value of -1 accepts any node, while 0 accepts none. With several bits set, one in common
// is enough.
bool Matches(const Node& n, int32_t flags) { return flags == -1 || (n.flags & flags) != 0; }

// A game variable read at each use: the console's bound reference when there is one, else the engine's record.
float GameVariable(const char* name) {
  if (ConVar* var = ConVarRegistry::instance().Find(name); var != nullptr && var->bound()) return var->value();
  if (EngineVariableRecord* record = game().FindEngineVariable(name)) return record->value;
  // A variable found nowhere reads as 0, which the movement tests below treat as unusable.
  return 0.0f;
}

// Looks for the floor up to 1000 units below the point. The drop is the clear part of that line,
// so a fraction of 0.036 means the floor is 36 units down.
void TraceDown(const tstd::Vec3D& from, tstd::Vec3D& ground, float& drop) {
  float start[3] = {from.x, from.y, from.z};
  float end[3] = {from.x, from.y, from.z - 1000.0f};
  TraceResult tr{};
  tr.fraction = 1.0f;
  engine().call<EngineSlot::TraceLine>(start, end, kIgnoreMonsters, nullptr, &tr);
  ground = tstd::Vec3D(tr.endpos[0], tr.endpos[1], tr.endpos[2]);
  drop = tr.fraction * 1000.0f;
}
}  // namespace

// The pointer leads into the node's own links, so it must not be kept across changes to the graph.
const Link* Graph::GetLink(int32_t from, int32_t to) const {
  if (!in_range(from) || !in_range(to)) return nullptr;
  for (const Link& link : node(from).links)
    if (link.index == to) return &link;
  return nullptr;
}

// Both limits are strict: a node exactly at maxDistance is not found, and of two equally near
// nodes the lower index wins. Returns -1 when nothing matches.
int32_t Graph::FindNearestNodeByScan(const tstd::Vec3D& origin, float maxDistance, int32_t flags) const {
  int32_t best = -1;
  float bestDistance = maxDistance;
  for (size_t i = 0; i < nodes.length(); ++i) {
    if (!Matches(nodes[i], flags)) continue;
    float d = nodes[i].origin.distance(origin);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// A bucket search that falls back to the full scan whenever the bucket is missing, too small or
// holds no match, so -1 is only returned after the scan has looked at the whole graph.
int32_t Graph::FindNearestNode(const tstd::Vec3D& origin, float maxDistance, int32_t flags) const {
  // Limits between 256 and the default go straight to the scan, because nodes that far away may
  // lie outside the bucket around the origin.
  if (node_count() > kBucketMinNodes &&
      (maxDistance <= kBucketMaxDistance || ApproxEqual(maxDistance, kDefaultDistance))) {
    const tstd::Array<int32_t>* bucket = LocateBucket(origin);
    if (bucket != nullptr && bucket->length() > 7) {
      int32_t best = -1;
      float bestDistance = maxDistance;
      for (size_t k = 0; k < bucket->length(); ++k) {
        int32_t i = (*bucket)[k];
        if (!in_range(i) || !Matches(node(i), flags)) continue;
        float d = node(i).origin.distance(origin);
        // Buckets need not be in index order, so ties are settled explicitly for the lower index,
        // as in the scan. The best != -1 test keeps out a node exactly at the limit.
        if (d < bestDistance || (d == bestDistance && best != -1 && i < best)) {
          bestDistance = d;
          best = i;
        }
      }
      if (best != -1) return best;
    }
  }
  return FindNearestNodeByScan(origin, maxDistance, flags);
}

int32_t Graph::FindClosestNode(const tstd::Vec3D& origin, float maxDistance) const {
  return FindNearestNodeByScan(origin, maxDistance, -1);
}

int32_t Graph::FindFarthestNode(const tstd::Vec3D& origin, float minDistance) const {
  int32_t best = -1;
  float bestDistance = minDistance;
  for (size_t i = 0; i < nodes.length(); ++i) {
    float d = nodes[i].origin.distance(origin);
    if (d > bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// Returns nodes in the order they are found, not by distance, so a cap of 8 gives the first eight
// and not the nearest eight. A negative maxCount means no cap. A node standing at the origin is
// included.
NodeList Graph::CollectNodesInRadius(const tstd::Vec3D& origin, float radius, int32_t maxCount) const {
  NodeList out;
  auto full = [&](void) { return maxCount >= 0 && out.length() >= static_cast<size_t>(maxCount); };
  if (full()) return out;
  const tstd::Array<int32_t>* bucket = radius <= kBucketMaxDistance ? LocateBucket(origin) : nullptr;
  if (bucket != nullptr && bucket->length() >= 8) {
    for (size_t k = 0; k < bucket->length() && !full(); ++k) {
      int32_t i = (*bucket)[k];
      if (in_range(i) && node(i).origin.distance(origin) < radius) out.push(i);
    }
    return out;
  }
  for (size_t i = 0; i < nodes.length() && !full(); ++i)
    if (nodes[i].origin.distance(origin) < radius) out.push(static_cast<int32_t>(i));
  return out;
}

// Walks the straight line in steps of 5 units and measures the floor under each point. It fails
// where the floor falls away by more than a step between two samples.
bool Graph::IsGroundContinuous(const tstd::Vec3D& from, const tstd::Vec3D& to) const {
  float step = GameVariable("sv_stepsize");
  if (!(step > 0.0f)) return false;
  float horizontal = from.distance2d(to);
  // With almost no horizontal distance there is no floor to follow, so only the climb counts and a
  // lower goal passes.
  if (horizontal < 1.0f) return to.z - from.z <= step;
  tstd::Vec3D direction = (to - from) / from.distance(to);
  tstd::Vec3D point = from;
  tstd::Vec3D ground;
  float drop = 0.0f;
  TraceDown(point, ground, drop);
  // The ground point lies below the path, so it is compared with the goal across the floor; the step
  // count is bounded so that a goal above the floor cannot keep the walk going.
  int limit = static_cast<int>(from.distance(to) / 5.0f) + 2;
  for (int i = 0; i < limit && ground.distance2d(to) > 5.0f; ++i) {
    point += direction * 5.0f;
    tstd::Vec3D next;
    float nextDrop = 0.0f;
    TraceDown(point, next, nextDrop);
    // With a step size of 18, a drop going from 36 to 50 passes and one from 36 to 60 fails. Only
    // a growing drop is tested, so a floor rising towards the path does not stop the walk here.
    if (nextDrop - drop > step) return false;
    ground = next;
    drop = nextDrop;
  }
  return true;
}

// Tests whether running off an edge at 200 units per second lands near the goal, then traces the
// arc for obstacles.
bool Graph::IsFallReachable(const tstd::Vec3D& from, const tstd::Vec3D& to) const {
  float gravity = GameVariable("sv_gravity");
  float h = from.distance2d(to);
  float dz = to.z - from.z;
  if (h < 1.0f) return dz < 0.0f;
  if (dz >= 0.0f || std::fabs(gravity) < 0.01f) return false;
  float t = h / 200.0f;
  // At a gravity of 800, a goal 200 units away takes 1 second and a fall of 400, so it must lie
  // 368 to 432 units below the start.
  if (std::fabs(from.z - gravity / 2.0f * t * t - to.z) > 32.0f) return false;
  // About one segment per 15 units: 100 units give 6, 20 units are raised to 2, and 300 are held
  // at 16.
  int n = std::clamp(static_cast<int>(h / 15.0f), 2, 16);
  float ux = (to.x - from.x) / h;
  float uy = (to.y - from.y) / h;
  float previous[3] = {from.x, from.y, from.z};
  for (int i = 1; i <= n; ++i) {
    float s = static_cast<float>(i) * t / static_cast<float>(n);
    float point[3] = {from.x + 200.0f * s * ux, from.y + 200.0f * s * uy, from.z - gravity / 2.0f * s * s};
    TraceResult tr{};
    tr.fraction = 1.0f;
    engine().call<EngineSlot::TraceHull>(previous, point, kIgnoreMonsters, kCrouchHull, nullptr, &tr);
    if (!ApproxEqual(tr.fraction, 1.0f)) return false;
    // The next segment starts where this one ended, so the hull follows the curve without gaps.
    for (int k = 0; k < 3; ++k) previous[k] = point[k];
  }
  return true;
}

// Kinds 0 to 5 pick from the lists in the order below and 6 from the whole graph. Returns -1 for
// another kind or when there is nothing to draw from.
int32_t Graph::RandomNodeOfKind(int32_t kind) const {
  if (kind < 0 || kind > 6 || nodes.empty()) return -1;
  const NodeList* lists[] = {&terroristPoints, &ctPoints, &goalPoints, &campPoints, &sniperPoints, &rescuePoints};
  // The kind < 6 test must come first, as the array has no entry for 6.
  if (kind < 6 && lists[kind]->empty()) return -1;
  const ModeWalls& walls = ModeWalls::instance();
  int32_t draw = -1;
  // Returns the first draw outside the mode walls. If eight draws don't give one, the last valid
  // draw is returned even though it is inside a wall.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int32_t next =
        kind == 6 ? tstd::RandomInstance().get_int(0, node_count() - 1) : *const_cast<NodeList*>(lists[kind])->random();
    if (in_range(next)) draw = next;  // an invalid draw keeps the previous one
    if (draw == -1) continue;
    if (!walls.active() || !walls.IsInsideWall(node(draw).origin)) return draw;
  }
  return draw;
}

}  // namespace bot
