// Combat movement: approach, fight style and strafing during the Attack task, whether to engage, the cover call: the
// Bot members bot_combat.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

bool CanEngageEnemy();
void CallSeekingCover();
// Moves the bot during a fight: approach or retreat, the fight style, strafing, ducking, no deadly drops.
void AttackMovement();
// A random wish to close in on the enemy at the distance; always for a fast enemy, never on a ladder.
bool ShouldCharge(float distance);
