// Where the bot aims at its enemy: head or body, lead, weapon sway, recoil compensation and the aim errors: the Bot
// members bot_aim.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

tstd::Vec3D GetEnemyAimPoint();
// The coarse aim error of the two lowest difficulties, renewed every 0.4..0.8 s; zero for an invalid entity.
tstd::Vec3D AimErrorOffset(Edict* target, float distance);
// The error of following a target that moves across the view (z = 0); zero for an invalid entity.
tstd::Vec3D AimTrackingError(Edict* target, float distance);
