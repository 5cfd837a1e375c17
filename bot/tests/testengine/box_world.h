// BoxWorld: a world of axis-aligned solid boxes that answers line traces, hull traces and point contents.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/edict.h"

namespace bot::test {

struct Box {
  float mins[3];
  float maxs[3];
  Edict* owner = nullptr;  // the entity a trace reports hitting; null: the world
  // The texture of each face: -x, +x, -y, +y, -z, +z; empty names answer "" to the texture query.
  std::array<std::string, 6> textures{};
};

// A volume that does not block: water (point contents) or a ladder (the mover climbs inside it).
struct Volume {
  float mins[3];
  float maxs[3];
};

// What an entity box stands for: line traces pass through glass and monsters when asked to.
enum class EntityKind { Player, Monster, Glass };

class BoxWorld {
 public:
  void Add(const Box& box) { boxes_.push_back(box); }
  void RemoveLast() {
    if (!boxes_.empty()) boxes_.pop_back();
  }
  // A box that moves with nothing but reports its entity and hit group when a trace meets it first.
  void AddEntity(Edict* entity, const Box& box, EntityKind kind, int hit_group = 0) {
    entities_.push_back({entity, box, kind, hit_group, false, entity != nullptr && entity->v.solid != 0});
  }
  // A box that moves with its entity: the box is given around the entity's origin (players walking about).
  void AddFollowingEntity(Edict* entity, const Box& around, EntityKind kind) {
    entities_.push_back({entity, around, kind, 0, true, entity != nullptr && entity->v.solid != 0});
  }
  void AddWater(const Volume& v) { water_.push_back(v); }
  void AddLadder(const Volume& v) { ladders_.push_back(v); }
  const std::vector<Volume>& ladders() const { return ladders_; }
  void Clear() {
    boxes_.clear();
    entities_.clear();
    water_.clear();
    ladders_.clear();
  }
  size_t size() const { return boxes_.size(); }
  // Hull extents by hull number: 0 point, 1 standing, 2 large, 3 crouching.
  static void HullExtents(int hull, float mins[3], float maxs[3]);
  // Fills the trace of a segment swept with the hull; the world edict is
  // reported as the entity hit.
  void Trace(const float* start, const float* end, int hull, Edict* world, TraceResult& out) const;
  // The engine's trace: world boxes and entity boxes; the engine's ignore word (bit 0 monsters, 0x100 glass) and the
  // skipped entity leave entity boxes out. Every call is counted.
  void EngineTrace(const float* start, const float* end, int hull, int ignore, const Edict* skip, Edict* world,
                   TraceResult& out);
  int traces = 0;  // traces answered
  // kContentsSolid inside a box, kContentsWater inside water, else kContentsEmpty.
  int PointContents(const float* point) const;
  // The texture of the face a line from start to end meets first (world boxes and the entity's own box); "" for none.
  std::string TextureAt(const float* start, const float* end) const;
  // A trace against one entity's box only (the engine's model trace); fraction 1 when it has none.
  void TraceEntity(const float* start, const float* end, int hull, Edict* entity, TraceResult& out) const;
  // Whether an axis-aligned box meets any ladder volume.
  bool TouchesLadder(const float* mins, const float* maxs) const;
  int model_traces = 0;  // model traces answered

 private:
  struct EntityBox {
    Edict* entity;
    Box box;
    EntityKind kind;
    int hit_group;
    bool follows = false;    // the box lies around the entity's current origin
    bool was_solid = false;  // the entity was solid when laid: once it is not, it is broken out
  };
  std::vector<Box> boxes_;
  std::vector<EntityBox> entities_;
  std::vector<Volume> water_;
  std::vector<Volume> ladders_;
};

}  // namespace bot::test
