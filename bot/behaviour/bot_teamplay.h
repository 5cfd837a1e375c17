// Team play: helping and arming teammates, the bomb and hostages, the walking speed and goals from outside: the Bot
// members bot_teamplay.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void DonateC4ToHuman();
bool HasHostages();
void CheckHostagePause();
float GetMoveSpeed();
// Where a hiding bot watches for the threat; zero when nowhere.
tstd::Vec3D GetCampLookPoint(const tstd::Vec3D& threat);
// Goes to help a player: the double-jump task toward the player and a chat answer.
void AcceptHelpRequest(Edict* player);
// Drops the current weapon (or, with the flag, the bomb) for a nearby, living player.
void DropWeapon(Edict* player, bool drop_bomb);
// Heads for a point another server module gave: a MoveTo task toward the node nearest to it.
void SetGoalOrigin(const tstd::Vec3D& point);
void ChooseCampStance(int32_t node);
bool IsNodeTakenByTeammate(int32_t node);
