// Whether a line of sight runs through enough landed smoke to count as blocked: the Bot members bot_smoke.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

// The line runs through more than 0.7 radius of landed smoke.
static bool SmokeBlocksLine(const tstd::Vec3D& from, const tstd::Vec3D& to);
