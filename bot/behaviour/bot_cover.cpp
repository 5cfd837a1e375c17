// Defensive and cover positions: a node to watch a point from, and a node hidden from the last known enemy
// position, each the safest of its candidates by the team's practice damage.
#include <cmath>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"

namespace bot {

namespace {

// Both searches walk all graph nodes, filter them by visibility, walls and occupancy, and keep up
// to eight candidates in slots by path distance. ScoreAndSort then replaces the distances with
// practice damage scores and puts the lowest first. The defend search prefers far nodes that see
// the point, while the cover search prefers near nodes that the enemy's node and its neighbours do
// not see. An empty slot has node -1 and keeps its starting value, which has to stay above the
// scores so that filled slots sort to the front.
struct Slot {
  int32_t node;
  float value;
};

// Damage score: lower is safer.
float DamageScore(int32_t team, int32_t n) {
  if (team != 0 && team != 1) return 0.0f;
  Practice& p = practice();
  // At least 1, so a team without recorded damage does not divide by zero.
  int32_t highest = p.highestDamage[team] > 0 ? p.highestDamage[team] : 1;
  int32_t share = p.GetDamage(team, n, n) * 100 / highest;
  // Damage 50 with a highest of 200 gives 25; damage equal to the highest gives 100 + 1 = 101,
  // still below the 128 of an empty slot.
  return static_cast<float>(share + share * 100 / 8192);
}

// Filled slots get their node's damage score; then a stable exchange sort, ascending.
void ScoreAndSort(int32_t team, Slot (&slots)[8]) {
  for (Slot& s : slots)
    if (s.node != -1) s.value = DamageScore(team, s.node);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < 8; ++i)
      if (slots[i].value > slots[i + 1].value) {
        Slot t = slots[i];
        slots[i] = slots[i + 1];
        slots[i + 1] = t;
        swapped = true;
      }
  }
}

int32_t RowDistance(const DistanceRow& row, int32_t n) {
  // The upper 16 bits of a matrix entry hold the distance.
  if (row.matrixRow != nullptr) return row.matrixRow[n] >> 16;
  if (row.distances != nullptr) return row.distances[n];
  return kDijkstraUnreachable;
}

bool Sees(const Vistable& vis, int32_t from, int32_t to) { return vis.Entry(from, to) != 3; }

}  // namespace

int32_t Bot::FindDefendNode(const tstd::Vec3D& point) {
  Graph& g = graph();
  if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
  const int32_t a = g.FindNearestNode(point, 9999999.0f, -1);
  const float bots = static_cast<float>(roster().count());
  // 148 units per bot, kept between 256 and 1024: one bot gives 256, four give 592, seven or more
  // give 1024.
  const float radius = std::fmin(std::fmax(148.0f * bots, 256.0f), 1024.0f);
  if (!g.in_range(currentNode) || a == -1) return g.RandomNodeOfKind(6);
  PathPlanner& planner = PathPlanner::instance();
  DistanceRow row;
  // Without a usable matrix row each distance is asked of the planner singly.
  const bool matrix = planner.MatrixUsable() && planner.GetMatrixRow(currentNode, row, false);
  const Vistable& vis = Vistable::instance();
  const ModeWalls& walls = ModeWalls::instance();
  const tstd::Vec3D here = origin();
  Slot slots[8];
  // Starting at 128 keeps out nodes at that path distance or nearer.
  for (Slot& s : slots) s = {-1, 128.0f};
  for (int32_t n = 0; n < g.node_count(); ++n) {
    if (n == currentNode || (g.node(n).flags & Ladder) != 0) continue;
    if (!Sees(vis, n, a) || walls.IsSegmentBlocked(here, g.node(n).origin)) continue;
    float d = matrix ? static_cast<float>(RowDistance(row, n)) : planner.GetPathDistance(currentNode, n);
    if (d > radius || IsNodeOccupied(n, false)) continue;
    TraceResult tr;
    game().TraceLine(g.node(n).origin, g.node(a).origin, kTraceThroughGlass, entity, tr);
    if (tr.fraction < 1.0f) continue;
    // Overwrites the first slot with a smaller distance and shifts nothing: after 300 and 200 fill
    // two slots, 400 replaces the 300, which is lost.
    for (Slot& s : slots)
      if (s.value < d) {
        s = {n, d};
        break;
      }
  }
  ScoreAndSort(team, slots);
  // No candidate: any free node around the point that sees it will do, without the path and trace
  // tests, and failing that a random node.
  if (slots[0].node == -1) {
    NodeList near = g.CollectNodesInRadius(point, radius);
    NodeList usable;
    for (int32_t n : near)
      if (g.in_range(n) && Sees(vis, n, a) && !IsNodeOccupied(n, false)) usable.push(n);
    if (!usable.empty()) return *usable.random();
    return g.RandomNodeOfKind(6);
  }
  int32_t filled = 0;
  while (filled < 8 && slots[filled].node != -1) ++filled;
  // Draws from the safer half: eight filled slots give index 0 to 3, one or two give 0.
  return slots[random.get_int(0, (filled - 1) / 2)].node;
}

int32_t Bot::FindCoverNode(float maxDistance) {
  Graph& g = graph();
  const tstd::Vec3D here = origin();
  const float d = here.distance(lastEnemyOrigin);
  const int32_t e = g.FindNearestNode(lastEnemyOrigin, 9999999.0f, -1);
  Slot slots[8];
  // The limit is the enemy's distance, capped by maxDistance but never below 300: an enemy 800
  // away with a cap of 1024 gives 800.
  for (Slot& s : slots) s = {-1, std::fmax(300.0f, std::fmin(d, maxDistance))};
  if (e == -1) return -1;
  // Without a node of its own the bot has nothing to plan from.
  if (currentNode == -1) SetCurrentNode(FindNearestReachableNode());
  if (!g.in_range(currentNode)) return -1;
  int32_t neighbours[kMaxNodeLinks];
  int32_t count = 0;
  for (const Link& l : g.node(e).links)
    if (g.in_range(l.index)) neighbours[count++] = l.index;
  SetCurrentNode(currentNode);
  const int32_t c = currentNode;
  PathPlanner& planner = PathPlanner::instance();
  DistanceRow fromBot, fromEnemy;
  // Both rows are required, as the search compares distances from the bot and from the enemy;
  // without them there is no cover.
  if (!planner.GetMatrixRow(c, fromBot, false) || !planner.GetMatrixRow(e, fromEnemy, true)) return -1;
  const Vistable& vis = Vistable::instance();
  const ModeWalls& walls = ModeWalls::instance();
  for (int32_t n = 0; n < g.node_count(); ++n) {
    if (n == c || (g.node(n).flags & Ladder) != 0 || IsNodeOccupied(n, false)) continue;
    if (Sees(vis, e, n) || walls.IsSegmentBlocked(here, g.node(n).origin)) continue;
    bool seen = false;
    // Nodes visible from a neighbour of the enemy's node are dropped too, so one step does not
    // expose the bot.
    for (int32_t i = 0; i < count && !seen; ++i) seen = Sees(vis, neighbours[i], n);
    if (seen) continue;
    const float mine = static_cast<float>(RowDistance(fromBot, n));
    const float theirs = static_cast<float>(RowDistance(fromEnemy, n));
    // The bot must have the shorter way, or the enemy could get there first; ties are refused.
    if (!(mine < theirs)) continue;
    for (Slot& s : slots)
      if (s.value > mine) {
        s = {n, mine};
        break;
      }
  }
  ScoreAndSort(team, slots);
  // Traces start 36 units above the last known position.
  const tstd::Vec3D eye = lastEnemyOrigin + tstd::Vec3D(0, 0, 36.0f);
  for (const Slot& s : slots) {
    if (s.node == -1) continue;
    TraceResult tr;
    game().TraceLine(eye, g.node(s.node).origin, kTraceIgnoreMonsters | kTraceThroughGlass, entity, tr);
    // The slots are in order of safety, so the first one whose line is blocked wins.
    if (tr.fraction < 1.0f) return s.node;
  }
  // With no blocked line the lowest score is returned, or -1 when no slot was filled.
  return slots[0].node;
}

}  // namespace bot
