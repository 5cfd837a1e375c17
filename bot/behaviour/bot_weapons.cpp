// The bot's weapons: reloading, the best weapon, the knife rule and firing.
#include "behaviour/bot.h"

namespace bot {

void Bot::FireWeapons() {}

void Bot::CheckReload() { reloadTimer.set(3.0f); }

void Bot::SelectBestWeapon() {}

bool Bot::ShouldUseKnife() { return false; }

}  // namespace bot
