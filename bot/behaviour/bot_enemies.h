// Enemy search and choice: who the bot sees, notices and fights, and the head counts around a point: the Bot members
// bot_enemies.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void UpdateEnemy();
int32_t CountTeammatesNear(const tstd::Vec3D& point, float radius);
int32_t CountEnemiesNear(const tstd::Vec3D& point, float radius);
// At least two living enemies within radius of the point whose origins the bot sees.
bool SeesSeveralEnemiesNear(const tstd::Vec3D& point, float radius);
// A chance above 25 is first narrowed to a random value in [25, chance].
bool RollChance(int32_t chance);
float EnemyThreat(Edict* other);
int32_t CountTeammatesTargeting(Edict* other);
bool IsEnemyVisible(Edict* other);
// True when an enemy is engaged this think.
bool LookupEnemies();
bool NoticeEnemy(Edict* other);
bool IsInvisibleByRendering(Edict* other);
bool IsInvulnerable(Edict* other);
bool IsHiddenByDarkness(Edict* other);
bool CheckBodyParts(Edict* other);
bool CheckHitboxes(Edict* other);
// The line from the eyes reaches the point or stops on the entity; enemyAimPoint is its end.
bool IsPartVisible(Edict* other, const tstd::Vec3D& point);
bool TargetThroughWall(Edict* hidden);
// Switches to a teammate's enemy that threatens more, at most every 1.5 s.
void ProtectTeammate(Edict*& candidate);
// Teammates that see the firing bot learn of its enemy.
void ShareSighting(Edict* seen);
// The team's enemy-spotted call, rate-limited per team.
void MakeSpottedCall();
