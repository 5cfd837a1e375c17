// Firing: which weapon shoots, burst and zoom handling, the fire delays, recoil pauses and the line of fire: the Bot
// members bot_firing.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void FireWeapons();
// True: hold fire now (a recoil pause runs or starts).
bool CheckRecoilPause(float distance);
// Switches to, zooms, bursts and presses the trigger of one weapon; sets the next allowed shot.
void FireWeapon(float distance, int32_t id, int32_t position);
// True: busy with the zoom this think, no shot.
bool CheckZoom(float distance);
bool IsFriendInLineOfFire(float distance);
// The entry of the fire-delay arrays the difficulty uses.
int32_t FireDelayEntry() const;
