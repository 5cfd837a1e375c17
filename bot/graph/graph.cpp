// The graph stand-in: one node per spawn point, nearest/farthest/radius queries.
#include "graph/graph.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/game.h"

namespace bot {

namespace {
const char* const kSpawnClasses[] = {"info_player_deathmatch", "info_player_start", "info_vip_start"};
}

Graph& Graph::instance() {
  static Graph graph;
  return graph;
}

void Graph::LoadGraphData() {
  nodes.clear();
  if (!engine().has<EngineSlot::FindEntityByString>()) return;
  for (const char* cls : kSpawnClasses) {
    Edict* e = nullptr;
    while ((e = engine().call<EngineSlot::FindEntityByString>(e, "classname", cls)) != nullptr) {
      if (e->free != 0) continue;
      Node n;
      n.index = node_count();
      n.origin = tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2]);
      nodes.push(n);
    }
  }
}

void Graph::Reset() {
  nodes.clear();
  changed = false;
  light_levels.store(false);
}

void Graph::ComputeLightLevels() { light_levels.exchange(true); }

int32_t Graph::FindNearestNode(const tstd::Vec3D& point, float radius, int32_t flags) const {
  int32_t best = -1;
  float best_distance = radius;
  for (size_t i = 0; i < nodes.length(); ++i) {
    if (flags != -1 && (nodes[i].flags & flags) == 0) continue;
    float d = (nodes[i].origin - point).length();
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

int32_t Graph::FindFarthestNode(const tstd::Vec3D& point, float radius) const {
  int32_t best = -1;
  float best_distance = radius;
  for (size_t i = 0; i < nodes.length(); ++i) {
    float d = (nodes[i].origin - point).length();
    if (d > best_distance) {
      best_distance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

tstd::Array<int32_t> Graph::CollectNodesInRadius(float radius, const tstd::Vec3D& point, int32_t flags) const {
  tstd::Array<int32_t> out;
  for (size_t i = 0; i < nodes.length(); ++i) {
    if (flags != -1 && (nodes[i].flags & flags) == 0) continue;
    if ((nodes[i].origin - point).length() <= radius) out.push(static_cast<int32_t>(i));
  }
  return out;
}

bool Graph::IsNodeReachable(const tstd::Vec3D& from, const tstd::Vec3D& to, float height_limit) const {
  return to.z - from.z <= height_limit;
}

}  // namespace bot
