// ModeWalls: the solid walls some game modes raise for a while, kept as boxes for path search and movement.
#pragma once

#include <cstdint>

#include "engine/names.h"
#include "support/vector.h"

namespace bot {

class ModeWalls {
 public:
  static constexpr int kMaxWalls = 64;
  struct Box {
    tstd::Vec3D mins, maxs;
  };
  static ModeWalls& instance() {
    static ModeWalls walls;
    return walls;
  }

  // Keeps the wall boxes current: at most once a second unless forced; bots re-plan when they changed.
  void Rescan(bool force);
  // Zero-fills one table of boxes.
  static void Clear(Box (&table)[kMaxWalls]);
  // The level end: nothing present, no boxes, the class name forgotten.
  void Reset();
  // Makes the first `count` boxes the walls in force (and the snapshot); count is clamped to 0..64.
  void Assign(const Box* boxes, int32_t count);

  int32_t active_count() const { return activeCount < 0 ? 0 : activeCount > kMaxWalls ? kMaxWalls : activeCount; }
  bool active() const { return active_count() > 0; }
  // Whether the segment crosses an active wall box (slab test); false when none is active.
  bool IsSegmentBlocked(const tstd::Vec3D& from, const tstd::Vec3D& to) const;
  // Whether the point lies inside (or on) an active wall box.
  bool IsInsideWall(const tstd::Vec3D& point) const;

  Box walls[kMaxWalls];     // walls in force; only the first active_count() count
  Box snapshot[kMaxWalls];  // the boxes of the last scan that changed anything
  int32_t wallCount = 0;    // boxes found by the last scan
  int32_t activeCount = 0;  // the roster may lower it
  bool present = false;     // an entity of the wall class was seen on this level
  float lastScanTime = -1.0f;
  String className;  // "" until the first scan picks it

 private:
  ModeWalls() {
    Clear(walls);
    Clear(snapshot);
  }
};

}  // namespace bot
