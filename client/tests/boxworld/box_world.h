// A world of axis-aligned boxes that answers every movement operation of the engine.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/engine/movement_records.h"

// Where the world's files, messages and sounds go; without one, files are
// missing and the rest is kept in the world's own fixed records.
class IBoxWorldHost {
 public:
  virtual ~IBoxWorldHost() = default;
  virtual uint8_t* LoadFile(const char* path, int* length) = 0;
  virtual void FreeFile(void* data) = 0;
  virtual void Print(const char* entry, const char* text) = 0;  // "moveOps.conPrint" or "moveOps.conDevPrint"
  virtual void Sound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) = 0;
};

struct CBoxBrush {
  // First, so that the entity's model pointer is both a model record and the brush; named "*<entity>" for
  // brush entities, empty for the world's brushes.
  ModelRecord model;
  float mins[3], maxs[3];  // world coordinates
  int contents;            // kContentsSolid blocks; water, currents, ladders do not
  char texture[32];
  int owner;  // index among the physical entities (0 the world), or -1 for a moving entity
  MoveHull hull;
};

struct CBoxSound {
  char sample[32];
  float volume;
};

// One recorded query of the world, for replaying the same queries bare.
struct CBoxTraceCall {
  enum Kind { kTrace, kTest, kContents, kModelTrace, kHullContents, kTexture } kind;
  float start[3], end[3];
  int hull;
  int entity;  // kTrace: the ignored entity; kModelTrace, kHullContents: the moving entity; kTexture: the hit entity
};

class CBoxWorld {
 public:
  static constexpr int kMaxBrushes = 256;
  static constexpr int kMaxSounds = 256;
  static constexpr int kMaxRecorded = 512;
  static constexpr float kSurfaceGap = 0.03125f;  // traces stop this far short of a surface

  CBoxWorld();

  // World brushes (entity 0).
  int AddBrush(const float* mins, const float* maxs, int contents = kContentsSolid, const char* texture = "");
  // A blocking entity of its own with a brush model named "*<index>" unless modelName says otherwise (a studio
  // model's path, say); returns its physical-entity index.
  int AddSolidEntity(const float* mins, const float* maxs, int number, const char* texture = "",
                     const char* modelName = nullptr);
  // A world brush whose texture name begins with "sky", from height up: traces that end there see the sky.
  int AddSkyCeiling(float height, float halfWidth = 8192.0f);
  // A water volume of the world: point contents -3 inside.
  int AddWater(const float* mins, const float* maxs);
  // A ladder among the moving entities; returns its index there.
  int AddLadder(const float* mins, const float* maxs);
  // Another player standing at origin (standing hull); returns its physical-entity index.
  // Players are not brush entities: their record's solid type stays 0.
  int AddPlayer(const float* origin, int number);
  // A physical entity's record (0 the world), to set its render mode, class or move type; null past the last.
  PhysEntity* PhysEnt(int index);
  int PhysEntCount() const { return physCount_; }

  // Hands the world's entities, hulls, settings and operations to a record and makes both current.
  void Fill(PlayerMoveState& move);
  // A fresh record of a standing, living walker at origin, filled over this world.
  std::unique_ptr<PlayerMoveState> NewPlayer(const float* origin);

  // The world's own answers; a trace passes through the entity `ignore` (a physical-entity index).
  MoveTrace Trace(const float* start, const float* end, int hull, int ignore = -1) const;
  int TestPosition(const float* point, int hull) const;
  int PointContents(const float* point, int* trueContents) const;
  const char* TextureAt(int ground, const float* start, const float* end) const;
  // The same answers for the engine's own queries (traceLine, pointContents and the event API):
  // counted and recorded like the movement's.
  MoveTrace CountedTrace(const float* start, const float* end, int hull, int ignore);
  int CountedContents(const float* point, int* trueContents);
  const char* CountedTexture(int entity, const float* start, const float* end);
  // Keeps one query while recordTraces is on.
  void Note(CBoxTraceCall::Kind kind, const float* start, const float* end, int hull, int entity);
  // Answers one recorded query as the movement's operation did, without the operation table;
  // the result folded into a number, so a caller can keep it.
  float Replay(const CBoxTraceCall& call) const;

  MovementSettings settings{};
  float hullMins[kMoveHulls][3]{};
  float hullMaxs[kMoveHulls][3]{};
  double time = 0.0;  // floatTime
  IBoxWorldHost* host = nullptr;
  std::deque<int32_t> randomLongs;  // scripted answers, then the low bound

  // What the movement asked for.
  int traceCount = 0;     // playerTrace and traceModel
  int testCount = 0;      // testPosition
  int contentsCount = 0;  // pointContents and hullPointContents
  int stuckTouches = 0;
  int lastStuckEntity = -1;
  int printCount = 0;
  char lastPrint[256]{};
  int soundCount = 0;  // every sound; the last kMaxSounds are kept
  CBoxSound sounds[kMaxSounds]{};
  bool recordTraces = false;  // every query of the world, not only traces
  int recordedCount = 0;
  CBoxTraceCall recorded[kMaxRecorded]{};

  const CBoxBrush& Brush(int index) const { return brushes_[index]; }
  int BrushCount() const { return brushCount_; }
  static CBoxWorld* Current();
  static PlayerMoveState* CurrentRecord();

 private:
  int AddBox(const float* mins, const float* maxs, int contents, const char* texture, int owner);

  CBoxBrush brushes_[kMaxBrushes]{};
  int brushCount_ = 0;
  PhysEntity physEntities_[kMovePhysEntities]{};
  int physCount_ = 1;
  PhysEntity movingEntities_[kMoveMovingEntities]{};
  int movingCount_ = 0;
};
