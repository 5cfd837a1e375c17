// The walls mode's boxes: the rescan over the wall entities and the segment and point tests against them.
#include "graph/mode_walls.h"

#include <cmath>
#include <cstring>

#include "console/config.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "graph/seams.h"
#include "support/timers.h"

namespace bot {

namespace {

// Keeps padded boxes around the mode's wall entities and answers whether a segment or a point
// touches one. Rescan gathers the boxes, compares them with the snapshot and, on a difference, has
// Assign replace both tables before it calls walls_changed. The queries read just the first
// active_count() boxes of walls. The segment test here narrows the range from enter to leave axis
// by axis and misses once that range is empty.
bool SegmentHitsBox(const tstd::Vec3D& from, const tstd::Vec3D& to, const ModeWalls::Box& box) {
  const float p[3] = {from.x, from.y, from.z};
  const float d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float lo[3] = {box.mins.x, box.mins.y, box.mins.z};
  const float hi[3] = {box.maxs.x, box.maxs.y, box.maxs.z};
  float enter = 0.0f, leave = 1.0f;
  for (int a = 0; a < 3; ++a) {
    // Dividing by a tiny step would be useless, so on this axis the start alone decides.
    if (std::fabs(d[a]) < 0.01f) {
      if (!(p[a] >= lo[a] && p[a] <= hi[a])) return false;  // parallel and outside this slab
      continue;
    }
    // Fractions of the segment at which it meets the two faces: a start of 0, a step of 100 and
    // faces at 40 and 60 give 0.4 and 0.6. A negative step reverses them, hence the swap.
    float t1 = (lo[a] - p[a]) / d[a], t2 = (hi[a] - p[a]) / d[a];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) enter = t1;
    if (t2 < leave) leave = t2;
    if (!(leave >= enter)) return false;  // a NaN end misses rather than blocks
  }
  return true;
}

bool Same(float a, float b) {
  // The fixed tolerance of 0.001 rules up to a magnitude of 1000; beyond that it grows, to 0.004
  // at 4000.
  float larger = std::fmax(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::fmax(0.001f, 1e-6f * larger);
}

bool SameVector(const tstd::Vec3D& a, const tstd::Vec3D& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z);
}

}  // namespace

// The table is taken by reference to the array, so sizeof covers all kMaxWalls boxes and not a
// pointer.
void ModeWalls::Clear(Box (&table)[kMaxWalls]) { std::memset(static_cast<void*>(table), 0, sizeof table); }

void ModeWalls::Reset() {
  present = false;
  wallCount = 0;
  activeCount = 0;
  className.assign("");
  // With -1 here, an unforced Rescan at time 0 or later passes the one-second limit at once.
  lastScanTime = -1.0f;
}

void ModeWalls::Assign(const Box* boxes, int32_t count) {
  count = count < 0 ? 0 : count > kMaxWalls ? kMaxWalls : count;
  for (int32_t i = 0; i < count; ++i) walls[i] = snapshot[i] = boxes[i];
  wallCount = activeCount = count;
}

void ModeWalls::Rescan(bool force) {
  float now = tstd::engine_time();
  if (!force && now - lastScanTime < 1.0f) return;
  // Stamped before the checks below, so a scan that finds nothing also waits out its second.
  lastScanTime = now;
  if (className.empty()) {
    className = config().FetchCustomVariable("ModeWallClassname");
    if (className.empty()) className.assign("test_effect");
  }
  Game& g = game();
  // Until an entity of the class is seen, each scan costs one lookup and leaves the boxes alone;
  // afterwards the lookup is skipped until Reset.
  if (!present) {
    if (!engine().has<EngineSlot::FindEntityByString>()) return;
    Edict* first = engine().call<EngineSlot::FindEntityByString>(nullptr, "classname", className.c_str());
    if (!g.IsValidEntity(first)) return;
    present = true;
  }
  Box found[kMaxWalls];
  int32_t count = 0;
  g.SearchEntitiesByClass(className.c_str(), [&](Edict* e) {
    // Not solid, or a trigger: bots walk through it.
    if (e->v.solid <= 1 || count >= kMaxWalls) return EntitySearchResult::Continue;
    const float* lo = e->v.absmin;
    const float* hi = e->v.absmax;
    // The margin is stored in the box, so the queries need none: an absmin x of 100 becomes 82.
    found[count].mins = tstd::Vec3D(lo[0] - 18.0f, lo[1] - 18.0f, lo[2] - 4.0f);
    found[count].maxs = tstd::Vec3D(hi[0] + 18.0f, hi[1] + 18.0f, hi[2] + 4.0f);
    ++count;
    return EntitySearchResult::Continue;
  });
  // Compared with wallCount, since activeCount may have been lowered separately; an unchanged scan
  // leaves that lower value in force. Boxes are matched by position, so a different search order
  // counts as a change.
  if (count == wallCount) {
    bool same = true;
    for (int32_t i = 0; i < count && same; ++i)
      same = SameVector(found[i].mins, snapshot[i].mins) && SameVector(found[i].maxs, snapshot[i].maxs);
    if (same) return;
  }
  Assign(found, count);
  if (graph_seams.walls_changed != nullptr) graph_seams.walls_changed();
}

bool ModeWalls::IsSegmentBlocked(const tstd::Vec3D& from, const tstd::Vec3D& to) const {
  for (int32_t i = 0, n = active_count(); i < n; ++i)
    if (SegmentHitsBox(from, to, walls[i])) return true;
  return false;
}

bool ModeWalls::IsInsideWall(const tstd::Vec3D& point) const {
  for (int32_t i = 0, n = active_count(); i < n; ++i) {
    const Box& b = walls[i];
    if (point.x >= b.mins.x && point.x <= b.maxs.x && point.y >= b.mins.y && point.y <= b.maxs.y &&
        point.z >= b.mins.z && point.z <= b.maxs.z)
      return true;
  }
  return false;
}

}  // namespace bot
