// BehaviourTest: the bot world for the behaviour's tests: single-threaded, a bot on a team, and helpers for its stack.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "behaviour/bot.h"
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
  }
  void TearDown() override {
    BotWorldTest::TearDown();
    unsetenv("TN_SINGLE_THREADED");
  }
  // Lays the stack as given, bottom first, with the handlers of the table.
  static void Lay(Bot& b, const std::vector<TaskSpec>& stack) {
    b.tasks.clear();
    for (const TaskSpec& t : stack)
      b.tasks.push_back(Task{Bot::TaskTableRow(t.kind).handler, t.kind, t.desire, t.data, 0.0f, t.resume});
  }
};

}  // namespace bot::test
