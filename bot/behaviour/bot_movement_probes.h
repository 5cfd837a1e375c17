// The traces a moving bot probes its way with: obstacles, blocked sides, drops and steps; the jump speed: the Bot
// members bot_movement_probes.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// What blocks a step in the direction: the entity hit, or null.
Edict* TraceMovementObstacle(const tstd::Vec3D& direction);
bool CanMoveThenRise(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance, float rise);
bool CanMoveFromFeet(const tstd::Vec3D& offset, const tstd::Vec3D& direction, float distance);
bool IsBlockedLeft(float distance);
bool IsBlockedRight(float distance);
bool IsBlockedBack(float distance);
// A drop of more than 160 units lies between the bot and the point, or the floor under the point lies that much
// below the bot's.
bool IsDeadlyDrop(const tstd::Vec3D& point);
bool IsDropBelow(const tstd::Vec3D& point);
// A rise between two nodes that walking cannot take; path following makes it a jump on an analysed graph.
bool IsStepTooHigh(bool enabled, int32_t from, int32_t to);
bool IsPreviousNodeLadder();
// Before a jump link to a higher node: the horizontal jump speed that lands on the path origin.
void AdjustJumpVelocity();
