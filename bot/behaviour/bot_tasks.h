// The task stack: starting, pruning, completing and resetting tasks, and the reaction choice of every slow think: the
// Bot members bot_tasks.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

static const TaskRow& TaskTableRow(int32_t kind);
Task& GetCurrentTask();
void StartTask(int32_t kind, float desire, int32_t data, float time, bool resume, bool keepData = false);
void CompleteTask(int32_t kind);
void ResetTasks();
void SelectTask();
bool PruneTasks();
void RunCurrentTask() {
  Task& t = GetCurrentTask();
  if (t.handler != nullptr) t.handler(*this);
}
