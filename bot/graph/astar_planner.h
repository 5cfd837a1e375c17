// AStarPlanner: the A* search each bot owns: epoch-stamped route records, a 4-ary open heap, post-smoothing.
#pragma once

#include <cstdint>

#include "support/array.h"
#include "support/lambda.h"

namespace bot {

class PlannerHeuristic;

enum class RouteState : int32_t { Open = 0, Closed = 1, New = 2 };

// One node's search state; stale when its epoch is not the planner's.
struct RouteRecord {
  float g = 0.0f;
  float f = 0.0f;
  int32_t parent = -1;
  int32_t epoch = 0;
  RouteState state = RouteState::New;
};
static_assert(sizeof(RouteRecord) == 20);

enum AStarResult : int32_t { kPathFound = 0, kNoPath = 1, kSearchError = 2 };

class AStarPlanner {
 public:
  struct OpenEntry {
    int32_t node;
    float f;
  };

  explicit AStarPlanner(int32_t nodeCount);
  // Every record back to its start state; the array is left empty when it cannot be sized.
  void ResetRoutes();
  // The path goes to the callback goal first; see AStarResult.
  int32_t Search(int32_t team, int32_t start, int32_t goal, const tstd::Lambda<bool(int32_t)>& callback);
  // Whether the straight way from a to b may not replace the nodes between them.
  bool IsShortcutBlocked(int32_t a, int32_t b) const;
  int32_t node_count() const { return nodeCount; }
  // The open heap's own operations (4-ary, ties kept in place).
  void Push(int32_t node, float f);
  OpenEntry Pop();

  tstd::Array<OpenEntry> openHeap;
  tstd::Array<RouteRecord> routes;
  const PlannerHeuristic* heuristic = nullptr;
  int32_t epoch = 0;
  int32_t nodeCount = 0;
  tstd::Array<int32_t> rawPath;
  tstd::Array<int32_t> smoothPath;
  int32_t lastPops = 0;  // heap pops of the last search (a measure for benchmarks)

 private:
  RouteRecord& Fresh(int32_t node);
  // The search with a known strategy, so its calls need no dispatch.
  template <class H>
  int32_t Run(const H& h, int32_t team, int32_t start, int32_t goal, const tstd::Lambda<bool(int32_t)>& callback);
  void PostSmooth(const tstd::Lambda<bool(int32_t)>& callback);
};

}  // namespace bot
