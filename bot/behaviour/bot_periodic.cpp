// The bot's half-second duties and its awareness of the planted bomb.
#include "behaviour/bot.h"

namespace bot {

void Bot::UpdatePeriodic() { periodicTimer.set(0.5f); }

}  // namespace bot
