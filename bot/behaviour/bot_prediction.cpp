// Where an enemy the bot lost sight of will show up next: a node on his way toward the bot.
#include <algorithm>
#include <cmath>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"

namespace bot {

namespace {
constexpr float kRunSpeed = 320.0f;  // no player covers ground faster
constexpr int32_t kBlocked = 3;      // the visibility table's "seen at neither height"

bool IsSet(const tstd::Vec3D& v) {
  return std::fabs(v.x) >= 0.01f || std::fabs(v.y) >= 0.01f || std::fabs(v.z) >= 0.01f;
}
}  // namespace

void Bot::UpdatePredictedIndex() {
  Game& gm = game();
  const Vistable& table = Vistable::instance();
  if (!alive || !IsSet(lastEnemyOrigin) || table.rebuilding || !gm.IsAlive(lastEnemy) || !predictUpdateTimer.passed())
    return;
  predictUpdateTimer.set(0.2f);
  const Graph& g = graph();
  // A bot between nodes walks from the node nearest to it rather than giving up a prediction it could make.
  const int32_t c = g.in_range(currentNode) ? currentNode : g.FindNearestNode(origin());
  const float now = tstd::engine_time();

  if (predictActive && now < predictExpiry &&
      predictEnemyOrigin.distance(lastEnemyOrigin) <= (now - predictTime) * kRunSpeed) {
    predictNode = savedPredictNode;
    predictHops = savedPredictHops;
    return;
  }

  // Without any node near there is no path to walk: nothing is predicted.
  int32_t e = -1;
  if (g.in_range(c)) {
    float best = 0.0f;
    for (int32_t i = 0; i < g.node_count(); ++i) {
      float d = (g.node(i).origin - lastEnemyOrigin).length_sq();
      if (e < 0 || d < best) {
        e = i;
        best = d;
      }
    }
  }
  if (g.in_range(e)) {
    const float r = std::clamp(enemySeenTime.elapsed() * kRunSpeed, 512.0f, 1024.0f);
    struct Walk {
      int32_t counter = 0;
      int32_t result;
      bool done = false;
      float limit;
      tstd::Vec3D self, enemy;
    } walk{0, c, false, r * r, origin(), lastEnemyOrigin};
    NodeCallback visit = [&walk, &g, &table, c](int32_t n) {
      if (walk.done) return false;
      ++walk.counter;
      if (!g.in_range(n)) return true;
      const tstd::Vec3D& at = g.node(n).origin;
      const float toSelf = (at - walk.self).length_sq();
      if ((at - walk.enemy).length_sq() <= walk.limit && table.Entry(c, n) != kBlocked && toSelf > 16384.0f &&
          toSelf < 4194304.0f) {
        walk.result = n;
        walk.done = true;
        return false;
      }
      return true;
    };
    PathPlanner::instance().WalkShortestPath(e, c, visit);
    if (g.in_range(walk.result)) {
      predictNode = savedPredictNode = walk.result;
      predictHops = savedPredictHops = walk.counter;
      predictNodeOrigin = g.node(walk.result).origin;
      predictEnemyOrigin = lastEnemyOrigin;
      predictTime = now;
      const bool facing = YawDeviation(predictNodeOrigin - origin()) < 60.0f || forwardSpeed < 20.0f;
      predictExpiry =
          facing ? now + 3.0f + 3.0f * random.get_float(0.0f, 1.0f) : now + 1.5f + 1.4f * random.get_float(0.0f, 1.0f);
      predictActive = true;
      return;
    }
  }
  predictNode = -1;
  predictHops = 9999999;
  predictActive = false;
}

}  // namespace bot
