// Walking fixtures: box-world maps and their hand graphs (an L-shaped corridor, a ladder column, a gap with a jump
// link, a 45-unit rise, a closed door, an illusionary brush, water over a rising floor).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graph/graph.h"

namespace bot::test {

// One hand-placed node: where, its flags and radius, and its links (a negative target marks a jump link).
struct HandNode {
  HandNode(float x_, float y_, float z_, int32_t flags_ = 0, float radius_ = 0.0f, std::vector<int> links_ = {})
      : x(x_), y(y_), z(z_), flags(flags_), radius(radius_), links(std::move(links_)) {}
  float x, y, z;
  int32_t flags;
  float radius;
  std::vector<int> links;
};

// Lays the hand graph into the graph: numbers, links with their distances, buckets and lists.
inline void LayHandGraph(Graph& g, const std::vector<HandNode>& spec, const tstd::Vec3D& jumpVelocity = {}) {
  g.nodes.clear();
  for (size_t i = 0; i < spec.size(); ++i) {
    Node n{};
    n.number = static_cast<int32_t>(i);
    n.flags = spec[i].flags;
    n.origin = tstd::Vec3D(spec[i].x, spec[i].y, spec[i].z);
    n.radius = spec[i].radius;
    n.light = 50.0f;
    for (Link& l : n.links) l.index = -1;
    g.nodes.push(n);
  }
  for (size_t i = 0; i < spec.size(); ++i) {
    int slot = 0;
    for (int target : spec[i].links) {
      bool jump = target < 0;
      int to = jump ? -target - 1 : target;
      Link& l = g.nodes[i].links[slot++];
      l.index = static_cast<int16_t>(to);
      l.distance = static_cast<int32_t>(g.nodes[i].origin.distance(g.nodes[static_cast<size_t>(to)].origin));
      if (jump) {
        l.flags = static_cast<uint16_t>(LinkFlag::Jump);
        l.velocity = jumpVelocity;
      }
    }
  }
  g.FillBuckets();
  g.InitNodeLists();
}

// A jump link to node n in a HandNode's links.
constexpr int JumpTo(int n) { return -n - 1; }

// ---- the L-shaped corridor: 128 wide, east along y = 0, then north along x = 640 ----

constexpr const char* kCorridorMap =
    "box -200 -200 -16 900 1000 0 tex=floor\n"
    "box -200 -200 0 900 -64 200 tex=wall\n"
    "box -200 -64 0 -64 1000 200 tex=wall\n"
    "box 704 -64 0 900 1000 200 tex=wall\n"
    "box -64 832 0 704 1000 200 tex=wall\n"
    "box -64 64 0 576 832 200 tex=wall\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

// Twelve nodes 128 apart: six along the first leg, six up the second; the path from 0 to 11 is 1408 units.
inline std::vector<HandNode> CorridorNodes() {
  std::vector<HandNode> nodes;
  for (int i = 0; i < 6; ++i) nodes.push_back({128.0f * i, 0, 36});
  for (int i = 1; i <= 6; ++i) nodes.push_back({640, 128.0f * i, 36});
  for (int i = 0; i < 12; ++i) {
    if (i > 0) nodes[i].links.push_back(i - 1);
    if (i < 11) nodes[i].links.push_back(i + 1);
  }
  return nodes;
}
constexpr float kCorridorPathLength = 1408.0f;

// ---- the ladder column: a 200-unit platform face with a ladder in front of it ----

constexpr const char* kLadderMap =
    "box -200 -200 -16 600 200 0 tex=floor\n"
    "box 100 -200 0 600 200 200 tex=wall\n"
    "ladder 90 -24 0 100 24 200\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

// The top two nodes sit 14 units above standing height on the platform, so that the climb carries the bot over
// the edge before it turns to walk on.
inline std::vector<HandNode> LadderNodes() {
  return {
      {0, 0, 36, 0, 0, {1}},           {80, 0, 36, Ladder, 0, {0, 2}}, {80, 0, 136, Ladder, 0, {1, 3}},
      {80, 0, 250, Ladder, 0, {2, 4}}, {180, 0, 250, 0, 0, {3}},
  };
}

// ---- a 48-unit gap between two floors over a deep pit, crossed by a jump link ----

constexpr const char* kGapMap =
    "box -200 -200 -16 100 200 0 tex=floor\n"
    "box 148 -200 -16 500 200 0 tex=floor\n"
    "box -200 -200 -416 500 200 -400 tex=pit\n"
    "point info_player_deathmatch 0 0 36\n"
    "point info_player_start 0 0 36\n";

inline std::vector<HandNode> GapNodes() {
  return {
      {0, 0, 36, 0, 0, {1}},
      {84, 0, 36, 0, 0, {0, JumpTo(2)}},
      {164, 0, 36, 0, 0, {JumpTo(1), 3}},
      {320, 0, 36, 0, 0, {2}},
  };
}

// ---- the walk tests' small worlds: each a floor at z 0 and one feature between x 200 and 400 ----

// A block whose top lies 45 units above the floor.
constexpr const char* kRiseMap =
    "box -400 -400 -16 800 400 0 tex=floor\n"
    "box 200 -200 0 400 200 45 tex=block\n";

// A closed door across the way.
constexpr const char* kClosedDoorMap =
    "box -400 -400 -16 800 400 0 tex=floor\n"
    "box -400 -400 0 800 -64 128 tex=wall\n"
    "box -400 64 0 800 400 128 tex=wall\n"
    "brush func_door 200 -64 0 216 64 128 targetname=gate\n";

// A brush one can walk through.
constexpr const char* kIllusionaryMap =
    "box -400 -400 -16 800 400 0 tex=floor\n"
    "brush func_illusionary 200 -64 0 216 64 128\n";

// Water 60 deep over a floor that rises in three 20-unit steps.
constexpr const char* kWaterOverRiseMap =
    "box -400 -400 -16 800 400 0 tex=floor\n"
    "box 200 -200 0 800 200 20 tex=step\n"
    "box 300 -200 20 800 200 40 tex=step\n"
    "box 400 -200 40 800 200 60 tex=step\n"
    "water -400 -400 0 800 400 60\n";

}  // namespace bot::test
