// NavigationTest: the scripted-game fixture with a hand graph laid (visibility all clear, practice empty and loaded,
// the path matrix built) and bots placed on it by hand.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/round_state.h"
#include "graph/graph_analyze.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "support/timers.h"
#include "tests/behaviour/scripted_game_fixture.h"
#include "tests/behaviour/task_seam.h"
#include "tests/behaviour/walk_fixtures.h"

namespace bot::test {

// Looks at the point, as the view turning would: the walking scenarios play the view's part themselves.
inline void FacePoint(Bot& b, const tstd::Vec3D& point) {
  tstd::Vec3D to = point - b.origin();
  if (to.length_sq() < 1.0f) return;
  tstd::Vec3D angles = to.to_angles();
  angles.normalize_angles();
  b.entityVars->v_angle[0] = -angles.x;
  b.entityVars->v_angle[1] = angles.y;
  b.entityVars->v_angle[2] = 0.0f;
}
inline void FaceDestination(Bot& b) { FacePoint(b, b.destination); }

// One think of a scenario's walk: plans once from the bot's node to the goal and follows the path; true when the
// path was followed to its end.
inline bool WalkPathTo(Bot& b, int32_t goal) {
  Graph& g = graph();
  if (b.currentNode == -1) b.SetCurrentNode(g.FindNearestNode(b.origin(), 9999999.0f, -1));
  b.GetCurrentTask().data = goal;
  if (b.path.empty() && b.currentNode != goal) b.FindPath(b.currentNode, goal, kPathFast);
  return b.Navigate();
}

// What the walking scenarios' own Normal task, WalkToGoal, is asked and reports; cleared before each test.
struct GoalWalk {
  int32_t goal = -1;
  bool arrived = false;
  float arrivalTime = 0.0f;  // engine time of the arrival
  float lowest = 1e9f;       // the lowest the bot's origin went on the way
  bool faces = true;         // plays the view's part: looks where the bot walks
  bool onGoalNode = false;   // the arrival counts only with the goal node current
};
inline GoalWalk g_walk;

// The task: plans once to the goal and follows the path; once arrived the bot stands.
inline void WalkToGoal(Bot& b) {
  g_walk.lowest = std::fmin(g_walk.lowest, b.origin().z);
  if (g_walk.arrived) {
    b.forwardSpeed = 0.0f;
    return;
  }
  if (WalkPathTo(b, g_walk.goal)) {
    g_walk.arrived = !g_walk.onGoalNode || b.currentNode == g_walk.goal;
    if (g_walk.arrived) g_walk.arrivalTime = tstd::engine_time();
    b.forwardSpeed = 0.0f;
  }
  if (g_walk.faces) FaceDestination(b);
}

class NavigationTest : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    g_walk = GoalWalk{};
    ModeWalls::instance().Reset();
    PathPlanner::instance().pool = nullptr;
    PathPlanner::instance().useShortestPath = false;
    GraphAnalyze::instance().completed = false;
    graph().header.options = 0;
  }
  void TearDown() override {
    if (walkReplaced_ != nullptr) ReplaceTaskHandler(kTaskNormal, walkReplaced_);
    walkReplaced_ = nullptr;
    ModeWalls::instance().Reset();
    PathPlanner::instance().useShortestPath = false;
    GraphAnalyze::instance().completed = false;
    graph().header.options = 0;
    Vistable::instance().data.clear();
    Vistable::instance().nodeCount = 0;
    ScriptedGameTest::TearDown();
  }

  // Bots with the Normal task walk to g_walk's goal until the test ends.
  void WalkToTheGoal() {
    if (walkReplaced_ == nullptr) walkReplaced_ = ReplaceTaskHandler(kTaskNormal, &WalkToGoal);
  }

  // Lays the graph with every pair visible, empty loaded practice and the matrix built.
  void Lay(const std::vector<HandNode>& spec, const tstd::Vec3D& jumpVelocity = {}) {
    LayHandGraph(graph(), spec, jumpVelocity);
    FillVisibility(0);
    practice().Reset();
    PathPlanner::instance().matrix.Rebuild();
  }
  static void FillVisibility(int entry) {
    Vistable& v = Vistable::instance();
    const int n = graph().node_count();
    v.nodeCount = n;
    v.rowBytes = (n + 3) / 4;
    v.data.clear();
    uint8_t byte = static_cast<uint8_t>(entry * 0x55);
    for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(byte);
    v.rebuilding = false;
  }
  static void SetVisibility(int from, int to, int entry) {
    Vistable& v = Vistable::instance();
    uint8_t& byte = v.data[static_cast<size_t>(from * v.rowBytes + to / 4)];
    int shift = (to % 4) * 2;
    byte = static_cast<uint8_t>((byte & ~(3 << shift)) | (entry << shift));
  }

  // A ready bot standing at the point, on the ground, not moving.
  Bot* Placed(const char* name, float x, float y, float z, int team = 0) {
    Bot* b = ReadyBot(name, team);
    if (b == nullptr) return nullptr;
    Put(b, x, y, z);
    b->team = team;
    b->thinkInterval = 0.025f;
    b->lastUpdateTime = E().globals()->time;
    return b;
  }
  void Put(Bot* b, float x, float y, float z) {
    float o[3] = {x, y, z};
    std::memcpy(b->entity->v.origin, o, sizeof o);
    std::memset(b->entity->v.velocity, 0, sizeof b->entity->v.velocity);
    b->entity->v.flags |= kFlagOnGround;
    b->entity->v.movetype = kMoveWalk;
    b->entity->v.solid = 3;
    b->entity->v.mins[2] = -36.0f;
    ClientTable::instance().Refresh();
  }
  // A path laid by hand, cursor at its start, the first node current.
  static void GivePath(Bot* b, const std::vector<int>& nodes) {
    b->path.clear();
    for (int n : nodes) b->path.push(n);
    b->currentNode = -1;
    b->SetCurrentNode(nodes.front());
  }
  static std::vector<int> PathOf(const Bot* b) {
    std::vector<int> out;
    for (int32_t i = b->path.cursor; i < b->path.length; ++i) out.push_back(b->path.nodes[static_cast<size_t>(i)]);
    return out;
  }
  void SetVariable(const char* name, float value) {
    if (EngineVariableRecord* r = E().cvars.Find(name)) r->value = value;
    else E().cvars.Define(name, std::to_string(value).c_str());
    if (EngineVariableRecord* r = E().cvars.Find(name)) r->value = value;
  }

 private:
  TaskHandler walkReplaced_ = nullptr;  // the Normal task's handler while WalkToGoal has its row
};

}  // namespace bot::test
