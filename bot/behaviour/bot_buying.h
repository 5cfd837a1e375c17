// Buying equipment and handing a primary weapon to a poorer teammate: the Bot members bot_buying.cpp defines.
// A part of class Bot's body, which bot.h takes in: include "behaviour/bot.h", never this file.

void DonatePrimaryWeapon();
void RebuyInBuyZone();
// Runs the buy step buyState, then advances it and queues the next step.
void BuyItems();
void BuyPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
void BuySecondaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
// The weapon to buy, or null for none.
const WeaponInfo* PickPrimaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table,
                                    int32_t reserve);
const WeaponInfo* PickSecondaryWeapon(const tstd::Array<int32_t>& preferences, const tstd::Array<WeaponInfo>& table);
bool EconomyAllows(const WeaponInfo& weapon, int32_t prostock, int32_t chance);
// The chosen weapon-table index among the candidates; -1 for none.
int32_t ChooseWeapon(const BuyCandidates& candidates, int32_t reserve);
