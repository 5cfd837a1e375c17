// BehaviourTest: the bot world for the behaviour's tests: single-threaded, a bot on a team, and helpers for its stack.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "graph/vistable.h"
#include "server/server.h"
#include "support/random.h"
#include "tests/behaviour/task_seam.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {

// One task as a test writes it: kind, desire, resume flag, node.
struct TaskSpec {
  int32_t kind;
  float desire;
  bool resume;
  int32_t data = -1;
};

inline std::string KindsOf(const Bot& b) {
  std::string out;
  for (size_t i = 0; i < b.tasks.length(); ++i) {
    if (!out.empty()) out += ' ';
    out += Bot::TaskTableRow(b.tasks[i].kind).name;
  }
  return out;
}

class BehaviourTest : public BotWorldTest {
 protected:
  void SetUp() override {
    setenv("TN_SINGLE_THREADED", "1", 1);
    BotWorldTest::SetUp();
    // Every generator the bots draw from starts from one seed, so a scenario plays the same in every run.
    tstd::RandomInstance().seed(kSeed);
    roster().random.seed(kSeed);
    Vistable::instance().random.seed(kSeed);
  }
  static constexpr uint64_t kSeed = 20261219;
  void TearDown() override {
    BotWorldTest::TearDown();
    unsetenv("TN_SINGLE_THREADED");
  }
  // One server frame after the game's: the engine time advances first. Times are counted in double from a base
  // so that a long run keeps exact frame spacing.
  void Frame(double dt) {
    clock_ += dt;
    E().globals()->frame_time = static_cast<float>(dt);
    E().globals()->time = static_cast<float>(clock_);
    server().AfterFrame();
  }
  void Frames(int count, double dt) {
    for (int i = 0; i < count; ++i) Frame(dt);
  }
  // A bot ready to think: joined, alive, bought, free to move.
  Bot* ReadyBot(const char* name, int team = 0) {
    Bot* b = AddBot(name, team);
    if (b == nullptr) return nullptr;
    b->joinPending = false;
    b->buyingDone = true;
    b->messageQueue.clear();
    b->entity->v.maxspeed = 250.0f;
    b->entity->v.deadflag = 0;
    return b;
  }
  // Stands the bot at the point with its eyes 17 units up, looking along +x with a 90-degree view.
  static void FaceEast(Bot& b, float x, float y) {
    EntityVars& v = b.entity->v;
    v.origin[0] = x;
    v.origin[1] = y;
    v.origin[2] = 36.0f;
    v.view_ofs[2] = 17.0f;
    v.v_angle[0] = v.v_angle[1] = v.v_angle[2] = 0.0f;
    v.fov = 90.0f;
    b.UpdateBodyAngles();
  }
  // How many commands the engine got for a client since the mark.
  int Commands(const Bot* b, size_t from = 0) const {
    int n = 0;
    std::string prefix = std::to_string(engine_ptr_->edicts.IndexOf(b->entity)) + ", ";
    for (const std::string& a : engine_ptr_->log.Args("RunPlayerMove", from)) n += a.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  double clock_ = 100.0;

  // Lays the stack as given, bottom first, with the handlers of the table.
  static void Lay(Bot& b, const std::vector<TaskSpec>& stack) {
    b.tasks.clear();
    for (const TaskSpec& t : stack)
      b.tasks.push_back(Task{Bot::TaskTableRow(t.kind).handler, t.kind, t.desire, t.data, 0.0f, t.resume});
  }
};

}  // namespace bot::test
