// Grenade throws: when to throw which grenade, the two trajectory tests and the grenade's own velocity: the Bot members
// bot_grenades.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void CheckGrenadeThrow();
// Owns grenades and no gun, or the grenadier mode or a grenade map holds.
bool IsGrenadier();
// The throw velocity of a direct throw and of a lob; zero when impossible.
tstd::Vec3D CheckThrow(const tstd::Vec3D& start, const tstd::Vec3D& target);
tstd::Vec3D CheckToss(const tstd::Vec3D& start, const tstd::Vec3D& target);
// The bot's own grenade of the model, given grenadeVelocity, with the throw task ended; null before the throw.
Edict* SetCorrectGrenadeVelocity(tstd::StringRef model);
// During a throw task: once its grenade left the hand it gets the throw's velocity and the task ends.
void EndGrenadeThrow();
