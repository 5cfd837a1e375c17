// Slab tests of segments against boxes grown by the hull's extents.
#include "tests/testengine/box_world.h"

#include <cmath>
#include <cstring>

#include "engine/engine_api.h"

namespace bot::test {

// Extents are measured from the hull's centre. Hull 0 has none and so traces a plain line, and an
// index out of range is treated as hull 0.
void BoxWorld::HullExtents(int hull, float mins[3], float maxs[3]) {
  static const float kHulls[4][2][3] = {{{0, 0, 0}, {0, 0, 0}},
                                        {{-16, -16, -36}, {16, 16, 36}},
                                        {{-32, -32, -32}, {32, 32, 32}},
                                        {{-16, -16, -18}, {16, 16, 18}}};
  int h = hull >= 0 && hull < 4 ? hull : 0;
  std::memcpy(mins, kHulls[h][0], sizeof(float) * 3);
  std::memcpy(maxs, kHulls[h][1], sizeof(float) * 3);
}

// Growing each box by the hull lets the hull be traced as a point. On each axis the segment is
// between the box's faces for a range of fractions; the box is hit where the three ranges overlap,
// and the earliest entry wins. On a tie the box added first is kept.
void BoxWorld::Trace(const float* start, const float* end, int hull, Edict* world, TraceResult& out) const {
  std::memset(&out, 0, sizeof out);
  float hmins[3], hmaxs[3];
  HullExtents(hull, hmins, hmaxs);
  float best = 1.0f;
  Edict* best_owner = nullptr;
  int best_axis = -1;
  float best_sign = 0.0f;
  for (const Box& box : boxes_) {
    float enter = 0.0f, leave = 1.0f;
    int axis = -1;
    float sign = 0.0f;
    bool inside = true, missed = false;
    for (int i = 0; i < 3 && !missed; ++i) {
      // The sides cross over: the hull's upper side meets the box's lower face first, and the
      // other way round.
      float lo = box.mins[i] - hmaxs[i], hi = box.maxs[i] - hmins[i];
      float d = end[i] - start[i];
      if (start[i] <= lo || start[i] >= hi) inside = false;
      // Without movement on this axis there is nothing to divide by. The segment either runs
      // between the two faces, which sets no limit, or misses the box.
      if (d == 0.0f) {
        if (start[i] <= lo || start[i] >= hi) missed = true;
        continue;
      }
      // For faces at 84 and 136 and a segment from 0 to 300, these are 0.28 and about 0.453.
      float t0 = (lo - start[i]) / d, t1 = (hi - start[i]) / d;
      float s = -1.0f;
      // Moving down the axis meets the upper face first, so the two are swapped and the normal
      // points up the axis.
      if (t0 > t1) {
        float t = t0;
        t0 = t1;
        t1 = t;
        s = 1.0f;
      }
      // A segment starting on a face takes that face's normal too.
      if (t0 > enter || (axis < 0 && t0 >= enter)) {
        enter = t0 > enter ? t0 : enter;
        axis = i;
        sign = s;
      }
      if (t1 < leave) leave = t1;
      // An empty range cannot open again on a later axis. Equality counts as a miss too, so
      // grazing an edge does not stop the trace.
      if (enter >= leave) missed = true;
    }
    // Nothing can be nearer than the start itself, so the search ends here, with no face and hence
    // a zero normal.
    if (inside) {
      // Only a segment that never leaves the box lies in solid throughout.
      out.startsolid = 1;
      out.allsolid = leave >= 1.0f ? 1 : 0;
      best = 0.0f;
      best_axis = -1;
      best_owner = box.owner;
      break;
    }
    if (!missed && enter < best) {
      best = enter;
      best_axis = axis;
      best_sign = sign;
      best_owner = box.owner;
    }
  }
  out.fraction = best;
  for (int i = 0; i < 3; ++i) out.endpos[i] = start[i] + (end[i] - start[i]) * best;
  if (best < 1.0f) {
    out.hit = best_owner != nullptr ? best_owner : world;
    if (best_axis >= 0) out.plane_normal[best_axis] = best_sign;
  }
}

void BoxWorld::EngineTrace(const float* start, const float* end, int hull, int ignore, const Edict* skip, Edict* world,
                           TraceResult& out) {
  // Counted once per engine call, whatever the number of boxes. The three-room test uses this
  // count as its clock for the map analysis.
  ++traces;
  Trace(start, end, hull, world, out);
  for (const EntityBox& e : entities_) {
    // The entity doing the trace would otherwise be stopped by its own box.
    if (e.entity == skip) continue;
    if (e.kind == EntityKind::Monster && (ignore & 1) != 0) continue;
    if (e.kind == EntityKind::Glass && (ignore & 0x100) != 0) continue;
    // A pane broken out is no longer solid: bullets and players pass where it stood.
    if (e.kind == EntityKind::Glass && e.was_solid && e.entity->v.solid == 0) continue;
    BoxWorld single;
    Box box = e.box;
    // A following box is stored relative to its entity's origin, so moving the entity moves the
    // box, as the corridor test does to take its pane away.
    if (e.follows && e.entity != nullptr)
      for (int i = 0; i < 3; ++i) {
        box.mins[i] += e.entity->v.origin[i];
        box.maxs[i] += e.entity->v.origin[i];
      }
    single.Add(box);
    TraceResult r;
    single.Trace(start, end, hull, e.entity, r);
    // Starting inside an entity gives fraction 0, which is not less than a wall touched at 0, so
    // that case is let through separately.
    if (r.fraction < out.fraction || (r.startsolid != 0 && out.startsolid == 0)) {
      out = r;
      out.hitgroup = e.hit_group;
    }
  }
}

namespace {

// Points on a face are outside, in line with the trace's own test for a solid start.
bool Inside(const float* point, const float* mins, const float* maxs) {
  bool in = true;
  for (int i = 0; i < 3; ++i) in = in && point[i] > mins[i] && point[i] < maxs[i];
  return in;
}

}  // namespace

// Boxes are asked before water, so a point in both is solid.
int BoxWorld::PointContents(const float* point) const {
  for (const Box& box : boxes_)
    if (Inside(point, box.mins, box.maxs)) return kContentsSolid;
  for (const Volume& v : water_)
    if (Inside(point, v.mins, v.maxs)) return kContentsWater;
  return kContentsEmpty;
}

std::string BoxWorld::TextureAt(const float* start, const float* end) const {
  // A face the line ends on counts: callers ask with a trace's hit point as the end.
  float reach[3] = {end[0], end[1], end[2]};
  float length = std::sqrt((end[0] - start[0]) * (end[0] - start[0]) + (end[1] - start[1]) * (end[1] - start[1]) +
                           (end[2] - start[2]) * (end[2] - start[2]));
  // A segment of no length has no direction to be extended in. Otherwise the end moves half a unit
  // further, so that it crosses the face it lies on.
  if (length > 0.0f)
    for (int i = 0; i < 3; ++i) reach[i] += (end[i] - start[i]) / length * 0.5f;
  float best = 1.0f;
  std::string name;
  for (const Box& box : boxes_) {
    // Each box is traced alone because a trace result does not tell which box was struck, and the
    // texture belongs to the box.
    BoxWorld single;
    single.Add(box);
    TraceResult r;
    single.Trace(start, reach, 0, nullptr, r);
    if (r.startsolid != 0 || r.fraction >= best) continue;
    best = r.fraction;
    // Textures are stored in pairs by axis, the lower face first: a normal of -x gives 0 and one
    // of +z gives 5.
    int face = 0;
    for (int i = 0; i < 3; ++i)
      if (r.plane_normal[i] != 0.0f) face = i * 2 + (r.plane_normal[i] > 0.0f ? 1 : 0);
    name = box.textures[static_cast<size_t>(face)];
  }
  return name;
}

// The result starts out as a clear miss, which is what the caller gets for an entity that has no
// box.
void BoxWorld::TraceEntity(const float* start, const float* end, int hull, Edict* entity, TraceResult& out) const {
  std::memset(&out, 0, sizeof out);
  out.fraction = 1.0f;
  for (int i = 0; i < 3; ++i) out.endpos[i] = end[i];
  for (const EntityBox& e : entities_) {
    if (e.entity != entity) continue;
    BoxWorld single;
    single.Add(e.box);
    single.Trace(start, end, hull, entity, out);
    // Set after the trace, which wipes the whole result first.
    out.hitgroup = e.hit_group;
    return;
  }
}

// The bounds are compared in world coordinates, and a box that merely touches the ladder's side
// does not count.
bool BoxWorld::TouchesLadder(const float* mins, const float* maxs) const {
  for (const Volume& v : ladders_) {
    bool overlap = true;
    for (int i = 0; i < 3; ++i) overlap = overlap && mins[i] < v.maxs[i] && maxs[i] > v.mins[i];
    if (overlap) return true;
  }
  return false;
}

}  // namespace bot::test
