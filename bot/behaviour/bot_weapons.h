// The bot's weapons: what it carries and holds, reloading, the best weapon, the knife rule, silencer, shields: the Bot
// members bot_weapons.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void CheckReload();
void SelectBestWeapon();
bool ShouldUseKnife();
bool HasShield();
bool IsShieldRaised();
bool IsEnemyShieldProtected(Edict* other);
bool IsClipLow(int32_t id, float ratio);
bool HasLoadedWeapon();
bool HasOtherLoadedWeapon(int32_t id);
bool HasReserveAmmo();
int32_t BestOwnedWeaponIndex();
int32_t BestPistolIndex();
int32_t CurrentReserveAmmo();
// The reserve of a weapon's primary ammunition; -1 when it has none or the index lies outside 0..31.
int32_t ReserveAmmoOf(int32_t id);
void CheckSilencer();
// A weapon lying on the ground beats what the bot carries.
bool IsBetterWeapon(Edict* weapon);
// The entity's weapon bit set.
uint32_t OwnedWeapons() const;
// Cartridges in a weapon's clip; 0 for an id outside 0..31.
int32_t ClipOf(int32_t id) const;
// Sends the class name of an owned weapon as the bot's own command.
void SwitchToWeapon(int32_t id);
// The best usable weapon, without the knife rule: the common tail of the weapon choice and the reload check.
void ChooseBestWeapon();
