// The bot's life cycle: construction on a fake client, the round reset, think timers, the movement command, joining a
// team, kicking and the once-only release: the Bot members bot_life.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void NewRound();
void ResetThinkTimers();
void RunPlayerMove();
void JoinTeam();
void KickBot(bool silent);
void Release(bool kicked);
void SetDifficulty(int32_t value);
// Forgets an entity the engine releases.
void ForgetEntity(const Edict* released) {
  if (enemy == released) enemy = nullptr;
  if (lastEnemy == released) lastEnemy = nullptr;
  if (target == released) target = nullptr;
  if (lastVictim == released) {
    lastVictim = nullptr;
    lastVictimPosition = tstd::Vec3D();
    lastVictimTime = 0.0f;
  }
}
// The aim points held in the hitbox block; null while hit-box aiming is off.
HitboxCache* hitboxes() {
  return hitboxBlock.length() >= sizeof(HitboxCache) ? reinterpret_cast<HitboxCache*>(hitboxBlock.data()) : nullptr;
}
