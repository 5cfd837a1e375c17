// Stand-ins for view geometry, movement traces, aim point and wall penetration until their own code lands.
#include <cmath>

#include "behaviour/bot.h"
#include "graph/graph.h"

namespace bot {

// The result is the cosine of the angle between the view direction and the line from the eye to
// the point: 1 straight ahead, 0 at a right angle, negative behind. A null entity also gives 0.
float ViewDotToPoint(const Edict* entity, const tstd::Vec3D& point) {
  if (entity == nullptr) return 0.0f;
  const EntityVars& v = entity->v;
  tstd::Vec3D eye(v.origin[0] + v.view_ofs[0], v.origin[1] + v.view_ofs[1], v.origin[2] + v.view_ofs[2]);
  tstd::Vec3D angles(v.v_angle[0], v.v_angle[1], v.v_angle[2]);
  return angles.forward().dot((point - eye).normalize());
}

bool IsInViewCone(const tstd::Vec3D& point, const Edict* entity) {
  if (entity == nullptr) return false;
  // An unset fov counts as 90 degrees. Half of it is the limit, so the dot must reach cos 45,
  // about 0.707.
  float fov = entity->v.fov > 0.0f ? entity->v.fov : 90.0f;
  return ViewDotToPoint(entity, point) >= std::cos(fov * 0.5f * 3.14159265f / 180.0f);
}

bool Bot::IsPreviousNodeLadder() {
  const Graph& g = graph();
  return g.in_range(previousNodes[0]) && (g.node(previousNodes[0]).flags & Ladder) != 0;
}

tstd::Vec3D Bot::GetEnemyAimPoint() { return enemyAimPoint.empty() ? lastEnemyOrigin : enemyAimPoint; }

bool Bot::IsPenetrableObstacleCached(const tstd::Vec3D&) { return false; }

}  // namespace bot
