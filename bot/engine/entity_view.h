// What a player can see: the direction of its view, its view cone and the engine's leaf sets.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "support/vector.h"

namespace bot {

// The unit vector of v; a vector too short to have a direction gives a tiny upward one, as the engine's library does.
tstd::Vec3D DirectionOf(const tstd::Vec3D& v);
// Cosine between the entity's view direction and the direction from its eyes to the point.
float ViewDotToPoint(const Edict* entity, const tstd::Vec3D& point);
// The point lies inside the entity's view cone (a field of view of 0 or less counts as 90 degrees).
bool IsInViewCone(const tstd::Vec3D& point, const Edict* entity);
// The entity touches a leaf of the engine's leaf set; no set: true.
bool IsEntityInSet(const Edict* entity, const uint8_t* set);

}  // namespace bot
