// Whether the held weapon gets a bullet through the walls between the bot's eyes and a point: the Bot members
// bot_penetration.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// A difficulty roll, then the test chosen by tn_shoots_thru_walls.
bool IsPenetrableObstacle(const tstd::Vec3D& point);
// The answer reused for 0.25 s within 64 units of the point asked.
bool IsPenetrableObstacleCached(const tstd::Vec3D& point);
bool PenetrateByThickness(const tstd::Vec3D& point, int32_t power);
bool PenetrateByStepping(const tstd::Vec3D& point, int32_t power);
bool PenetrateByTracing(const tstd::Vec3D& point, int32_t power);
bool PenetrateByMaterial(const tstd::Vec3D& point, int32_t power);
static const PenetrationRow kPenetrationTable[22];
// The row of a weapon id; null for a weapon the table lacks.
static const PenetrationRow* FindPenetrationRow(int32_t weapon);
// The material letter of a texture name from the materials table; 'C' for a name it lacks.
static char TextureMaterialOf(const char* texture);
