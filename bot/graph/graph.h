// Graph: the current map's navigation graph (the least form: nodes at spawn points and the queries).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/names.h"
#include "support/array.h"
#include "support/string.h"
#include "support/vector.h"

namespace bot {

// One link slot of a node.
struct NodeLink {
  int16_t target = -1;  // -1: empty slot
  int32_t flags = 0;
  int32_t distance = 0;  // stored distance
};

// One graph node (its fields as other subsystems read them).
struct Node {
  int32_t index = 0;
  tstd::Vec3D origin;
  int32_t flags = 0;
  float radius = 0.0f;
  float light = 0.0f;
  NodeLink links[8];
};

class Graph {
 public:
  static Graph& instance();

  // Loads the current map's graph; this form puts a node at every spawn point.
  void LoadGraphData();
  void Reset();
  void DrawEditor() {}
  void ComputeLightLevels();
  void MarkNarrowNodes() {}
  int32_t FindNearestNode(const tstd::Vec3D& point, float radius = 9999.0f, int32_t flags = -1) const;
  int32_t FindFarthestNode(const tstd::Vec3D& point, float radius) const;
  tstd::Array<int32_t> CollectNodesInRadius(float radius, const tstd::Vec3D& point, int32_t flags = -1) const;
  bool IsNodeReachable(const tstd::Vec3D& from, const tstd::Vec3D& to, float height_limit) const;

  int32_t node_count() const { return static_cast<int32_t>(nodes.length()); }
  const Node& node(int32_t i) const { return nodes[static_cast<size_t>(i)]; }

  tstd::Array<Node> nodes;
  bool changed = false;  // unsaved edits: no bot is created
  bool editing = false;
  struct Edict* editor = nullptr;  // the editing user
  std::atomic<bool> light_levels{false};
  uint64_t round_marker = 0;
  String author;
  String modifier;

 private:
  Graph() = default;
};

inline Graph& graph() { return Graph::instance(); }

}  // namespace bot
