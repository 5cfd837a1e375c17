// Hearing, the team's sightings and where an enemy will show up next: the Bot members bot_senses.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void ListenForEnemies();
// The heard enemy's origin with an error that grows with the distance.
tstd::Vec3D GetHeardPosition(float squaredDistance);
void CheckTeamSightings();
void JoinTeammate();
