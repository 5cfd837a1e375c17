// Buying equipment and handing a primary weapon to a poorer teammate.
#include "behaviour/bot.h"

namespace bot {

void Bot::DonatePrimaryWeapon() { donationChecked = true; }

void Bot::RebuyInBuyZone() {}

}  // namespace bot
