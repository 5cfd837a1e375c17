// The expansion probe: standing room at one offset from a node, reachable from the graph and back, becomes a node.
#include <cmath>

#include "engine/game.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace bot {

namespace {

constexpr int kCrouchHull = 3;
constexpr float kProbeRaise = 19.0f;
constexpr float kFloorReach = 999.0f;
constexpr float kHeadRoom = 36.0f;
constexpr float kLinkReach = 250.0f;

bool Full(float fraction) { return std::fabs(fraction - 1.0f) <= 0.001f; }

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

tstd::Vec3D End(const TraceResult& tr) { return tstd::Vec3D(tr.endpos[0], tr.endpos[1], tr.endpos[2]); }

// The first node at the smallest distance strictly within the radius; -1 for none.
int32_t NearestWithin(const Graph& g, const tstd::Vec3D& p, float radius) {
  int32_t best = -1;
  float bestSq = radius * radius;
  for (int32_t i = 0; i < g.node_count(); ++i) {
    const float sq = (g.node(i).origin - p).length_sq();
    if (sq < bestSq) {
      bestSq = sq;
      best = i;
    }
  }
  return best;
}

}  // namespace

void GraphAnalyze::ProbeAndAddNode(const tstd::Vec3D& from, const tstd::Vec3D& to, float d) {
  if (!Finite(from) || !Finite(to)) return;
  Graph& g = graph();
  Game& world = game();
  const float r = 0.75f * d;
  TraceResult a{};
  world.TraceHull(from, to + tstd::Vec3D(0, 0, kProbeRaise), kTraceIgnoreMonsters, kCrouchHull, nullptr, a);
  // Glass and other weak breakables do not stop the probe: the bots shoot their way through.
  if (!Full(a.fraction) && !Breakables::instance().IsShootable(a.hit, false)) return;
  const tstd::Vec3D e = End(a);
  if (NearestWithin(g, e, r) != -1) return;
  TraceResult b{};
  world.TraceHull(e, e - tstd::Vec3D(0, 0, kFloorReach), kTraceIgnoreMonsters, kCrouchHull, nullptr, b);
  if (Full(b.fraction)) return;
  const tstd::Vec3D p = End(b) + tstd::Vec3D(0, 0, kProbeRaise);
  if (NearestWithin(g, p, r) != -1) return;
  const int32_t nearest = NearestWithin(g, p, kLinkReach);
  if (nearest == -1) return;
  TraceResult c{};
  world.TraceLine(p, p + tstd::Vec3D(0, 0, kHeadRoom), kTraceIgnoreMonsters, nullptr, c);
  crouch = !Full(c.fraction);
  const tstd::Vec3D s = crouch ? p - tstd::Vec3D(0, 0, 18) : p;
  const tstd::Vec3D n = g.node(nearest).origin;
  const bool walk = g.IsNodeReachable(n, s, 45.0f) && g.IsNodeReachable(s, n, 45.0f);
  if (!walk && !(g.IsJumpReachable(s, n) && g.IsJumpReachable(n, s))) return;
  g.AddNode(AddNormal, crouch ? p - tstd::Vec3D(0, 0, 9) : p);
}

}  // namespace bot
