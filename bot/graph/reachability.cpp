// Whether a player can walk or jump between two points, and which nodes connect to node 0 in either direction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "support/fatal.h"
#include "support/node_queue.h"

namespace bot {

namespace {

// Judges a walk by tracing the straight line and then probing the floor depth along it, and a jump
// by solving the ballistic arc and sweeping a crouched hull along it. The marking methods instead
// follow stored links breadth-first from node 0, forwards or against their direction, and do no
// tracing. They share one preparation step, which sizes the marks, clears them and queues node 0.
// Both point tests refuse non-finite input and distances beyond autoPathDistance before they
// trace.
constexpr float kFixedRise = 45.0f;  // refused whatever step the caller allows
constexpr float kFloorProbe = 1000.0f;
constexpr float kWalkStep = 10.0f;
constexpr float kJumpSpeed = 268.0f;  // the upward speed a jump leaves the ground with
constexpr float kJumpReach = 260.0f;  // the horizontal speed a jump may carry
constexpr int kCrouchHull = 3;

// The tolerance is 0.001 until the values pass 1000, then grows with them. For trace fractions
// this means 0.9995 counts as an unobstructed trace.
bool ApproxEqual(float a, float b) {
  float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(0.001f, 1e-6f * scale);
}

bool Finite(const tstd::Vec3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A bound registered variable wins over the engine's own record. If neither exists the result is
// 0, which IsJumpReachable refuses.
float Gravity() {
  if (ConVar* var = ConVarRegistry::instance().Find("sv_gravity"); var != nullptr && var->bound()) return var->value();
  if (EngineVariableRecord* record = game().FindEngineVariable("sv_gravity")) return record->value;
  return 0.0f;
}

int Contents(const tstd::Vec3D& p) {
  // Without the engine call every point counts as empty, so the water shortcut in IsNodeReachable
  // does not apply.
  if (!engine().has<EngineSlot::PointContents>()) return kContentsEmpty;
  const float point[3] = {p.x, p.y, p.z};
  return engine().call<EngineSlot::PointContents>(point);
}

// Depth of the floor under a point, up to 1000 units.
float FloorDepth(const tstd::Vec3D& p, Edict* ignore) {
  TraceResult tr{};
  game().TraceLine(p, tstd::Vec3D(p.x, p.y, p.z - kFloorProbe), kTraceIgnoreMonsters, ignore, tr);
  // A trace that hits nothing has fraction 1 and reports 1000, so a bottomless drop and a floor
  // exactly 1000 below look the same.
  return tr.fraction * kFloorProbe;
}

// Clears the marks and sizes them to the graph; false when there is nothing to search.
bool PrepareMarks(const Graph& g, tstd::Array<uint8_t>& marks, tstd::NodeQueue& queue) {
  const size_t n = static_cast<size_t>(g.node_count());
  marks.clear();
  if (!marks.resize(n)) tstd::fatal_error("Graph: the reachability marks cannot grow");
  // The marks are already resized here, so an empty graph gives the caller an empty array rather
  // than old marks.
  if (n == 0) return false;
  std::memset(marks.data(), 0, n);
  // Room for n entries is enough because the searches mark a node before they push it, so none is
  // queued twice.
  queue.reset(n);
  marks[0] = 1;
  queue.push(0);
  return true;
}

}  // namespace

bool Graph::IsNodeReachable(const tstd::Vec3D& src, const tstd::Vec3D& dst, float maxStepHeight) const {
  // A corrupt origin would make every comparison below false and the floor walk endless.
  if (!Finite(src) || !Finite(dst) || !std::isfinite(maxStepHeight)) return false;
  // Only the rise is limited; a drop of any height passes this test.
  if (dst.z - src.z >= kFixedRise) return false;
  const float distanceSq = (dst - src).length_sq();
  // Overflowing squares would pass any reach and leave the walk without a useful bound.
  if (!std::isfinite(distanceSq) || distanceSq > autoPathDistance * autoPathDistance) return false;
  const float distance = std::sqrt(distanceSq);
  Game& g = game();

  TraceResult hull{};
  g.TraceHull(src, dst, kTraceIgnoreMonsters, kCrouchHull, editor, hull);
  // Only the entity hit by the hull matters here; whether the way is open is decided by the line
  // trace below.
  if (hull.hit != nullptr && std::strcmp(g.ClassName(hull.hit), "func_illusionary") == 0) return false;

  TraceResult line{};
  g.TraceLine(src, dst, kTraceIgnoreMonsters, editor, line);
  // A door may open, so it does not block by itself. A second trace starts at the point of impact,
  // ignores the door and must reach the end.
  if (g.IsDoor(line.hit)) {
    TraceResult behind{};
    g.TraceLine(tstd::Vec3D(line.endpos[0], line.endpos[1], line.endpos[2]), dst, kTraceIgnoreMonsters, line.hit,
                behind);
    if (!ApproxEqual(behind.fraction, 1.0f)) return false;
  } else if (!ApproxEqual(line.fraction, 1.0f) || line.startsolid != 0 || line.allsolid != 0) {
    return false;
  }

  // With both ends in water the floor does not matter. If just one end is in water, the floor walk
  // below still decides.
  if (Contents(src) == kContentsWater && Contents(dst) == kContentsWater) return true;

  const tstd::Vec3D delta = dst - src;
  // This avoids dividing by a distance near zero. Points that close return true before the loop,
  // so the substitute direction is not used for stepping.
  const tstd::Vec3D dir = std::fabs(delta.x) < 0.01f && std::fabs(delta.y) < 0.01f && std::fabs(delta.z) < 0.01f
                              ? tstd::Vec3D(0.0f, 0.0f, 1.1920929e-7f)
                              : delta / distance;
  tstd::Vec3D p = src;
  float h = FloorDepth(p, editor);
  if ((dst - p).length_sq() <= kWalkStep * kWalkStep) return true;
  // Within ceil(distance / step) steps the probe is within one step of the end.
  const double bound = std::ceil(static_cast<double>(distance) / kWalkStep) + 1.0;
  // For a distance of 95 the bound is 10 + 1 = 11 steps, though the probe at 90 is already within
  // 10 of the end. The cap keeps the conversion to an integer in range.
  const int64_t steps = bound < 1e9 ? static_cast<int64_t>(bound) : static_cast<int64_t>(1e9);
  for (int64_t k = 1; k <= steps; ++k) {
    // Each probe is computed from the source, so rounding errors do not add up along the way.
    p = src + dir * (kWalkStep * static_cast<float>(k));
    const float next = FloorDepth(p, editor);
    // Depth is measured from the probe line, so a sudden decrease is a ledge. With a step of 45,
    // going from depth 80 to 30 is refused (35 > 30), while 80 to 40 passes. Growing depth, a
    // drop, passes too.
    if (h - maxStepHeight > next) return false;
    h = next;
    if ((dst - p).length_sq() <= kWalkStep * kWalkStep) return true;
  }
  return false;
}

// Finds the flight time that lands at the target's height, checks the horizontal speed this needs,
// then sweeps the hull along the arc in short pieces.
bool Graph::IsJumpReachable(const tstd::Vec3D& src, const tstd::Vec3D& dst) const {
  if (!Finite(src) || !Finite(dst)) return false;
  const float dx = dst.x - src.x, dy = dst.y - src.y, dz = dst.z - src.z;
  if (dz > ConVarValueOr("graph_analyze_max_jump_height", 44.0f)) return false;
  const float distanceSq = (dst - src).length_sq();
  if (!std::isfinite(distanceSq) || distanceSq > autoPathDistance * autoPathDistance) return false;
  const float g = Gravity();
  if (!std::isfinite(g) || std::fabs(g) < 0.01f) return false;
  // This is the discriminant of 268t - gt²/2 = dz; a negative value means the jump peaks below the
  // target. At gravity 800 and a rise of 40 it is 71824 - 64000 = 7824.
  const float d = kJumpSpeed * kJumpSpeed - 2.0f * g * dz;
  if (d < 0.0f) return false;
  // The larger root is the landing on the way down. In the same example the flight lasts (88.5 +
  // 268) / 800, about 0.446 seconds.
  const float flight = (std::sqrt(d) + kJumpSpeed) / g;
  // Negative gravity gives a negative time and is refused here. The negated form also catches NaN.
  if (!(flight > 0.0f)) return false;
  // With 0.446 seconds of flight, 110 units across need about 247 units per second and pass; 120
  // need about 269 and fail.
  if (std::sqrt(dx * dx + dy * dy) / flight > kJumpReach) return false;
  // Pieces are about 12 units long, within limits: a distance of 30 still gets 4 and 600 gets 24.
  const int n = std::clamp(static_cast<int>(src.distance(dst) / 12.0f), 4, 24);
  tstd::Vec3D previous = src;
  for (int i = 1; i <= n; ++i) {
    const float t = static_cast<float>(i) * flight / static_cast<float>(n);
    // The last piece ends exactly at the target, so rounding in the arc leaves no gap untested.
    const tstd::Vec3D point = i == n ? dst
                                     : tstd::Vec3D(src.x + dx * t / flight, src.y + dy * t / flight,
                                                   src.z + kJumpSpeed * t - g * 0.5f * t * t);
    TraceResult tr{};
    game().TraceHull(previous, point, kTraceIgnoreMonsters, kCrouchHull, nullptr, tr);
    if (!ApproxEqual(tr.fraction, 1.0f)) return false;
    previous = point;
  }
  return true;
}

void Graph::MarkReachableFromStart(tstd::Array<uint8_t>& marks) const {
  tstd::NodeQueue queue;
  if (!PrepareMarks(*this, marks, queue)) return;
  const int32_t n = node_count();
  int32_t current = 0;
  while (queue.pop(current)) {
    for (const Link& link : node(current).links) {
      const int32_t target = link.index;
      if (target < 0 || target >= n || marks[static_cast<size_t>(target)] != 0) continue;
      marks[static_cast<size_t>(target)] = 1;
      queue.push(target);
    }
  }
}

void Graph::MarkReachingStartByScan(tstd::Array<uint8_t>& marks) const {
  tstd::NodeQueue queue;
  if (!PrepareMarks(*this, marks, queue)) return;
  const int32_t n = node_count();
  int32_t b = 0;
  while (queue.pop(b)) {
    // Links are stored at their source, so finding what leads to b means looking through every
    // node's links.
    for (int32_t k = 0; k < n; ++k) {
      if (k == b || marks[static_cast<size_t>(k)] != 0) continue;
      for (const Link& link : node(k).links) {
        if (link.index != b) continue;
        marks[static_cast<size_t>(k)] = 1;
        queue.push(k);
        break;
      }
    }
  }
}

void Graph::MarkReachingStart(tstd::Array<uint8_t>& marks) const {
  if (reachingByScan) return MarkReachingStartByScan(marks);
  tstd::NodeQueue queue;
  if (!PrepareMarks(*this, marks, queue)) return;
  // The links turned round once, so each dequeued node visits only its own sources rather than every node.
  const int32_t n = node_count();
  tstd::Array<int32_t> first, sources;
  if (!first.resize(static_cast<size_t>(n) + 1)) tstd::fatal_error("Graph: the reverse links cannot grow");
  std::memset(first.data(), 0, (static_cast<size_t>(n) + 1) * sizeof(int32_t));
  // Counts go one place to the right so that the running sum turns them into start offsets. For
  // links 1 to 0, 2 to 0 and 2 to 1 among three nodes, first goes from 0,2,1,0 to 0,2,3,3 and
  // sources becomes 1,2,2.
  for (int32_t k = 0; k < n; ++k)
    for (const Link& link : node(k).links)
      if (link.index >= 0 && link.index < n && link.index != k) ++first[static_cast<size_t>(link.index) + 1];
  for (int32_t i = 0; i < n; ++i) first[static_cast<size_t>(i) + 1] += first[static_cast<size_t>(i)];
  if (!sources.resize(static_cast<size_t>(first[static_cast<size_t>(n)])))
    tstd::fatal_error("Graph: the reverse links cannot grow");
  {
    tstd::Array<int32_t> fill;
    if (!fill.resize(static_cast<size_t>(n))) tstd::fatal_error("Graph: the reverse links cannot grow");
    // The write positions advance in a copy, because first must keep the range starts for the
    // search.
    std::memcpy(fill.data(), first.data(), static_cast<size_t>(n) * sizeof(int32_t));
    // The filter must match the counting pass, or writes would leave a node's range. Going through
    // k in ascending order queues nodes in the same order as the scan does.
    for (int32_t k = 0; k < n; ++k)
      for (const Link& link : node(k).links)
        if (link.index >= 0 && link.index < n && link.index != k)
          sources[static_cast<size_t>(fill[static_cast<size_t>(link.index)]++)] = k;
  }
  int32_t b = 0;
  while (queue.pop(b)) {
    for (int32_t e = first[static_cast<size_t>(b)]; e < first[static_cast<size_t>(b) + 1]; ++e) {
      const int32_t k = sources[static_cast<size_t>(e)];
      // Parallel links list the same source twice; the mark makes the second one harmless.
      if (marks[static_cast<size_t>(k)] != 0) continue;
      marks[static_cast<size_t>(k)] = 1;
      queue.push(k);
    }
  }
}

}  // namespace bot
