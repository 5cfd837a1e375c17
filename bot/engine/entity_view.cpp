// What a player can see: the direction of its view, its view cone and the engine's leaf sets.
#include "engine/entity_view.h"

#include <cmath>

#include "engine/engine.h"

namespace bot {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

tstd::Vec3D ToVec(const float (&v)[3]) { return tstd::Vec3D(v[0], v[1], v[2]); }

}  // namespace

tstd::Vec3D DirectionOf(const tstd::Vec3D& v) {
  // Each component is tested, not the length: (0.009, 0.009, 0.009) counts as too short, while the
  // shorter (0.011, 0, 0) is normalized.
  if (std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f && std::fabs(v.z) < 0.01f)
    return tstd::Vec3D(0.0f, 0.0f, 1.1920929e-7f);
  return v.normalize();
}

float ViewDotToPoint(const Edict* entity, const tstd::Vec3D& point) {
  if (entity == nullptr) return 0.0f;
  const EntityVars& v = entity->v;
  // The eyes are at origin plus view_ofs. A point right at the eyes gives the tiny fallback
  // vector, so the result is near 0 rather than 1.
  tstd::Vec3D d = DirectionOf(point - (ToVec(v.origin) + ToVec(v.view_ofs)));
  tstd::Vec3D forward;
  ToVec(v.v_angle).make_vectors(&forward, nullptr, nullptr);
  return forward.dot(d);
}

bool IsInViewCone(const tstd::Vec3D& point, const Edict* entity) {
  if (entity == nullptr) return false;
  float fov = entity->v.fov > 0.0f ? entity->v.fov : 90.0f;
  // The field of view is the full angle, so half is compared: 90 degrees needs a cosine of at
  // least about 0.707.
  return ViewDotToPoint(entity, point) >= std::cos(fov * 0.5f * kDegrees);
}

bool IsEntityInSet(const Edict* entity, const uint8_t* set) {
  if (set == nullptr) return true;
  if (entity == nullptr) return false;
  // One bit per leaf, lowest bit first: leaf 13 is bit 5 of byte 1. Negative leaves are refused
  // before they can index the set.
  auto in_set = [set](int32_t leaf) { return leaf >= 0 && (set[leaf >> 3] & (1u << (leaf & 7))) != 0; };
  int32_t count = entity->num_leafs < 0 ? 0 : entity->num_leafs > 48 ? 48 : entity->num_leafs;
  if (entity->headnode < 0) {
    for (int32_t i = 0; i < count; ++i)
      if (in_set(entity->leafnums[i])) return true;
    return false;
  }
  // With a headnode the list ends at the first -1, not at num_leafs. If none of its leaves match,
  // the engine decides.
  for (int32_t i = 0; i < 48 && entity->leafnums[i] != -1; ++i)
    if (in_set(entity->leafnums[i])) return true;
  if (!engine().has<EngineSlot::CheckVisibility>()) return false;
  return engine().call<EngineSlot::CheckVisibility>(entity, const_cast<uint8_t*>(set)) > 0;
}

}  // namespace bot
