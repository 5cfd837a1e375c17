// BoxWorld: a world of axis-aligned solid boxes that answers line traces, hull traces and point contents.
#pragma once

#include <vector>

#include "engine/edict.h"

namespace bot::test {

struct Box {
  float mins[3];
  float maxs[3];
  Edict* owner = nullptr;  // the entity a trace reports hitting; null: the world
};

class BoxWorld {
 public:
  void Add(const Box& box) { boxes_.push_back(box); }
  void Clear() { boxes_.clear(); }
  size_t size() const { return boxes_.size(); }
  // Hull extents by hull number: 0 point, 1 standing, 2 large, 3 crouching.
  static void HullExtents(int hull, float mins[3], float maxs[3]);
  // Fills the trace of a segment swept with the hull; the world edict is
  // reported as the entity hit.
  void Trace(const float* start, const float* end, int hull, Edict* world, TraceResult& out) const;
  // kContentsSolid inside a box, else kContentsEmpty.
  int PointContents(const float* point) const;

 private:
  std::vector<Box> boxes_;
};

}  // namespace bot::test
