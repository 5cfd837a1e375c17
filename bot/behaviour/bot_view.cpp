// Where the bot looks and how its view turns.
#include "behaviour/bot.h"
#include "engine/game.h"

namespace bot {

void Bot::UpdateViewAngles() {}

bool Bot::IsVisible(const tstd::Vec3D& point) {
  TraceResult tr;
  game().TraceLine(eyes(), point, 3, entity, tr);
  return tr.fraction >= 1.0f;
}

}  // namespace bot
