// What a bot knows of the planted bomb: where it heard it, whether a teammate deals with it, whether to run: the Bot
// members bot_bomb_queries.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

bool ShouldEscapeFromBomb();
bool IsBombHandledByTeammate(const tstd::Vec3D& bomb);
tstd::Vec3D GetHeardBombOrigin();
