// The bot's navigation state: the current node and its history, fallback nodes, the node time-out, re-planning,
// the path shortcut and the goal test.
#include <cmath>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/mode_walls.h"
#include "graph/practice.h"
#include "graph/vistable.h"

namespace bot {

namespace {

// Keeps the bot tied to the graph: it picks a node to walk to, times the walk, and plans again
// when the walk takes too long. CheckNodeProgress drives this: a lost node or a time-out leads to
// Replan, which first tries nearby nodes and then chooses a goal and a full path. Node changes
// made here go through SetCurrentNode, which restarts the timer that GetNodeTimeBudget is measured
// against. Time-outs also raise practice damage, which outlives the bot's own path state.
constexpr float kNearRadius = 1024.0f;
constexpr int32_t kDamageStep = 100;
// Keeps repeated penalties well inside int16: 2000 plus a step of 100 is stored as 2040, not 2100.
constexpr int32_t kDamageCap = 2040;
// Nodes with one of these flags are not passed over by the shortcut in CheckNodeProgress,
// whichever end of the link carries it.
constexpr int32_t kShortcutBlockers = Button | Lift | Crouch | Ladder | DoubleJump | NarrowPlace;

// The three nearest candidates: a nearer one replaces the farthest kept.
struct NearestThree {
  int32_t node[3] = {-1, -1, -1};
  float distance[3] = {0, 0, 0};
  int32_t count = 0;
  // The slots are unordered. With 100, 300 and 200 kept, an offer of 150 takes the place of 300;
  // an offer equal to the farthest is dropped.
  void Offer(int32_t n, float d) {
    if (count < 3) {
      node[count] = n;
      distance[count++] = d;
      return;
    }
    int32_t worst = 0;
    for (int32_t i = 1; i < 3; ++i)
      if (distance[i] > distance[worst]) worst = i;
    if (d < distance[worst]) node[worst] = n, distance[worst] = d;
  }
  // A random choice among the kept nodes, not the nearest, so repeated calls can lead different
  // ways. Gives -1 when nothing was offered.
  int32_t Pick(tstd::Random& random) const { return count == 0 ? -1 : node[random.get_int(0, count - 1)]; }
};

float Dist2(const tstd::Vec3D& a, const tstd::Vec3D& b) { return (a - b).length_sq(); }

}  // namespace

bool Bot::IsGraphAnalysed() {
  return (graph().header.options & OptionAnalyzed) != 0 || GraphAnalyze::instance().completed;
}

int32_t Bot::SetCurrentNode(int32_t node) {
  if (node == -1) return -1;
  // Runs from the oldest slot down so that no entry is overwritten before it has been copied.
  for (int i = 4; i > 0; --i) previousNodes[i] = previousNodes[i - 1];
  previousNodes[0] = currentNode;
  currentNode = node;
  nodeTime.start();
  // Must follow the assignment of currentNode, which the lookup reads. A number outside the graph
  // is still stored, but then the flags become 0 and pathOrigin keeps its old value.
  const Node* record = CurrentNodeRecord();
  currentNodeFlags = record != nullptr ? static_cast<uint32_t>(record->flags) : 0;
  if (record != nullptr) pathOrigin = record->origin;
  return node;
}

const Node* Bot::CurrentNodeRecord() const {
  Graph& g = graph();
  return g.in_range(currentNode) ? &g.nodes[static_cast<size_t>(currentNode)] : nullptr;
}

void Bot::ClearPath() {
  path.cursor = path.length = 0;
  if (!path.nodes.empty()) path.nodes[0] = 0;
  goalNode = -1;
}

void Bot::ResetStuckState() {
  for (int32_t& r : remedyOrder) r = 4;
  remedyIndex = 0;
  remedyTimer.clear();
  stuckState = 4;
}

void Bot::ResetNavigationTimeout() {
  ResetStuckState();
  navigationTimeout.set(0.65f);
  stuckCheck.clear();
  slowTime = 0.0f;
  terrainCheck = false;
}

// Searches in three stages, each looser than the one before: directly reachable nodes in the local
// bucket, then unoccupied nodes in sight anywhere within the radius, then simply the nearest node.
int32_t Bot::FindNearestReachableNode() {
  const Graph& g = graph();
  if (g.node_count() == 0) return -1;
  tstd::Vec3D predicted = origin();
  if (entityVars != nullptr) {
    // Only the horizontal velocity counts. At 250 units per second and an interval of 0.1 the
    // search centre lies 25 units ahead.
    predicted.x += entityVars->velocity[0] * thinkInterval;
    predicted.y += entityVars->velocity[1] * thinkInterval;
  }
  NearestThree kept;
  if (const tstd::Array<int32_t>* bucket = g.LocateBucket(predicted)) {
    for (int32_t n : *bucket) {
      if (!g.in_range(n) || n == currentNode) continue;
      float d = g.node(n).origin.distance(predicted);
      if (d < kNearRadius && CanReachNodeDirectly(n)) kept.Offer(n, d);
    }
  }
  if (kept.count > 0) return kept.Pick(random);
  const tstd::Vec3D eye = eyes();
  for (int32_t n = 0; n < g.node_count(); ++n) {
    if (n == currentNode) continue;
    float d = g.node(n).origin.distance(predicted);
    // Unlike CanReachNodeDirectly, this stage has no height limits, so a visible node far above or
    // below can be taken.
    if (d >= kNearRadius || IsNodeOccupied(n, true)) continue;
    TraceResult tr;
    game().TraceLine(eye, g.node(n).origin, kTraceIgnoreMonsters, entity, tr);
    if (tr.fraction >= 1.0f && tr.startsolid == 0) kept.Offer(n, d);
  }
  if (kept.count > 0) return kept.Pick(random);
  // Last resort: sight, distance and occupancy no longer matter, and the current node itself may
  // come back.
  int32_t nearest = -1;
  float best = 0.0f;
  for (int32_t n = 0; n < g.node_count(); ++n) {
    float d = Dist2(g.node(n).origin, predicted);
    if (nearest < 0 || d < best) nearest = n, best = d;
  }
  return nearest;
}

bool Bot::PickNearbyNode(const int32_t* list, int32_t count, bool smallGraph) {
  const Graph& g = graph();
  const ModeWalls& walls = ModeWalls::instance();
  int32_t depth = 0;
  // On larger graphs up to two of the latest previous nodes are barred, which keeps the bot from
  // bouncing between the same places. The random depth leaves room for a turn back.
  if (g.node_count() > 511 && unstuckMoveTimer.passed() && !smallGraph) depth = random.get_int(0, 2);
  const tstd::Vec3D here = origin();
  const bool hostageLeader = (game().map_flags & MapHostage) != 0 && team == 1 && hasHostages;
  NearestThree kept;
  for (int32_t i = 0; i < count; ++i) {
    int32_t n = list[i];
    if (!g.in_range(n) || n == currentNode) continue;
    const Node& node = g.node(n);
    if (walls.IsInsideWall(node.origin)) continue;
    bool recent = false;
    for (int32_t k = 0; k < depth && previousNodes[k] != -1; ++k) recent = recent || previousNodes[k] == n;
    if (recent) continue;
    if (hostageLeader && (node.flags & NoHostage) != 0) continue;
    // While the current node is valid, only nodes it links to qualify; a lost bot may take any
    // that pass the other tests.
    if (g.in_range(currentNode) && !g.FindLink(currentNode, n)) continue;
    if (!CanReachNodeDirectly(n)) continue;
    kept.Offer(n, node.origin.distance(here));
  }
  int32_t picked = kept.Pick(random);
  if (picked < 0 && !smallGraph) picked = FindNearestReachableNode();
  if (!g.in_range(picked)) return false;
  // A bot without speed still gets a finite approach time.
  float speed = entityVars != nullptr ? entityVars->maxspeed : 0.0f;
  float d2 = Dist2(g.node(picked).origin, here);
  // Four times the square of the plain travel time: 500 units at speed 250 take 2 seconds and get
  // 16.
  nodeApproachTimer.set(4.0f * d2 / std::fmax(1.0f, speed * speed));
  SetCurrentNode(picked);
  return true;
}

bool Bot::FindNodeAtPredictedPosition() {
  const Graph& g = graph();
  tstd::Vec3D predicted = origin();
  if (entityVars != nullptr) {
    predicted.x += entityVars->velocity[0] * thinkInterval;
    predicted.y += entityVars->velocity[1] * thinkInterval;
  }
  if (const tstd::Array<int32_t>* bucket = g.LocateBucket(predicted)) {
    // Below 1200 nodes the true switches off the fallback inside PickNearbyNode, so a failed
    // bucket leads on to the search over all points first.
    if (PickNearbyNode(bucket->data(), static_cast<int32_t>(bucket->length()), g.node_count() < 1200)) return true;
  }
  return PickNearbyNode(g.allPoints.data(), static_cast<int32_t>(g.allPoints.length()), false);
}

float Bot::GetNodeTimeBudget() {
  const Graph& g = graph();
  const float now = tstd::engine_time();
  const bool ducking = ((buttons.value() | lastButtons) & kButtonDuck) != 0;
  const bool slow = (currentNodeFlags & (Crouch | Ladder)) != 0 || ducking;
  const float base = slow ? 8.5f : 3.5f;
  // A shot within the last quarter second gives the full base time, since the bot may have slowed
  // down to fight.
  if (shootTime + 0.25f > now) return base;
  if (nonHumanRole && std::fabs(damageTime) >= 0.01f && damageTime < now && unstuckMoveTimer.passed()) return base;
  float budget = base;
  if (g.in_range(currentNode) && g.in_range(previousNodes[0])) {
    float d2 = Dist2(g.node(currentNode).origin, g.node(previousNodes[0]).origin);
    // A speed of -1 or a NaN speed must not make the budget infinite: the divisor stays at least 1.
    float speed = forwardSpeed + 1.0f;
    // For nodes 300 units apart and a divisor speed of 250 this gives 7.2 seconds, cut to 3.5, or
    // doubled and cut to 8 when slow. At 150 units it gives 1.8, raised to the floor of 3.
    float e = 5.0f * d2 / std::fmax(1.0f, speed * speed);
    float upper = 3.5f;
    if (slow) e *= 2.0f, upper = 8.0f;
    budget = std::fmin(std::fmax(e, 3.0f), upper);
  } else {
    return base;
  }
  if (std::fabs(damageTime) >= 0.01f && damageTime >= now) budget += 1.0f;
  return budget;
}

void Bot::CheckNodeProgress() {
  Graph& g = graph();
  if (!g.in_range(currentNode)) {
    Replan();
    return;
  }
  if (nodeTime.elapsed() > GetNodeTimeBudget()) {
    Practice& p = practice();
    const Node& node = g.node(currentNode);
    // Both teams get the penalty, on the timed-out node and on the nodes it links to, not just the
    // team of this bot.
    for (int32_t t = 0; t < 2; ++t) {
      auto raise = [&](int32_t n) {
        int32_t old = p.GetDamage(t, n, n);
        int32_t raised = old + kDamageStep < kDamageCap ? old + kDamageStep : kDamageCap;
        p.SetDamage(t, n, n, static_cast<int16_t>(raised));
      };
      for (const Link& l : node.links)
        if (g.in_range(l.index)) raise(l.index);
      raise(currentNode);
    }
    Replan();
    return;
  }
  const tstd::Vec3D here = origin();
  const Vistable& vis = Vistable::instance();
  while (path.remaining() >= 2) {
    int32_t a = path.ahead(0), b = path.ahead(1);
    if (!g.in_range(a) || !g.in_range(b)) break;
    const Node& na = g.node(a);
    const Node& nb = g.node(b);
    float da = Dist2(here, na.origin);
    // The next node is skipped only when the one after it is nearer and the next is still over 48
    // units away (2304 is 48 squared); a closer one is left for a normal arrival.
    if (!(Dist2(here, nb.origin) < da) || da <= 2304.0f) break;
    const Link* link = g.GetLink(a, b);
    if (link == nullptr || !vis.CanSeeMutual(a, b, 3)) break;
    if (((na.flags | nb.flags) & kShortcutBlockers) != 0 || (link->flags & static_cast<uint16_t>(LinkFlag::Jump)) != 0)
      break;
    if (!CanReachNodeDirectly(b)) break;
    ++path.cursor;
    // The cursor has already moved, so this takes the new head of the path. Each pass uses up one
    // node, so the loop ends.
    if (path.ahead(0) != currentNode) SetCurrentNode(path.ahead(0));
  }
}

// The first two calls only look for a nearby node. The third, or an earlier one that finds none,
// chooses a goal and resets the count.
void Bot::Replan() {
  if (replanCount <= 1) {
    ClearPath();
    if (FindNodeAtPredictedPosition()) {
      ++replanCount;
      return;
    }
    replanCount = 2;
  }
  int32_t goal = ChooseGoal();
  previousGoal = goalNode = goal;
  // The task must carry the same goal, because IsGoalReachedOrPathed compares against the task's
  // data and not goalNode.
  GetCurrentTask().data = goal;
  if (graph().in_range(goal) && goal != currentNode) FindPath(currentNode, goal, pathType);
  replanCount = 0;
}

bool Bot::IsGoalReachedOrPathed() {
  int32_t goal = GetCurrentTask().data;
  if (goal == -1) return false;
  if (goal == currentNode) {
    // Dropping the front before the push keeps the list at five entries. Calling again while still
    // on the goal records it again.
    if (recentGoals.length() > 4) recentGoals.discard_front();
    recentGoals.push_back(goal);
    return true;
  }
  if (path.cursor < path.length) return path.nodes[static_cast<size_t>(path.length - 1)] == goal;
  return false;
}

}  // namespace bot
