// The task handlers that move the bot somewhere or keep it waiting there: pause, move, follow, camp, hide, the bomb's
// plant, defuse and escape, the double jump and the spray: the Bot members bot_objective_tasks.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void TaskPause();
void TaskMoveTo();
void TaskFollowUser();
void TaskCamp();
void TaskPlantBomb();
void TaskDefuseBomb();
void TaskDoubleJump();
void TaskEscapeFromBomb();
void TaskHide();
void TaskSpraypaint();
// Where the camping bot looks next: the predicted enemy node, or a node around it.
void CampLookAround();
// Tasks, goal and path back to their start; the double-jump partner is forgotten.
void ResetNavigation();
