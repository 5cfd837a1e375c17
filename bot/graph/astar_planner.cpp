// The bots' A* search: epoch-stamped records, the 4-ary open heap with its tie rules, turn penalty and smoothing.
#include "graph/astar_planner.h"

#include <cmath>

#include "engine/convar.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "support/fatal.h"

namespace bot {

namespace {
constexpr int32_t kMinSearchNodes = 8;

// Tests the straight segment between the two node origins. With the walls inactive it answers
// false without looking at any geometry.
bool SegmentBlocked(const Graph& g, int32_t a, int32_t b) {
  const ModeWalls& walls = ModeWalls::instance();
  return walls.active() && walls.IsSegmentBlocked(g.node(a).origin, g.node(b).origin);
}

// Looks at the node's own links only: a jump that leads into this node from another one is not
// seen. Slots with a negative index are skipped.
bool HasJumpLink(const Node& n) {
  for (const Link& l : n.links)
    if (l.index >= 0 && (l.flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0) return true;
  return false;
}

// Vec3D::normalize2d, inline: z cleared, a length under 0.01 gives (0, epsilon, 0).
inline tstd::Vec3D Flat(const tstd::Vec3D& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  if (l < 0.01f) return tstd::Vec3D(0.0f, 1.1920929e-7f, 0.0f);
  return tstd::Vec3D(v.x / l, v.y / l, 0.0f);
}

// Rounds n / 2 + 16 up to a power of two: 100 nodes want 66 and get 128, 0 nodes get 16. It is
// only a starting size, since Push doubles the room when it runs out.
size_t HeapRoom(int32_t n) {
  size_t want = static_cast<size_t>(n > 0 ? n : 0) / 2 + 16, room = 1;
  while (room < want) room <<= 1;
  return room;
}
}  // namespace

// Without the heap's first room the planner cannot work, so that failure is fatal. A failed record
// array is tolerated, because Run tries to allocate it again.
AStarPlanner::AStarPlanner(int32_t count) : nodeCount(count) {
  ResetRoutes();
  if (!openHeap.reserve(HeapRoom(count))) tstd::fatal_error("Array: reserve failed");
}

// On a failed allocation the array is left empty, and Run recognises this by the length differing
// from nodeCount.
void AStarPlanner::ResetRoutes() {
  if (!routes.resize(static_cast<size_t>(nodeCount > 0 ? nodeCount : 0))) {
    routes.clear();
    return;
  }
  for (RouteRecord& r : routes) r = RouteRecord{};
}

// Resets a record lazily, on its first touch in the current search, so that starting a search
// needs no pass over the whole array. The index must already be checked. Code that reads routes
// directly may see values of an earlier search.
RouteRecord& AStarPlanner::Fresh(int32_t node) {
  RouteRecord& r = routes[static_cast<size_t>(node)];
  if (r.epoch != epoch) r = RouteRecord{0.0f, 0.0f, -1, epoch, RouteState::New};
  return r;
}

// A pushed entry never climbs past a parent of equal f.
void AStarPlanner::Push(int32_t node, float f) {
  if (openHeap.length() == openHeap.capacity() && !openHeap.reserve(openHeap.capacity() * 2))
    tstd::fatal_error("Array: reserve failed");
  openHeap.push(OpenEntry{node, f});
  OpenEntry* h = openHeap.data();
  size_t at = openHeap.length() - 1;
  const OpenEntry moving = h[at];
  while (at > 0) {
    // The children of slot i are 4i + 1 to 4i + 4, so the parent is (i - 1) / 4: slots 9 to 12 all
    // belong to slot 2.
    const size_t up = (at - 1) / 4;
    if (!(h[up].f > moving.f)) break;
    h[at] = h[up];
    at = up;
  }
  h[at] = moving;
}

// Among equal children the first wins; the hole moves down while the moved entry is strictly greater.
AStarPlanner::OpenEntry AStarPlanner::Pop() {
  OpenEntry* h = openHeap.data();
  // The heap must not be empty here; Run checks that before each call.
  const OpenEntry top = h[0];
  const OpenEntry moving = openHeap.pop();
  const size_t size = openHeap.length();
  if (size == 0) return top;
  size_t at = 0;
  for (;;) {
    const size_t first = at * 4 + 1;
    if (first >= size) break;
    size_t best = first;
    float bestF = h[first].f;
    if (first + 4 <= size) {
      // A full set of children, compared without a loop.
      if (h[first + 1].f < bestF) best = first + 1, bestF = h[first + 1].f;
      if (h[first + 2].f < bestF) best = first + 2, bestF = h[first + 2].f;
      if (h[first + 3].f < bestF) best = first + 3, bestF = h[first + 3].f;
    } else {
      for (size_t c = first + 1; c < size; ++c)
        if (h[c].f < bestF) best = c, bestF = h[c].f;
    }
    if (!(moving.f > bestF)) break;
    h[at] = h[best];
    at = best;
  }
  h[at] = moving;
  return top;
}

int32_t AStarPlanner::Search(int32_t team, int32_t start, int32_t goal, const tstd::Lambda<bool(int32_t)>& callback) {
  // Cleared before any early return, so a refused request does not show the count of the search
  // before it.
  lastPops = 0;
  if (heuristic == nullptr) return kSearchError;
  if (nodeCount < kMinSearchNodes) {
    // Too small a graph for A*: every later request goes to the shortest-path service.
    PathPlanner::instance().useShortestPath = true;
    return kSearchError;
  }
  // A known heuristic is recognised by its address and passed as the named object, so that Run is
  // instantiated for that object's own static type. Any other one goes through the
  // PlannerHeuristic reference and runs the same algorithm.
  const PlannerHeuristic* h = heuristic;
  if (h == &Heuristics::fast) return Run(Heuristics::fast, team, start, goal, callback);
  if (h == &Heuristics::fastHostage) return Run(Heuristics::fastHostage, team, start, goal, callback);
  if (h == &Heuristics::optimal) return Run(Heuristics::optimal, team, start, goal, callback);
  if (h == &Heuristics::optimalHostage) return Run(Heuristics::optimalHostage, team, start, goal, callback);
  if (h == &Heuristics::safe) return Run(Heuristics::safe, team, start, goal, callback);
  if (h == &Heuristics::safeHostage) return Run(Heuristics::safeHostage, team, start, goal, callback);
  if (h == &Heuristics::diversity) return Run(Heuristics::diversity, team, start, goal, callback);
  return Run(*h, team, start, goal, callback);
}

template <class H>
int32_t AStarPlanner::Run(const H& heuristic, int32_t team, int32_t start, int32_t goal,
                          const tstd::Lambda<bool(int32_t)>& callback) {
  const Graph& g = graph();
  const int32_t graphCount = g.node_count();
  // nodeCount is fixed when the planner is built while the graph has its own count, so an index
  // must fit both the records and the graph. This also drops link slots with a negative index.
  auto usable = [&](int32_t node) { return node >= 0 && node < nodeCount && node < graphCount; };
  auto prefetchTargets = [&](const Node& from) {
    for (const Link& link : from.links) {
      const int32_t t = link.index;
      if (!usable(t)) continue;
      __builtin_prefetch(&g.node(t).flags);
      __builtin_prefetch(&routes[static_cast<size_t>(t)], 1);
    }
  };
  if (!usable(start) || !usable(goal)) return kNoPath;
  if (routes.length() != static_cast<size_t>(nodeCount)) {
    ResetRoutes();
    if (routes.length() != static_cast<size_t>(nodeCount)) return kSearchError;
  }
  // The addition is done unsigned so that overflow is defined. When the counter comes round to 0,
  // all records are wiped and counting restarts at 1; otherwise stamps left from the previous
  // round could pass for current ones.
  epoch = static_cast<int32_t>(static_cast<uint32_t>(epoch) + 1u);
  if (epoch == 0) {
    ResetRoutes();
    epoch = 1;
  }
  if (start == goal) {
    callback(start);
    return kPathFound;
  }
  {
    RouteRecord& s = Fresh(start);
    const float h = heuristic.Estimate(start, goal);
    // The start has no parent, so its cost is asked with -1 and distance 0. Whatever the heuristic
    // charges for standing there is part of every path's total.
    const float c = heuristic.EdgeCost(team, start, -1, 0);
    s.g = c;
    s.f = c + h;
    s.state = RouteState::Open;
  }
  openHeap.clear();
  Push(start, routes[static_cast<size_t>(start)].f);
  static const ConVarRef smoothVar("path_astar_post_smooth"), penaltyVar("path_turn_penalty");
  // Smoothing asks the visibility table about each shortcut, so it is left out while that table is
  // being rebuilt.
  const bool smoothing = smoothVar.ValueOr(0.0f) > 0.0f && !Vistable::instance().rebuilding;
  const float penalty = penaltyVar.ValueOr(0.5f);
  const bool walls = ModeWalls::instance().active();
  rawPath.clear();
  // A node can be popped more than once, through outdated heap entries or by being reopened, so
  // the work is bounded: with 1000 nodes, pop 8001 gives up and turns later requests over to the
  // shortest-path service.
  const int64_t budget = static_cast<int64_t>(nodeCount) * 8;
  int64_t pops = 0;
  while (!openHeap.empty()) {
    const OpenEntry top = Pop();
    const int32_t current = top.node;
    if (current < 0 || current >= graphCount) {
      openHeap.clear();
      PathPlanner::instance().useShortestPath = true;
      return kSearchError;
    }
    lastPops = static_cast<int32_t>(++pops);
    if (pops > budget) {
      openHeap.clear();
      PathPlanner::instance().useShortestPath = true;
      return kSearchError;
    }
    // The next pop is most likely today's top: start loading its links while this node is expanded.
    if (!openHeap.empty()) {
      const int32_t next = openHeap[0].node;
      if (next >= 0 && next < graphCount) {
        const char* links = reinterpret_cast<const char*>(g.node(next).links);
        __builtin_prefetch(links);
        __builtin_prefetch(links + 64);
        __builtin_prefetch(links + 128);
      }
    }
    RouteRecord& cur = Fresh(current);
    // An improved node is pushed again without removing its older entry. The cheapest entry comes
    // out first and closes the record; the leftovers end here.
    if (cur.state == RouteState::Closed) continue;
    cur.state = RouteState::Closed;
    if (current == goal) {
      int32_t walked = 0;
      // Parents lead from the goal back to the start, so the callback receives the goal first,
      // with or without smoothing.
      for (int32_t at = goal; at != -1; at = routes[static_cast<size_t>(at)].parent) {
        if (++walked > nodeCount) return kNoPath;  // a parent cycle
        if (smoothing) {
          if (!rawPath.push(at)) tstd::fatal_error("Array: reserve failed");
        } else {
          callback(at);
        }
        if (routes[static_cast<size_t>(at)].epoch != epoch) break;
      }
      if (smoothing) PostSmooth(callback);
      return kPathFound;
    }
    const Node& node = g.node(current);
    const float curG = cur.g;
    const int32_t parent = cur.parent;
    tstd::Vec3D inbound;
    // The start has no inbound direction, so the first step of a path never pays for a turn.
    const bool turns = penalty > 0.0f && parent >= 0 && parent < graphCount;
    if (turns) inbound = Flat(node.origin - g.node(parent).origin);
    // The targets' records lie apart in memory: ask for all of them before the first is needed.
    prefetchTargets(node);
    for (const Link& link : node.links) {
      const int32_t t = link.index;
      if (!usable(t)) continue;
      if (walls && SegmentBlocked(g, current, t)) continue;
      RouteRecord& next = Fresh(t);
      const float c = heuristic.EdgeCost(team, t, current, link.distance);
      float gNext = c + curG;
      const float estimate = heuristic.Estimate(t, goal);
      // With a step cost of 0 or more a turn only adds to it: a step that cannot win without it cannot win with it.
      if (next.state != RouteState::New && c >= 0.0f && !(estimate + gNext < next.f)) continue;
      // A step at or above kRefusedCost gets no turn penalty, but it is still queued at that cost.
      if (turns && c < kRefusedCost) {
        const tstd::Vec3D& to = g.node(t).origin;
        const float wx = to.x - node.origin.x, wy = to.y - node.origin.y;
        const float along = inbound.x * wx + inbound.y * wy;
        const float squared = wx * wx + wy * wy;
        // The turn's cosine, as Flat() would give it: a step under 0.01 units across points along +y.
        float d;
        if (squared < 1e-4f) {
          d = inbound.y * 1.1920929e-7f;
        } else {
          // Forward or square: no penalty, and no square root needed to know it.
          d = along >= 0.0f ? 0.0f : along / std::sqrt(squared);
        }
        d = d < -1.0f ? -1.0f : d;
        // Only turns sharper than a right angle pay. With c = 100 and penalty 0.5, a full reversal
        // (d = -1) adds 2 * 100 * 0.5 = 100, and a 135 degree turn (d about -0.71) adds about 85.
        if (d < 0.0f) gNext += (1.0f - d) * c * penalty;
      }
      const float fNext = estimate + gNext;
      // A closed record is reopened too when a cheaper way to it turns up, which is why the pops
      // need a budget.
      if (next.state == RouteState::New || fNext < next.f) {
        next.g = gNext;
        next.f = fNext;
        next.parent = current;
        next.state = RouteState::Open;
        Push(t, fNext);
      }
    }
    // The next pop's links were asked for above; its targets' nodes and records can be on their way too.
    if (!openHeap.empty()) {
      const int32_t upcoming = openHeap[0].node;
      if (upcoming >= 0 && upcoming < graphCount) prefetchTargets(g.node(upcoming));
    }
  }
  return kNoPath;
}

void AStarPlanner::PostSmooth(const tstd::Lambda<bool(int32_t)>& callback) {
  smoothPath.clear();
  const size_t length = rawPath.length();
  if (length <= 2) {
    smoothPath.assign(rawPath);
  } else {
    smoothPath.push(rawPath[0]);
    // A node is kept only when the last kept node cannot go straight to the one after it. For A B
    // C D with A to C free and A to D blocked, B is dropped and C stays, giving A C D. Each
    // neighbouring pair in the result was either adjacent in the raw path or has passed the
    // shortcut test.
    for (size_t i = 1; i + 1 < length; ++i)
      if (IsShortcutBlocked(smoothPath.last(), rawPath[i + 1])) smoothPath.push(rawPath[i]);
    smoothPath.push(rawPath[length - 1]);
  }
  for (int32_t node : smoothPath) callback(node);
}

// One failed condition is enough to keep the intermediate node, so doubtful cases, such as an
// index out of range, count as blocked.
bool AStarPlanner::IsShortcutBlocked(int32_t a, int32_t b) const {
  const Graph& g = graph();
  if (!g.in_range(a) || !g.in_range(b)) return true;
  if (SegmentBlocked(g, a, b)) return true;
  const Node& na = g.node(a);
  const Node& nb = g.node(b);
  if (std::fabs(na.radius) < 0.01f || std::fabs(nb.radius) < 0.01f) return true;
  if (!Vistable::instance().CanSeeMutual(a, b, 1) || !Vistable::instance().CanSeeMutual(a, b, 2)) return true;
  if (std::fabs(na.origin.z - nb.origin.z) > 17.0f) return true;
  // The flags are joined first, so one narrow end is enough to refuse the shortcut.
  if (((na.flags | nb.flags) & NarrowPlace) != 0) return true;
  const tstd::Vec3D d = na.origin - nb.origin;
  const float squared = d.dot(d);
  // Compares squared lengths, height included: shortcuts longer than 400 units or shorter than 40
  // are refused, while exactly 400 or 40 passes.
  if (squared > 160000.0f || squared < 1600.0f) return true;
  return HasJumpLink(na) || HasJumpLink(nb);
}

}  // namespace bot
