// The bot's half-second duties and its awareness of the planted bomb.
#include "behaviour/bot.h"

namespace bot {

void Bot::UpdatePeriodic() { periodicTimer.set(0.5f); }

bool Bot::ShouldEscapeFromBomb() { return false; }

// Until hearing is built: no bomb was heard.
tstd::Vec3D Bot::GetHeardBombOrigin() { return tstd::Vec3D(); }

}  // namespace bot
