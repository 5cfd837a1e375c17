// The marks an analysed graph gets before it is saved: objective nodes, corner camps with a view arc, team sides.
#include <cmath>

#include "console/control.h"
#include "engine/convar.h"
#include "engine/edict.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"

namespace bot {

namespace {

// A node with one of these flags already has a role, and the camp and team-side marking leaves it
// alone.
constexpr int32_t kNotPlain = Button | Goal | Ladder | Rescue | Camp;
constexpr int32_t kMaxCamps = 64;
constexpr float kEyeHeight = 28.0f;
constexpr float kOpenReach = 240.0f;
constexpr float kViewReach = 1024.0f;
constexpr float kMinView = 450.0f;
// Constants ending in 2 are squared distances, compared with a dot product so that no square root
// is needed.
constexpr float kCampSpacing2 = 400.0f * 400.0f;
constexpr float kGoalSideReach = 700.0f;
constexpr float kGoalSideSpacing2 = 250.0f * 250.0f;
constexpr int32_t kGoalSideCap = 48;
constexpr float kSpawnSideMin = 800.0f;
constexpr float kSpawnGoalMin = 500.0f;
constexpr float kSpawnSideSpacing2 = 500.0f * 500.0f;
constexpr int32_t kSpawnSideCap = 32;
constexpr float kNoDistance = 9999999.0f;
constexpr float kDegToRad = 0.017453292f;

bool IsPlain(const Node& n) { return (n.flags & kNotPlain) == 0; }

float NormalizeYaw(float yaw) {
  while (yaw >= 180.0f) yaw -= 360.0f;
  while (yaw < -180.0f) yaw += 360.0f;
  return yaw;
}

tstd::Vec3D Direction(float yawDegrees) {
  return tstd::Vec3D(std::cos(yawDegrees * kDegToRad), std::sin(yawDegrees * kDegToRad), 0.0f);
}

// The share of the line that is clear: 1 means nothing was hit, 0.5 that it was blocked halfway.
float TraceFraction(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  TraceResult tr{};
  game().TraceLine(from, to, kTraceIgnoreMonsters, nullptr, tr);
  return tr.fraction;
}

// An index beyond the array reads as not reached, so marks that were never filled make the callers
// skip nodes instead of reading out of bounds.
bool Reached(const tstd::Array<uint8_t>& marks, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < marks.length() && marks[static_cast<size_t>(i)] != 0;
}

using PointList = tstd::SmallArray<tstd::Vec3D, 64>;

}  // namespace

// Gives the map's objective flag to nodes that lie within the outline of an objective entity.
// MarkTeamSides reads the Goal flags, so they have to be set before it runs.
void GraphAnalyze::MarkGoals() {
  if ((ParseFinishFlags() & FinishGoals) == 0) return;
  Graph& g = graph();
  tstd::Array<uint8_t> reached, reaching;
  g.MarkReachableFromStart(reached);
  g.MarkReachingStart(reaching);
  struct Mark {
    const char* classname;
    int32_t flag;
  };
  static const Mark kBomb[] = {{"func_bomb_target", Goal}, {"info_bomb_target", Goal}};
  static const Mark kHostage[] = {{"func_hostage_rescue", Rescue},
                                  {"info_hostage_rescue", Rescue},
                                  {"info_player_start", Rescue},
                                  {"hostage_entity", Goal},
                                  {"monster_scientist", Goal}};
  static const Mark kVip[] = {{"func_vip_safetyzone", Goal}, {"func_escapezone", Goal}};
  const uint32_t flags = game().map_flags;
  const Mark* marks = nullptr;
  size_t count = 0;
  // One table is used at most. If several map bits are set, bomb wins over hostage and hostage
  // over VIP.
  if ((flags & MapBomb) != 0) marks = kBomb, count = std::size(kBomb);
  else if ((flags & MapHostage) != 0) marks = kHostage, count = std::size(kHostage);
  else if ((flags & MapVip) != 0) marks = kVip, count = std::size(kVip);
  for (size_t m = 0; m < count; ++m) {
    const int32_t flag = marks[m].flag;
    game().SearchEntitiesByClass(marks[m].classname, [&g, &reached, &reaching, flag](Edict* e) {
      const float* lo = e->v.absmin;
      const float* hi = e->v.absmax;
      for (int32_t i = 0; i < g.node_count(); ++i) {
        Node& n = g.nodes[static_cast<size_t>(i)];
        // Only correctly numbered nodes with a path both from and to the start node can become
        // objectives, so bots are not sent to a place they can't get to or leave.
        if (n.number != i || !Reached(reached, i) || !Reached(reaching, i)) continue;
        // The origin is shifted by one unit in x and y, and height is not compared. For a box from
        // x 100 to 200, a node at 99 counts as inside and one at 200 does not.
        const float x = n.origin.x + 1.0f, y = n.origin.y + 1.0f;
        if (lo[0] <= x && x <= hi[0] && lo[1] <= y && y <= hi[1]) n.flags |= flag;
      }
      return EntitySearchResult::Continue;
    });
  }
}

// Works in time slices: false means nodes remain and it must be called again, true means finished,
// switched off or at the cap. campCursor and campsMarked carry the progress between calls.
bool GraphAnalyze::MarkCornerCamps() {
  if ((ParseFinishFlags() & FinishCamps) == 0) return true;
  sliceStart = readCounter();
  Graph& g = graph();
  // Rebuilt on each call from the Camp flags, so the spacing test also sees camps marked in
  // earlier slices or present beforehand.
  PointList spots;
  for (int32_t i = 0; i < g.node_count(); ++i)
    if ((g.node(i).flags & Camp) != 0) spots.push(g.node(i).origin);
  const int32_t count = g.node_count();
  while (campCursor < count) {
    // Tested before the cursor moves, so the node at which a slice ends is the first one examined
    // by the next call.
    if (campsMarked >= kMaxCamps || !SliceRemains()) break;
    const int32_t i = campCursor++;
    if (!g.in_range(i) || !Reached(reachedFromStart, i) || !Reached(reachesStart, i)) continue;
    const Node& n = g.node(i);
    if (!IsPlain(n) || (n.flags & NoHostage) != 0 || HasJumpLink(i)) continue;
    const tstd::Vec3D eye = n.origin + tstd::Vec3D(0, 0, kEyeHeight);
    // Eight directions 45 degrees apart, traced at eye height. A direction is open when nothing
    // blocks its first 240 units.
    bool open[8];
    for (int32_t k = 0; k < 8; ++k)
      open[k] = !(TraceFraction(eye, eye + Direction(static_cast<float>(k) * 45.0f) * kOpenReach) < 1.0f);
    int32_t bestRun = 0, bestStart = 0;
    // Finds the longest run of open directions, wrapping from 7 to 0. With 7, 0 and 1 open, k = 0
    // gives a run of 2, then k = 7 gives 3 and wins. On equal runs the first start stays.
    for (int32_t k = 0; k < 8; ++k) {
      if (!open[k]) continue;
      int32_t run = 0;
      while (run < 8 && open[(k + run) % 8]) ++run;
      if (run > bestRun) bestRun = run, bestStart = k;
    }
    // No open direction leaves nothing to watch, and with seven or eight open the spot has too
    // little cover to be a corner.
    if (bestRun < 1 || bestRun > 6) continue;
    // The middle of the run: start 7 and length 3 give (1 + 7) * 45 = 360, which becomes yaw 0.
    // Along it the view must be clear for at least 450 units.
    const float mid = NormalizeYaw((static_cast<float>(bestRun - 1) * 0.5f + static_cast<float>(bestStart)) * 45.0f);
    if (!(TraceFraction(eye, eye + Direction(mid) * kViewReach) * kViewReach >= kMinView)) continue;
    bool crowded = false;
    for (size_t s = 0; s < spots.length() && !crowded; ++s) {
      const tstd::Vec3D d = spots[s] - n.origin;
      crowded = d.dot(d) < kCampSpacing2;
    }
    if (crowded) continue;
    Node& camp = g.nodes[static_cast<size_t>(i)];
    camp.flags |= Camp | Crossing;
    // The arc reaches half a step past the outer open directions. Start 7 and length 3 give -67.5
    // to 67.5. The ends are odd multiples of 22.5, so campEnd is never zero and passes the
    // EmptyCampEnd test in Repair.
    camp.campStart = tstd::Vec3D(0, NormalizeYaw((static_cast<float>(bestStart) - 0.5f) * 45.0f), 0);
    camp.campEnd = tstd::Vec3D(0, NormalizeYaw((static_cast<float>(bestStart + bestRun - 1) + 0.5f) * 45.0f), 0);
    camp.radius = 0.0f;
    // Added at once so that later nodes in this same call keep their distance from the new camp.
    spots.push(camp.origin);
    ++campsMarked;
  }
  if (campCursor < count && campsMarked < kMaxCamps) return false;
  if (campsMarked > 0) control().PrintReply("Marked %d corner camp spots.", campsMarked);
  return true;
}

// Spreads team flags over plain nodes: one team's near the goals, the other's far from both the
// spawns and the goals. Lower node indices are served first, until the caps are reached.
void GraphAnalyze::MarkTeamSides() {
  if ((ParseFinishFlags() & FinishTeams) == 0) return;
  const uint32_t mapFlags = game().map_flags;
  int32_t goalFlag = 0, spawnFlag = 0;
  const char* spawnClass = nullptr;
  if ((mapFlags & MapBomb) != 0) goalFlag = CTOnly, spawnFlag = TerroristOnly, spawnClass = "info_player_deathmatch";
  else if ((mapFlags & (MapHostage | MapVip)) != 0)
    goalFlag = TerroristOnly, spawnFlag = CTOnly, spawnClass = "info_player_start";
  else if ((mapFlags & MapEscape) != 0)
    goalFlag = CTOnly, spawnFlag = TerroristOnly, spawnClass = "info_player_deathmatch";
  else return;
  Graph& g = graph();
  PointList goals, spawns, goalSide, spawnSide;
  for (int32_t i = 0; i < g.node_count(); ++i)
    if ((g.node(i).flags & Goal) != 0) goals.push(g.node(i).origin);
  if (goals.length() == 0) return;
  game().SearchEntitiesByClass(spawnClass, [&spawns](Edict* e) {
    spawns.push(game().GetEntityOrigin(e));
    return EntitySearchResult::Continue;
  });
  // An empty list yields kNoDistance, which would pass a "farther than" test. That is why the
  // spawn branch below also checks that spawns were found.
  auto nearest2d = [](const PointList& list, const tstd::Vec3D& p) {
    float best = kNoDistance;
    for (size_t k = 0; k < list.length(); ++k) best = std::fmin(best, list[k].distance2d(p));
    return best;
  };
  auto near3d = [](const PointList& list, const tstd::Vec3D& p, float limit2) {
    for (size_t k = 0; k < list.length(); ++k) {
      const tstd::Vec3D d = list[k] - p;
      if (d.dot(d) < limit2) return true;
    }
    return false;
  };
  int32_t terrorist = 0, ct = 0;
  auto count = [&](int32_t flag) { (flag == TerroristOnly ? terrorist : ct) += 1; };
  for (int32_t i = 0; i < g.node_count(); ++i) {
    Node& n = g.nodes[static_cast<size_t>(i)];
    if (!IsPlain(n)) continue;
    const float goal = nearest2d(goals, n.origin), spawn = nearest2d(spawns, n.origin);
    // A node refused here by the cap or the spacing can still become spawn side. At 600 units from
    // a goal and 900 from the nearest spawn it passes both minimums of the next branch.
    if (goal <= kGoalSideReach && static_cast<int32_t>(goalSide.length()) < kGoalSideCap &&
        !near3d(goalSide, n.origin, kGoalSideSpacing2)) {
      n.flags |= goalFlag | Crossing;
      goalSide.push(n.origin);
      count(goalFlag);
    } else if (spawns.length() > 0 && spawn > kSpawnSideMin && goal > kSpawnGoalMin &&
               static_cast<int32_t>(spawnSide.length()) < kSpawnSideCap &&
               !near3d(spawnSide, n.origin, kSpawnSideSpacing2)) {
      // Spacing is kept within each side only, so a spawn-side node may lie close to a goal-side
      // one.
      n.flags |= spawnFlag | Crossing;
      spawnSide.push(n.origin);
      count(spawnFlag);
    }
  }
  if ((terrorist > 0 || ct > 0) && ConVarValueOr("debug", 0.0f) >= 1.0f)
    control().PrintReply("Marked %d T-side and %d CT-side nodes.", terrorist, ct);
}

}  // namespace bot
