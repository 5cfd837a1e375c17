// The bot's navigation state and task stack at their least: current node, tasks, help requests and weapon drops.
#include <cstdio>
#include <cstring>

#include "behaviour/bot.h"
#include "engine/game.h"
#include "support/format.h"

namespace bot {

namespace {
constexpr int32_t kPrimaryWeapons = 0x59FCF1A8;  // weapon bits of the primary weapons
constexpr float kDropReach = 450.0f;
}  // namespace

int32_t Bot::SetCurrentNode(int32_t node) {
  if (node == -1) return -1;
  for (int i = 4; i > 0; --i) previousNodes[i] = previousNodes[i - 1];
  previousNodes[0] = currentNode;
  currentNode = node;
  return node;
}

void Bot::StartTask(int32_t task, float desire, int32_t data, float time, bool resume) {
  for (Task& t : tasks) {
    if (t.kind != task) continue;
    t.desire = desire;
    t.data = data;
    t.time = time;
    t.resume = resume;
    taskId = task;
    taskDesire = desire;
    return;
  }
  tasks.push(Task{task, desire, data, time, resume});
  taskId = task;
  taskDesire = desire;
}

Task& Bot::GetCurrentTask() {
  if (tasks.empty()) StartTask(kTaskNormal, 35.0f, -1, 0.0f, true);
  return tasks[tasks.length() - 1];
}

void Bot::ResetTasks() {
  tasks.clear();
  taskId = kTaskNormal;
  taskDesire = 0.0f;
}

void Bot::ResetNavigation() {
  ResetTasks();
  goalNode = -1;
  previousGoal = -1;
  ClearPath();
  doubleJumpPartner = nullptr;
}

void Bot::AcceptHelpRequest(Edict* player) {
  if (player == nullptr) return;
  ResetTasks();
  doubleJumpPartner = player;
  std::memcpy(doubleJumpOrigin, player->v.origin, sizeof doubleJumpOrigin);
  StartTask(kTaskDoubleJump, 99.0f, -1, 0.0f, true);
  SayText(tstd::Strings::format("Ok %s, i will help you!", game().NetName(player)), false);
}

void Bot::DropWeapon(Edict* player, bool drop_bomb) {
  if (entity == nullptr || !game().IsAlive(player)) return;
  if (money < 2000 || (entity->v.weapons & kPrimaryWeapons) == 0) return;
  const float* a = player->v.origin;
  const float* b = entity->v.origin;
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  if (dx * dx + dy * dy + dz * dz > kDropReach * kDropReach) return;
  if (drop_bomb) {
    if (!bombCarrier) return;
    IssueCommand("weapon_c4");
  }
  IssueCommand("drop");
}

void Bot::IssueCommand(const char* text) {
  if (entity == nullptr || text == nullptr) return;
  // ExecuteBotCommand keeps at most 2047 bytes and never formats the text.
  game().ExecuteBotCommand(entity, text);
}

void Bot::SayText(const char* text, bool team_only) {
  if (text == nullptr || text[0] == '\0') return;
  String line(team_only ? "say_team " : "say ");
  line.append(text);
  chatQueue.push(std::move(line));
}

}  // namespace bot
