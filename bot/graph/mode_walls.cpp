// The slab test of a segment against the walls mode's boxes.
#include "graph/mode_walls.h"

#include <cmath>

namespace bot {

namespace {
bool SegmentHitsBox(const tstd::Vec3D& from, const tstd::Vec3D& to, const ModeWalls::Box& box) {
  const float p[3] = {from.x, from.y, from.z};
  const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float lo[3] = {box.mins.x, box.mins.y, box.mins.z};
  const float hi[3] = {box.maxs.x, box.maxs.y, box.maxs.z};
  float enter = 0.0f, leave = 1.0f;
  for (int a = 0; a < 3; ++a) {
    if (std::fabs(d[a]) < 1e-6f) {
      if (p[a] < lo[a] || p[a] > hi[a]) return false;  // parallel and outside this slab
      continue;
    }
    float t1 = (lo[a] - p[a]) / d[a], t2 = (hi[a] - p[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) enter = t1;
    if (t2 < leave) leave = t2;
    if (enter > leave) return false;
  }
  return true;
}
}  // namespace

bool ModeWalls::IsSegmentBlocked(const tstd::Vec3D& from, const tstd::Vec3D& to) const {
  for (size_t i = 0; i < boxes.length(); ++i)
    if (SegmentHitsBox(from, to, boxes[i])) return true;
  return false;
}

}  // namespace bot
