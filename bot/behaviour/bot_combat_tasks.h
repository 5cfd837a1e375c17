// The combat task handlers: attack, hunt, seek cover, blind, the three grenade throws and shooting a breakable: the Bot
// members bot_combat_tasks.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void TaskAttack();
void TaskHunt();
void TaskSeekCover();
void TaskThrowExplosive();
void TaskThrowFlashbang();
void TaskThrowSmoke();
void TaskShootBreakable();
void TaskBlind();
