// The search for items worth picking up and forgetting them.
#include "behaviour/bot.h"

namespace bot {

void Bot::FindPickupItem() {}

void Bot::ForgetPickupItem() {
  pickupItem = nullptr;
  pickupType = 0;
}

}  // namespace bot
