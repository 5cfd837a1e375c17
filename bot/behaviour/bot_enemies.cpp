// Enemy search and the head counts of teammates and enemies around a point.
#include "behaviour/bot.h"
#include "behaviour/client_table.h"
#include "engine/game.h"
#include "engine/game_flags.h"

namespace bot {

void Bot::UpdateEnemy() {}

namespace {

// Living client records other than the bot strictly within radius of the point, of its team or of the others.
int32_t CountNear(const Bot& self, const tstd::Vec3D& point, float radius, bool teammates) {
  ClientTable& table = ClientTable::instance();
  bool ffa = game().flags.has(GameFlag::FreeForAll);
  if (teammates && ffa) return 0;
  int32_t count = 0;
  float r2 = radius * radius;
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    const ClientEntry& e = table.entry(i);
    if ((e.flags & (kClientUsed | kClientAlive)) != (kClientUsed | kClientAlive) || e.entity == self.entity) continue;
    bool same = e.compare_team == self.team;
    if (teammates != same && !(ffa && !teammates)) continue;
    if ((e.origin - point).length_sq() < r2) ++count;
  }
  return count;
}

}  // namespace

int32_t Bot::CountTeammatesNear(const tstd::Vec3D& point, float radius) {
  return CountNear(*this, point, radius, true);
}

int32_t Bot::CountEnemiesNear(const tstd::Vec3D& point, float radius) { return CountNear(*this, point, radius, false); }

}  // namespace bot
