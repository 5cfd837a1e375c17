// Measured node properties: the radius a bot may stray beside a node and narrow places.
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/string.h"

namespace bot {

namespace {
// Measures the free space around nodes with engine traces. CalculateNodeRadius tests growing rings
// of hull probes around one node and stores a radius held back from the first ring that fails.
// MarkNarrowNodes runs once per graph, tracing from each eligible node relative to its links and
// setting NarrowPlace where the world is hit more than once.
constexpr int32_t kNoRadiusFlags = Crouch | Goal | Ladder | Rescue | Camp;  // 0xF4
constexpr int kProbes = 18;
constexpr float kProbeYawStep = 20.0f;
// Added to the ring's radius, so the permitted drop grows outwards: 92 units at radius 32 and 172
// at 112.
constexpr float kGroundDepth = 60.0f;
constexpr float kHeadRoom = 34.0f;
constexpr float kNarrowProbe = 178.0f;
constexpr int kCrouchHull = 3;
constexpr int32_t kEditorOn = 2;

// Through the binding's wrapper, which turns our flag into the engine's monster bit.
TraceResult Hull(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  TraceResult tr{};
  // Preset to a full, unobstructed trace, so a result left unfilled reads as clear.
  tr.fraction = 1.0f;
  game().TraceHull(a, b, kTraceIgnoreMonsters, kCrouchHull, nullptr, tr);
  return tr;
}

// Compares hashes of the whole name, so just these two classes match; the two constants are hashed
// once, on first use.
bool IsDoorClass(const char* name) {
  static const uint32_t kDoor = tstd::Strings::fnv1a("func_door", 9);
  static const uint32_t kRotatingDoor = tstd::Strings::fnv1a("func_door_rotating", 18);
  const uint32_t h = tstd::Strings::fnv1a(name, std::strlen(name));
  return h == kDoor || h == kRotatingDoor;
}

// The probe point lies inside a door: doors move, so nothing beside the node is safe.
bool InsideDoor(const tstd::Vec3D& p) {
  TraceResult tr{};
  tr.fraction = 1.0f;
  // Start and end are the same point, so what is hit is whatever encloses it.
  game().TraceLine(p, p, kTraceIgnoreMonsters, nullptr, tr);
  Edict* hit = tr.hit;
  Game& g = game();
  return hit != nullptr && hit->free == 0 && hit != g.world && g.EntityIndex(hit) > 0 && IsDoorClass(g.ClassName(hit));
}
}  // namespace

void Graph::CalculateNodeRadius(int32_t index) {
  if (!in_range(index)) return;
  Node& n = nodes[static_cast<size_t>(index)];
  // Set first, so that each early return below leaves a radius of 0.
  n.radius = 0.0f;
  if ((n.flags & kNoRadiusFlags) != 0 || learnJump) return;
  for (const Link& l : n.links)
    if (l.index >= 0 && in_range(l.index) && (node(l.index).flags & Ladder) != 0) return;
  const tstd::Vec3D origin = n.origin;
  float radius = 0.0f;
  bool failed = false;
  // Rings at 32, 48, 64, 80, 96 and 112; the first failed probe ends both loops.
  for (float r = 32.0f; r <= 112.0f && !failed; r += 16.0f) {
    radius = r;
    for (int i = 0; i < kProbes && !failed; ++i) {
      const float yaw = static_cast<float>(i) * kProbeYawStep * 3.14159265f / 180.0f;
      const tstd::Vec3D u(std::cos(yaw), std::sin(yaw), 0.0f);
      // q lies opposite p, so ground is checked on both sides of the node in one step.
      const tstd::Vec3D p = origin + u * r, q = origin - u * r;
      if (Hull(p, p).fraction < 1.0f) {
        if (InsideDoor(p)) {
          // A door sets the radius to 0 at any ring, unlike other obstacles, which only limit it.
          n.radius = 0.0f;
          return;
        }
        failed = true;
      } else if (!(Hull(p, p - tstd::Vec3D(0, 0, r + kGroundDepth)).fraction < 1.0f) ||
                 !(Hull(q, q - tstd::Vec3D(0, 0, r + kGroundDepth)).fraction < 1.0f) ||
                 Hull(p, p + tstd::Vec3D(0, 0, kHeadRoom)).fraction < 1.0f) {
        failed = true;
      }
    }
  }
  // Failure at ring 80 gives 48, one step inside the last ring that passed (64); failure at 32
  // gives 0. With no failure the result is 96.
  const float value = failed ? radius - 32.0f : 112.0f - 16.0f;
  n.radius = value < 0.0f ? 0.0f : value;
}

void Graph::MarkNarrowNodes() {
  if (nodes.empty() || narrowMarked) return;
  // Otherwise the NarrowPlace flags already on the nodes are kept, though the pass still counts as
  // done.
  if (header.version < 2 || (editFlags & kEditorOn) != 0) {
    Game& g = game();
    for (size_t i = 0; i < nodes.length(); ++i) {
      Node& n = nodes[i];
      if ((n.flags & (Goal | Camp)) != 0) continue;
      int32_t linked = 0;
      for (const Link& l : n.links)
        if (l.index >= 0 && in_range(l.index) && static_cast<size_t>(l.index) != i) ++linked;
      // A node with more than four links is skipped with its flag untouched.
      if (linked > 4) continue;
      const tstd::Vec3D start = n.origin + tstd::Vec3D(0, 0, 16.0f);
      // Summed over all links of the node, so hits from different links add up.
      int32_t walls = 0;
      for (const Link& l : n.links) {
        if (l.index < 0 || !in_range(l.index) || static_cast<size_t>(l.index) == i) continue;
        const tstd::Vec3D delta = n.origin - node(l.index).origin;
        // Coincident origins have no direction, so a tiny upward vector stands in for one.
        tstd::Vec3D d = delta.empty() ? tstd::Vec3D(0, 0, 1.1920929e-7f) : delta.normalize();
        tstd::Vec3D angles = (d * kNarrowProbe).to_angles();
        angles.z = 0.0f;
        tstd::Vec3D forward, right, up;
        angles.make_vectors(&forward, &right, &up);
        // delta points from the neighbour to this node, so on a level link stepping back along
        // forward leads towards the neighbour. The others go to both sides and up.
        const tstd::Vec3D ends[4] = {start - forward * kNarrowProbe, start + right * kNarrowProbe,
                                     start - right * kNarrowProbe, start + up * kNarrowProbe};
        for (const tstd::Vec3D& end : ends) {
          TraceResult tr{};
          tr.fraction = 1.0f;
          g.TraceLine(start, end, 0, nullptr, tr);
          if (tr.fraction < 1.0f && tr.hit != nullptr && tr.hit == g.world) ++walls;
        }
      }
      // Cleared before the test, so a mark from an earlier measurement does not survive when the
      // space is now open.
      n.flags &= ~NarrowPlace;
      if (walls > 1) n.flags |= NarrowPlace;
    }
  }
  narrowMarked = true;
}

}  // namespace bot
