// The task handlers, at their least: each task ends at once, so the stack falls back to what lies beneath it.
#include "behaviour/bot.h"

namespace bot {

void Bot::TaskNormal() { ResetTasks(); }

void Bot::TaskPause() { ResetTasks(); }

void Bot::TaskMoveTo() { ResetTasks(); }

void Bot::TaskFollowUser() { ResetTasks(); }

void Bot::TaskPickupItem() { ResetTasks(); }

void Bot::TaskCamp() { ResetTasks(); }

void Bot::TaskPlantBomb() { ResetTasks(); }

void Bot::TaskDefuseBomb() { ResetTasks(); }

void Bot::TaskAttack() { ResetTasks(); }

void Bot::TaskHunt() { ResetTasks(); }

void Bot::TaskSeekCover() { ResetTasks(); }

void Bot::TaskThrowExplosive() { ResetTasks(); }

void Bot::TaskThrowFlashbang() { ResetTasks(); }

void Bot::TaskThrowSmoke() { ResetTasks(); }

void Bot::TaskDoubleJump() { ResetTasks(); }

void Bot::TaskEscapeFromBomb() { ResetTasks(); }

void Bot::TaskShootBreakable() { ResetTasks(); }

void Bot::TaskHide() { ResetTasks(); }

void Bot::TaskBlind() { ResetTasks(); }

void Bot::TaskSpraypaint() { ResetTasks(); }

}  // namespace bot
