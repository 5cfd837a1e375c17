// The movement checks after the task: special movement, teammates, stuck handling, falls and buttons: the Bot members
// bot_movement.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void UpdateSpecialMovement();
void HandleStuck(const tstd::Vec3D& direction);
void AvoidTeammates(const tstd::Vec3D& direction);
void CheckFall();
void ApplyMovementButtons();
// Teammate avoidance: a side 40 units along the direction is blocked for the bot's hull.
bool IsSideBlocked(const tstd::Vec3D& direction);
// How near a teammate comes before he is avoided: wider for weaker bots.
float AvoidanceRadius() const;
// How long a hold between two bots lasts, staggered by client index so two bots never move in step.
float AvoidanceHold(bool coming) const;
// Stuck detection and recovery.
bool IsStuck(const tstd::Vec3D& direction);
void MarkStuck(bool fromMotion);
void ScoreStuckRemedies(const tstd::Vec3D& direction, StuckScore (&scores)[4]);
// Sorts the scores into the order the remedies are tried; answers how long the first one runs.
static float OrderStuckRemedies(StuckScore (&scores)[4], int32_t (&order)[4]);
void ApplyStuckRemedy();
