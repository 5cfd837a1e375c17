// Whether a line of sight runs through enough landed smoke to count as blocked.
#include <cmath>

#include "behaviour/bot.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/round_state.h"

namespace bot {

bool Bot::SmokeBlocksLine(const tstd::Vec3D& from, const tstd::Vec3D& to) {
  const tstd::Array<ActiveGrenade>& list = GameState::instance().grenades;
  const tstd::Vec3D d = to - from;
  const float dd = d.length_sq();
  if (list.empty() || dd < 0.01f) return false;
  static ConVar& radius = cv("smoke_grenade_radius");
  const float r = radius.value();
  const float length = std::sqrt(dd);
  float inside = 0.0f;
  for (const ActiveGrenade& g : list) {
    if (g.type != kGrenadeSmoke || !game().IsValidEntity(g.entity) ||
        (g.burst.x == 0.0f && g.burst.y == 0.0f && g.burst.z == 0.0f))
      continue;
    // A cloud only hides once the grenade lies still and is drawn.
    if ((g.entity->v.effects & kEffectNoDraw) != 0 || (g.entity->v.flags & kFlagOnGround) == 0) continue;
    const tstd::Vec3D u = from - g.burst;
    const float v = u.dot(d);
    const float disc = v * v - (u.length_sq() - r * r) * dd;
    if (disc <= 0.0f) continue;
    const float root = std::sqrt(disc);
    const float t1 = std::fmin(1.0f, (root - v) / dd);
    const float t0 = std::fmax(0.0f, (-v - root) / dd);
    if (t1 > t0) inside += length * (t1 - t0);
  }
  return inside > 0.7f * r;
}

}  // namespace bot
