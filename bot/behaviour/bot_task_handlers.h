// Task Normal: the roaming from goal to goal, and what the bot does on arriving at a goal: the Bot members
// bot_task_handlers.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void TaskNormal();
// Normal's arrival at its goal: camp, plant, defend or deliver, by what the node and the bot are.
void ArriveAtGoal(float walkSpeed);
