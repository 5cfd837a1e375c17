// The bot's half-second duties and its awareness of the planted bomb: the Bot members bot_periodic.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void UpdatePeriodic();
void ReactToPlantedBomb();
void CheckSpawnActions();
// Follows a visible human teammate picked at random; nobody when none is visible.
void FindUserToFollow();
