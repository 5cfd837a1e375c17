// Defensive and cover positions: a node to watch a point from, and a node hidden from the last known enemy position,
// each the safest of its candidates by the team's practice damage: the Bot members bot_cover.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

int32_t FindDefendNode(const tstd::Vec3D& point);
int32_t FindCoverNode(float maxDistance);
