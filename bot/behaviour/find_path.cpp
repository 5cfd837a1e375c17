// The bots' path requests: endpoint repair, the heuristic choice, goals inside mode walls, the A* search with its
// shortest-path fallbacks, applying the outcome, and the node and entity filters of other bot operations.
#include <cstring>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "support/logger.h"
#include "support/random.h"

namespace bot {

namespace {
// Turns a request for a route between two graph nodes into the bot's path, goal and retry timing.
// FindPath repairs the endpoints, searches into scratchPath and falls back to FindShortestPath
// when A* finds nothing. The searches don't write to the bot's path: they describe their outcome
// in a PathMeta, and ApplyPathMeta copies route, goal and pause to the bot in one place. While
// mode walls are active, a goal inside a wall is swapped for another node, and a shortest route
// that crosses a wall counts as a failure. The lambdas at the end are visitors for other searches
// and write through pointers their callers supply.
constexpr float kSearchThrottle = 0.1f;
// The square of 256 units, compared with squared distances so that no root is needed.
constexpr float kLostRadiusSquared = 65536.0f;
constexpr float kRetryPause = 2.0f;
constexpr float kSuccessPause = 0.5f;
constexpr int kReplacementAttempts = 8;
constexpr int kReplacementDraws = 8;

bool DebugOn() {
  ConVar& var = cv("debug");
  return var.bound() && var.value() >= 1.0f;
}

tstd::Vec3D Origin(const Edict* e) {
  return e != nullptr ? tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2]) : tstd::Vec3D();
}

float SquaredDistance(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  const tstd::Vec3D d = a - b;
  return d.dot(d);
}

// The A* visitor receives the nodes goal first, while a path is followed from its start, so the
// order is swapped in place. A walk of zero or one node is left as it is.
void Reverse(PathWalk& walk) {
  for (int32_t i = 0, j = walk.length - 1; i < j; ++i, --j) {
    const int32_t t = walk.nodes[static_cast<size_t>(i)];
    walk.nodes[static_cast<size_t>(i)] = walk.nodes[static_cast<size_t>(j)];
    walk.nodes[static_cast<size_t>(j)] = t;
  }
  walk.cursor = 0;
}

// An empty walk; its first entry is zeroed when it has storage.
void Empty(PathWalk& walk) {
  walk.cursor = walk.length = 0;
  if (!walk.nodes.empty()) walk.nodes[0] = 0;
}

// Describes a failed request: no route is copied, and both the bot's goal and its task's goal are
// set to -1 when the outcome is applied.
void Failure(NavigateData::PathMeta& meta) {
  meta.applyPath = false;
  meta.setGoal = true;
  meta.goalNode = -1;
  meta.clearTaskGoal = true;
}
}  // namespace

// Requests made while the bot is being kicked, or within 0.1 s of the last accepted one, return
// with the old path intact. Past that check the path is emptied at once, so an early error return
// leaves the bot without a route.
void Bot::FindPath(int32_t source, int32_t goal, int32_t type) {
  if (beingKicked || !pathSearchDeadline.passed()) return;
  // Armed before the endpoints are checked, so that requests with bad endpoints are throttled too.
  pathSearchDeadline.set(kSearchThrottle);
  Graph& g = graph();
  const int32_t n = g.node_count();
  Empty(path);
  // The scratch walk gets the same room as the path, so a route that fits the one can be copied
  // whole into the other.
  if (scratchPath.capacity() != path.capacity()) {
    scratchPath.nodes.clear();
    if (!scratchPath.nodes.resize(path.nodes.length())) tstd::fatal_error("Array: reserve failed");
    for (int32_t& v : scratchPath.nodes) v = 0;
  }
  Empty(scratchPath);
  NavigateData::PathMeta meta;
  const tstd::Vec3D here = Origin(entity);
  // An invalid source is replaced by the closest node less than 256 units from the bot. If there
  // is none, the request is dropped.
  if (source < 0 || source >= n) {
    int32_t nearest = -1;
    float best = kLostRadiusSquared;
    for (int32_t i = 0; i < n; ++i) {
      const float d = SquaredDistance(g.node(i).origin, here);
      if (d < best) best = d, nearest = i;
    }
    if (nearest < 0) {
      tstd::logger().error("%s source path index not valid (%d).", "FindPath", source);
      return;
    }
    // The repaired node is also made the bot's current node, and the search starts from what that
    // call returns.
    source = SetCurrentNode(nearest);
  } else if (goal < 0 || goal >= n || goal == source) {
    // A goal that is out of range or equal to the source is replaced by the goal-flagged node
    // closest to the bot. Distance is not limited here, so the first such node is accepted
    // whatever its distance.
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
      if ((g.node(i).flags & Goal) == 0) continue;
      const float d = SquaredDistance(g.node(i).origin, here);
      if (nearest < 0 || d < best) best = d, nearest = i;
    }
    if (nearest >= 0 && nearest != source) {
      goal = nearest;
    } else {
      // Reached when no node is flagged as a goal or the closest one is the source itself.
      goal = g.RandomNodeOfKind(6);
      if (goal < 0 || goal >= n) {
        tstd::logger().error("%s dest path index not valid (%d).", "FindPath", goal);
        return;
      }
    }
  }
  // Checked again after the repairs, because a repaired source or a random goal can make the two
  // ends equal.
  if (source == goal) {
    tstd::logger().error("%s source path is same as dest (%d).", "FindPath", goal);
    return;
  }
  // This setting bypasses A* altogether, and with it the heuristic choice and the replacement of
  // walled goals.
  if (PathPlanner::instance().useShortestPath) {
    FindShortestPath(source, goal, scratchPath, meta);
    ApplyPathMeta(scratchPath, meta);
    return;
  }
  // The hostage variants need both a hostage map and a bot that has hostages. Diversity has no
  // such variant.
  const bool hostage = (game().map_flags & MapHostage) != 0 && hasHostages;
  switch (type) {
    case kPathDiversity: planner.heuristic = &Heuristics::diversity; break;
    case kPathOptimal:
      // The cast gives both branches of the conditional one pointer type.
      planner.heuristic =
          hostage ? static_cast<const PlannerHeuristic*>(&Heuristics::optimalHostage) : &Heuristics::optimal;
      break;
    case kPathSafe:
      planner.heuristic = hostage ? static_cast<const PlannerHeuristic*>(&Heuristics::safeHostage) : &Heuristics::safe;
      break;
    // An unrecognised type is treated as a request for the fast route.
    default:
      planner.heuristic = hostage ? static_cast<const PlannerHeuristic*>(&Heuristics::fastHostage) : &Heuristics::fast;
  }
  Empty(scratchPath);
  meta.applyPath = true;
  meta.startNode = source;
  meta.pauseTime = kSuccessPause;
  const ModeWalls& walls = ModeWalls::instance();
  bool replaced = false;
  // A goal inside an active wall is replaced before the search, so that A* is not run towards a
  // node the mode has closed.
  if (walls.active() && goal >= 0 && goal < n && walls.IsInsideWall(g.node(goal).origin)) {
    tstd::Random& random = tstd::RandomInstance();
    for (int attempt = 0; attempt < kReplacementAttempts && !replaced; ++attempt) {
      int32_t candidate = -1;
      // Up to eight draws look for a node outside the walls. The last draw may still be inside
      // one, which is why the candidate is tested again below. With eight attempts, at most 64
      // nodes are drawn.
      for (int draw = 0; draw < kReplacementDraws; ++draw) {
        candidate = random.get_int(0, n - 1);
        if (!walls.IsInsideWall(g.node(candidate).origin)) break;
      }
      if (candidate != source && !walls.IsInsideWall(g.node(candidate).origin)) {
        goal = candidate;
        replaced = true;
      }
    }
    if (!replaced) {
      Failure(meta);
      // With no usable replacement the bot waits 2 s instead of the usual 0.5 s, so it doesn't
      // repeat the same draws at once.
      meta.pauseTime = kRetryPause;
      ApplyPathMeta(scratchPath, meta);
      return;
    }
  }
  // A path longer than the scratch room is counted whole, so it is dropped rather than applied cut short.
  int32_t found = 0;
  PathWalk& scratch = scratchPath;
  const int32_t result = planner.Search(team, source, goal, [&scratch, &found](int32_t node) {
    if (scratch.length < scratch.capacity()) scratch.nodes[static_cast<size_t>(scratch.length++)] = node;
    // Counts past the scratch room as well. With room for 100 nodes and a route of 120, the length
    // stops at 100 while this reaches 120, which exposes the overflow.
    ++found;
    return true;
  });
  if (result == kPathFound) {
    if (found > scratchPath.capacity()) {
      Empty(scratchPath);
      meta.applyPath = false;
    }
    Reverse(scratchPath);
    if (replaced) {
      // The bot's goal and its task must follow the swapped node, or they would still name the one
      // inside the wall.
      meta.replaceGoal = true;
      meta.replacementGoal = meta.startNode = goal;
    }
    ApplyPathMeta(scratchPath, meta);
    return;
  }
  // An internal error returns without applying an outcome: the path stays empty, and the goal and
  // pause deadline keep their old values. The failure is signalled through the atomic flag.
  if (result == kSearchError) {
    __atomic_exchange_n(&pathFailure, static_cast<uint8_t>(1), __ATOMIC_SEQ_CST);
    const char* name = entity != nullptr ? game().NetName(entity) : "";
    tstd::logger().error(
        "A* Search for bot \"%s\" failed with internal pathfinder error. Seems to be graph is broken. Bot removed "
        "(re-added).",
        name != nullptr ? name : "");
    return;
  }
  // A* ended without a route, so the shared shortest-path service is tried. It leaves pauseTime
  // alone, so the 0.5 s set earlier still holds.
  FindShortestPath(source, goal, scratchPath, meta);
  if (meta.applyPath) {
    if (replaced) {
      meta.replaceGoal = true;
      meta.replacementGoal = meta.startNode = goal;
    }
    ApplyPathMeta(scratchPath, meta);
    return;
  }
  const char* name = entity != nullptr ? game().NetName(entity) : "";
  // Without walls there is no reason to try other goals, so the failure is applied as it stands
  // and clears the goal.
  if (!walls.active()) {
    if (DebugOn())
      tstd::logger().error(
          "A* Search for bot \"%s\" has failed. Falling back to shortest-path algorithm. Seems to be graph is broken.",
          name != nullptr ? name : "");
    ApplyPathMeta(scratchPath, meta);
    return;
  }
  // With walls active the goal may simply be cut off, so up to eight random nodes of the same kind
  // are tried instead. Unusable candidates are skipped but still use up an attempt.
  bool rescued = false;
  for (int attempt = 0; attempt < kReplacementAttempts && !rescued; ++attempt) {
    const int32_t candidate = g.RandomNodeOfKind(6);
    if (candidate < 0 || candidate >= n || candidate == source || candidate == goal ||
        walls.IsInsideWall(g.node(candidate).origin) ||
        PathPlanner::instance().GetPathDistance(source, candidate) >= static_cast<float>(kDijkstraUnreachable))
      continue;
    // A finite distance doesn't prove that the route avoids the walls; this call checks its
    // segments.
    FindShortestPath(source, candidate, scratchPath, meta);
    if (meta.applyPath) {
      // Set after the call, because a successful FindShortestPath resets replaceGoal.
      meta.replaceGoal = true;
      meta.replacementGoal = meta.startNode = candidate;
      rescued = true;
    }
  }
  if (!rescued) {
    Failure(meta);
    meta.pauseTime = kRetryPause;
    if (DebugOn())
      tstd::logger().error(
          "A* Search for bot \"%s\" has failed: goal is sealed off by mode walls, will pick a new goal.",
          name != nullptr ? name : "");
  }
  ApplyPathMeta(scratchPath, meta);
}

// Walks the route source first, so the result needs no reversing. It succeeds when the walk
// completes and no segment between consecutive nodes is blocked by an active wall. For a bot being
// kicked, both outputs are left untouched.
void Bot::FindShortestPath(int32_t source, int32_t goal, PathWalk& out, NavigateData::PathMeta& meta) {
  if (beingKicked) return;
  out.cursor = out.length = 0;
  meta.startNode = source;
  meta.value = 0.0f;
  // The visitor captures one pointer, so it stays inline and a search allocates nothing.
  struct Walk {
    PathWalk& out;
    const Graph& g;
    const ModeWalls& walls;
    bool blocked;
    int32_t previous;
  } w{out, graph(), ModeWalls::instance(), false, -1};
  const bool walked = PathPlanner::instance().WalkShortestPath(source, goal, [&w](int32_t node) {
    if (w.out.length < w.out.capacity()) w.out.nodes[static_cast<size_t>(w.out.length++)] = node;
    // The first node has no predecessor, so testing starts with the second. Once a segment is
    // blocked, further tests are skipped.
    if (!w.blocked && w.previous >= 0 && w.g.in_range(w.previous) && w.g.in_range(node) && w.walls.active() &&
        w.walls.IsSegmentBlocked(w.g.node(w.previous).origin, w.g.node(node).origin))
      w.blocked = true;
    w.previous = node;
    return true;
  });
  const bool blocked = w.blocked;
  if (walked && !blocked) {
    meta.applyPath = true;
    // Clears what an earlier failed try left in the same outcome, so a later success doesn't wipe
    // the goal.
    meta.setGoal = meta.clearTaskGoal = meta.replaceGoal = false;
  } else {
    Failure(meta);
  }
}

// The order of steps matters: a replacement goal is written after setGoal and so overrides it,
// while clearTaskGoal comes last and would erase a replacement's task data if both were set.
void Bot::ApplyPathMeta(const PathWalk& walk, const NavigateData::PathMeta& meta) {
  const int32_t n = graph().node_count();
  // When the outcome carries no route the current path is not touched; FindPath has already
  // emptied it.
  if (meta.applyPath && walk.length <= path.capacity()) {
    path.cursor = 0;
    path.length = walk.length;
    for (int32_t i = 0; i < walk.length; ++i) path.nodes[static_cast<size_t>(i)] = walk.nodes[static_cast<size_t>(i)];
  }
  pathStartNode = meta.startNode;
  pathValue = meta.value;
  if (meta.setGoal) goalNode = meta.goalNode;
  if (meta.replaceGoal && meta.replacementGoal >= 0 && meta.replacementGoal < n) {
    GetCurrentTask().data = meta.replacementGoal;
    goalNode = pathStartNode = meta.replacementGoal;
  }
  if (meta.clearTaskGoal) GetCurrentTask().data = -1;
  // A pause of zero leaves the running deadline as it is.
  if (meta.pauseTime > 0.0f) pathCheckDeadline.set(meta.pauseTime);
}

// Stops the walk, by returning false, at the first node whose vistable entry from the starting
// node is not 3. The visited count includes that node. The state must outlive the filter, which
// holds just a pointer to it.
tstd::Lambda<bool(int32_t)> Bot::AimingNodeFilter(AimingSearch* state) {
  return [state](int32_t node) {
    ++state->visited;
    const Graph& g = graph();
    if (g.in_range(state->from) && g.in_range(node) && Vistable::instance().Entry(state->from, node) != 3) {
      state->found = node;
      return false;
    }
    return true;
  };
}

// Stops at the first ladder and stores it. Without a match the slot keeps its old value, so the
// caller must initialise it.
tstd::Lambda<EntitySearchResult(Edict*)> Bot::LadderFilter(Edict** slot) {
  return [slot](Edict* e) {
    if (e != nullptr && std::strcmp(game().ClassName(e), "func_ladder") == 0) {
      *slot = e;
      return EntitySearchResult::Stop;
    }
    return EntitySearchResult::Continue;
  };
}

// Turns a matching entity into the graph node closest to it. The filter keeps the bot's pointer
// and the caller's goal pointer, so both must outlive the search.
tstd::Lambda<EntitySearchResult(Edict*)> Bot::BackpackGoalFilter(int32_t* goal) {
  Bot* self = this;
  return [goal, self](Edict* e) {
    if (e == nullptr || e->v.model == 0) return EntitySearchResult::Continue;
    const char* model = engine().string_at(e->v.model);
    // The dropped bomb's model: "models/w_backpack.mdl"; the folder and prefix are the first nine characters.
    if (model == nullptr || std::strlen(model) < 9 || std::strcmp(model + 9, "backpack.mdl") != 0)
      return EntitySearchResult::Continue;
    *goal = graph().FindNearestNode(game().GetEntityOrigin(e), 9999999.0f, -1);
    // The goal has already been written here, so an entity with no valid node leaves an
    // out-of-range index behind and the search goes on.
    if (!graph().in_range(*goal)) return EntitySearchResult::Continue;
    for (Edict* known : self->entities)
      if (known == e) {
        // Clearing the list invalidates the loop over it, so the loop must end immediately.
        self->entities.clear();
        break;
      }
    return EntitySearchResult::Stop;
  };
}

}  // namespace bot
