// The think cycle: the update (life, team, queue), the ordered think, the slow think, freeze time and the input reset:
// the Bot members bot_think.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void Update();
void Think();
void SlowThink();
void UpdateFrozen();
void UpdateSituation();
void DrawReactionTime(bool useMinimum);
void ResetInput();
void ClearCombatMemory() {
  enemy = nullptr;
  lastEnemy = nullptr;
  enemySeenTime.clear();
}
// Geometry of the bot's entity.
tstd::Vec3D origin() const;
tstd::Vec3D eyes() const;
