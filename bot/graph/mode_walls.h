// ModeWalls: the wall boxes of the walls game mode, as the path planner needs them.
#pragma once

#include "support/array.h"
#include "support/vector.h"

namespace bot {

class ModeWalls {
 public:
  struct Box {
    tstd::Vec3D mins, maxs;
  };
  static ModeWalls& instance() {
    static ModeWalls walls;
    return walls;
  }
  int32_t active_count() const { return static_cast<int32_t>(boxes.length()); }
  bool active() const { return boxes.length() > 0; }
  // Whether the segment crosses an active wall box (slab test); false when none is active.
  bool IsSegmentBlocked(const tstd::Vec3D& from, const tstd::Vec3D& to) const;
  // Whether the point lies inside an active wall box.
  bool IsInsideWall(const tstd::Vec3D& point) const {
    for (const Box& b : boxes)
      if (point.x >= b.mins.x && point.x <= b.maxs.x && point.y >= b.mins.y && point.y <= b.maxs.y &&
          point.z >= b.mins.z && point.z <= b.maxs.z)
        return true;
    return false;
  }

  tstd::Array<Box> boxes;  // the active walls

 private:
  ModeWalls() = default;
};

}  // namespace bot
