// Goal choice: the goal node by mode, team, personality, desires and weapon; the bomb goals of terrorists, the goals of
// hostage leaders, candidate sampling, the counter-terrorists' bomb-site search and the searched goals: the Bot members
// bot_goals.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

int32_t ChooseGoal();
bool ShouldHurry();
int32_t FindBestGoalWhenBombAction();
int32_t ChooseHostageGoal(int32_t ownSide, int32_t enemySide);
int32_t PickGoalOfKind(int32_t kind, int32_t ownSide, int32_t enemySide);
// Up to four candidate nodes of the list into out (-1 where none).
void SampleGoalCandidates(const int32_t* list, int32_t count, int32_t (&out)[4]);
int32_t ChooseBombSiteToCheck();
