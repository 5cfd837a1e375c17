// The search for items worth picking up, the team's reactions to bomb and hostage finds, forgetting items, and the
// handler that walks to the chosen item and acts on it: the Bot members bot_items.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void TaskPickupItem();
void FindPickupItem();
void ForgetPickupItem();
// Keeps the held target when it is still listed, seen, lying free and in reach; else clears it.
bool IsPickupStillValid(const tstd::Array<InterestingEntity>& list, float maxDistSq);
// The pickup type of an entity; 0 when it is nothing to pick up.
int32_t ClassifyItem(Edict* e);
// 9 for ammunition, a kit or a grenade the bot needs, 1 otherwise (the model past its prefix).
int32_t ClassifyAmmoOrKit(const char* model);
bool MayPickUp(Edict* e, int32_t type);
// The team's reaction to a find; false when the bot does something else instead of picking it up.
bool AcceptItemForTeam(Edict* e, const tstd::Vec3D& at, int32_t type);
bool AcceptHostageAsTerrorist(Edict* hostage, const tstd::Vec3D& at);
bool IsHostageFree(Edict* hostage);
bool AcceptPlantedBombAsCT(Edict* bomb, const tstd::Vec3D& at);
void DropUnreachablePickup();
// Adds to the ignored list, which keeps its newest 64.
void IgnoreItem(Edict* item);
void DropOwnedWeapon(int32_t row);
