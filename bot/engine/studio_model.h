// What the hitbox aim points read of a studio model header: its length and its table of hitboxes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bot::studio {

// Header fields (offsets in bytes from the header's start).
inline constexpr size_t kLength = 72;        // int32: bytes of the whole model file
inline constexpr size_t kHitboxCount = 156;  // int32
inline constexpr size_t kHitboxIndex = 160;  // int32: offset of the hitbox table from the header
inline constexpr size_t kHeaderSize = 244;   // the smallest header that holds every field above

// One hitbox: the bone it follows, its hit group and its box around the bone.
struct Hitbox {
  int32_t bone;
  int32_t group;  // 1 head, 2 chest, 3 stomach, 4 left arm, 5 right arm, 6 left leg, 7 right leg
  float mins[3];
  float maxs[3];
};
static_assert(sizeof(Hitbox) == 32);

}  // namespace bot::studio
