// A world of axis-aligned boxes that answers every movement operation of the engine.
#include "tests/boxworld/box_world.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The movement operations are plain functions without a world argument, so they find their world
// and record here. Fill sets both, and the latest Fill wins; the two objects must outlive the
// calls made through the operations.
CBoxWorld* g_world = nullptr;
PlayerMoveState* g_record = nullptr;
// Shared by the lookups of OpInfoValue: a result is overwritten by the next call, so a caller that
// needs it longer must copy it.
char g_infoValue[256];
// A stand-in for the world's own model: only its address is used.
char g_worldModel;

void Copy3(const float* in, float* out) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = in[2];
}

// Without a record, or with a hull number out of range, hull 0 is used, which keeps the index
// valid for hullMins and hullMaxs.
int CurrentHull() {
  const int hull = g_record ? g_record->hull : 0;
  return hull >= 0 && hull < kMoveHulls ? hull : 0;
}

// A point exactly on a face is outside, so a hull that just touches a floor or wall does not count
// as stuck in it.
bool StrictlyInside(const float* p, const float* lo, const float* hi) {
  return p[0] > lo[0] && p[0] < hi[0] && p[1] > lo[1] && p[1] < hi[1] && p[2] > lo[2] && p[2] < hi[2];
}

// Brush models are addresses of the world's own brushes.
const CBoxBrush* BrushOfModel(const ModelRecord* model) {
  if (!g_world || !model || g_world->BrushCount() == 0) return nullptr;
  const auto* first = reinterpret_cast<const char*>(&g_world->Brush(0));
  const auto* p = reinterpret_cast<const char*>(model);
  const size_t offset = static_cast<size_t>(p - first);
  // The pointer must lie within the brush array and exactly at the start of an element. The
  // world's own model and foreign pointers fail this and give null.
  if (p < first || offset >= sizeof(CBoxBrush) * g_world->BrushCount() || offset % sizeof(CBoxBrush)) return nullptr;
  return &g_world->Brush(static_cast<int>(offset / sizeof(CBoxBrush)));
}

// The box swept by a hull: the brush grown by the hull's extents.
void Expand(const CBoxBrush& b, const float* hullMins, const float* hullMaxs, float* lo, float* hi) {
  // The hull's upper extent moves the low side and its lower extent the high side. A brush from
  // 100 to 200 and a hull from -16 to 16 give 84 to 216, and the hull can then be treated as a
  // single point.
  for (int a = 0; a < 3; ++a) {
    lo[a] = b.mins[a] - hullMaxs[a];
    hi[a] = b.maxs[a] - hullMins[a];
  }
}

int HullContents(const CBoxBrush& b, const float* point, int hull) {
  float lo[3], hi[3];
  Expand(b, g_world->hullMins[hull], g_world->hullMaxs[hull], lo, hi);
  return StrictlyInside(point, lo, hi) ? kContentsSolid : kContentsEmpty;
}

// The defaults describe a miss, with the whole segment free. SweepBox sets either startInside or
// hit, not both; axis, sign and face have a meaning for a hit alone.
struct BoxHit {
  bool hit = false;
  bool startInside = false;
  bool endInside = false;
  float fraction = 1.0f;
  int axis = 0;
  float sign = 0.0f;
  float face = 0.0f;
};

// A segment against one open box: entry fraction pulled back by the surface gap.
BoxHit SweepBox(const float* start, const float* end, const float* lo, const float* hi) {
  BoxHit r;
  float d[3];
  for (int a = 0; a < 3; ++a) d[a] = end[a] - start[a];
  // The segment is inside the box between the latest entry and the earliest exit over the three
  // axes. The infinite start values let a segment of zero length inside the box count as inside at
  // both ends.
  float tEnter = -INFINITY, tExit = INFINITY;
  for (int a = 0; a < 3; ++a) {
    // Without movement on this axis the division below would fail. The start is either outside
    // this pair of faces for the whole segment, which is a miss, or the axis sets no limit.
    if (d[a] == 0.0f) {
      if (!(start[a] > lo[a] && start[a] < hi[a])) return r;
      continue;
    }
    float t1 = (lo[a] - start[a]) / d[a], t2 = (hi[a] - start[a]) / d[a];
    float sign = -1.0f, face = lo[a];
    // Moving down the axis meets the high face first, so the two fractions change places. The sign
    // becomes 1 so that the normal points back against the movement.
    if (d[a] < 0.0f) {
      const float swap = t1;
      t1 = t2;
      t2 = swap;
      sign = 1.0f;
      face = hi[a];
    }
    // The axis entered last is the face that is hit. On a tie the lower axis stays, because the
    // test is strict.
    if (t1 > tEnter) {
      tEnter = t1;
      r.axis = a;
      r.sign = sign;
      r.face = face;
    }
    if (t2 < tExit) tExit = t2;
  }
  // Equal entry and exit means that the segment just grazes an edge or corner, which is a miss; so
  // is a box that lies behind the start.
  if (!(tEnter < tExit) || !(tExit > 0.0f)) return r;
  // A start exactly on the face has an entry of 0 and is not inside: it goes on to be a hit with
  // fraction 0.
  if (tEnter < 0.0f) {
    r.startInside = true;
    r.endInside = tExit >= 1.0f;
    return r;
  }
  if (!(tEnter < 1.0f)) return r;
  const float distance = std::fabs(start[r.axis] - r.face);
  // The gap is measured along the hit axis. With the face 10 units away and a movement of 40, the
  // fraction is (10 - kSurfaceGap) / 40 instead of 0.25. A start nearer than the gap would give a
  // negative value, hence the clamp.
  float fraction = (distance - CBoxWorld::kSurfaceGap) / std::fabs(d[r.axis]);
  if (fraction < 0.0f) fraction = 0.0f;
  r.hit = true;
  r.fraction = fraction;
  return r;
}

void Record(CBoxTraceCall::Kind kind, const float* start, const float* end, int entity) {
  g_world->Note(kind, start, end, CurrentHull(), entity);
}

// The record's operations, answered by the current world.
const char* OpInfoValue(const char* info, const char* key) {
  // Emptied first, so a null argument, a missing key or a broken string gives an empty value and
  // not the previous answer.
  g_infoValue[0] = '\0';
  if (!info || !key) return g_infoValue;
  const size_t keyLength = std::strlen(key);
  const char* p = info;
  // The string is a row of \key\value pairs. Looking up rate in \model\box\rate\100 skips the
  // first pair by moving p to the backslash after box, then returns 100. A key with no value
  // behind it ends the search.
  while (*p == '\\') {
    const char* k = p + 1;
    const char* kEnd = std::strchr(k, '\\');
    if (!kEnd) break;
    const char* v = kEnd + 1;
    const char* vEnd = std::strchr(v, '\\');
    const size_t vLength = vEnd ? static_cast<size_t>(vEnd - v) : std::strlen(v);
    // The lengths are compared as well, so the key rat does not match rate.
    if (static_cast<size_t>(kEnd - k) == keyLength && std::strncmp(k, key, keyLength) == 0) {
      // A longer value is cut to 255 characters, which leaves room for the terminator.
      const size_t n = vLength < sizeof g_infoValue - 1 ? vLength : sizeof g_infoValue - 1;
      std::memcpy(g_infoValue, v, n);
      g_infoValue[n] = '\0';
      break;
    }
    if (!vEnd) break;
    p = vEnd;
  }
  return g_infoValue;
}

int OpTestPosition(const float* position, MoveTrace* trace) {
  ++g_world->testCount;
  Record(CBoxTraceCall::kTest, position, nullptr, -1);
  // The result is an entity index and 0 is the world, so -1 has to be the answer for a free
  // position.
  const int hit = g_world->TestPosition(position, CurrentHull());
  if (trace) {
    *trace = MoveTrace{};
    trace->fraction = hit == -1 ? 1.0f : 0.0f;
    trace->startSolid = trace->allSolid = hit == -1 ? 0 : 1;
    Copy3(position, trace->endPos);
    trace->hitEntity = hit;
  }
  return hit;
}

void Print(const char* entry, const char* format, va_list args) {
  // The text is formatted once into lastPrint and cut to its size; the host gets the finished text
  // and never sees the argument list.
  std::vsnprintf(g_world->lastPrint, sizeof g_world->lastPrint, format, args);
  ++g_world->printCount;
  if (g_world->host) g_world->host->Print(entry, g_world->lastPrint);
}

void OpConDevPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Print("moveOps.conDevPrint", format, args);
  va_end(args);
}

void OpConPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Print("moveOps.conPrint", format, args);
  va_end(args);
}

double OpFloatTime() { return g_world->time; }

void OpStuckTouch(int entity, MoveTrace* trace) {
  ++g_world->stuckTouches;
  g_world->lastStuckEntity = entity;
}

int OpPointContents(const float* point, int* trueContents) {
  ++g_world->contentsCount;
  Record(CBoxTraceCall::kContents, point, nullptr, -1);
  int raw = kContentsEmpty;
  const int contents = g_world->PointContents(point, &raw);
  // raw keeps a current's own contents value, while the return value reports it as water.
  if (trueContents) *trueContents = raw;
  return contents;
}

int OpHullPointContents(MoveHull* hull, int firstNode, const float* point) {
  ++g_world->contentsCount;
  if (!hull || !hull->clipNodes) return kContentsEmpty;
  // AddBox stores the brush's own address in clipNodes, so the hull leads back to its brush, and
  // the subtraction below gives the brush index that Replay needs.
  const CBoxBrush& b = *static_cast<const CBoxBrush*>(hull->clipNodes);
  Record(CBoxTraceCall::kHullContents, point, nullptr, static_cast<int>(&b - &g_world->Brush(0)));
  return HullContents(b, point, CurrentHull());
}

MoveTrace OpPlayerTrace(const float* start, const float* end, int flags, int ignore) {
  ++g_world->traceCount;
  Record(CBoxTraceCall::kTrace, start, end, -1);
  return g_world->Trace(start, end, CurrentHull());
}

int32_t OpRandomLong(int32_t low, int32_t high) {
  // A test can queue the values it wants, and they come back in order without being fitted to the
  // range. With an empty queue the low bound is returned, so runs stay repeatable.
  if (g_world->randomLongs.empty()) return low;
  const int32_t value = g_world->randomLongs.front();
  g_world->randomLongs.pop_front();
  return value;
}

int OpModelType(ModelRecord* model) { return BrushOfModel(model) || model == (ModelRecord*)&g_worldModel ? 0 : 3; }

// A model that is not a brush gets zero bounds, so both outputs are filled in either case.
void OpModelBounds(ModelRecord* model, float* mins, float* maxs) {
  const CBoxBrush* b = BrushOfModel(model);
  static const float kZero[3] = {0, 0, 0};
  Copy3(b ? b->mins : kZero, mins);
  Copy3(b ? b->maxs : kZero, maxs);
}

// The returned hull is part of the brush and belongs to the world, so the caller must not free it.
// Entities without a brush model give null.
MoveHull* OpHullForModel(PhysEntity* entity, float* offset) {
  Copy3(entity->origin, offset);
  const CBoxBrush* b = BrushOfModel(entity->model);
  return b ? const_cast<MoveHull*>(&b->hull) : nullptr;
}

// Brush models are traced with the point hull: the player's own box already
// overlaps a ladder it stands at, and the segment to the centre meets its face.
MoveTrace ModelTrace(const CBoxBrush* b, const float* start, const float* end) {
  MoveTrace result{};
  result.fraction = 1.0f;
  result.hitEntity = -1;
  Copy3(end, result.endPos);
  if (b) {
    const BoxHit hit = SweepBox(start, end, b->mins, b->maxs);
    // A segment that starts inside but leaves the box keeps fraction 1 and its full end position;
    // startSolid is the sole sign of it.
    if (hit.startInside) {
      result.startSolid = 1;
      result.allSolid = hit.endInside;
      if (hit.endInside) result.fraction = 0.0f;
    } else if (hit.hit) {
      result.fraction = hit.fraction;
      for (int a = 0; a < 3; ++a) result.endPos[a] = start[a] + hit.fraction * (end[a] - start[a]);
      result.planeNormal[hit.axis] = hit.sign;
      result.planeDist = hit.sign * hit.face;
    }
  }
  return result;
}

float OpTraceModel(PhysEntity* entity, const float* start, const float* end, MoveTrace* trace) {
  ++g_world->traceCount;
  const CBoxBrush* b = BrushOfModel(entity->model);
  Record(CBoxTraceCall::kModelTrace, start, end, b ? static_cast<int>(b - &g_world->Brush(0)) : -1);
  const MoveTrace result = ModelTrace(b, start, end);
  if (trace) *trace = result;
  return result.fraction;
}

uint8_t* OpLoadFile(const char* path, int usage, int* length) {
  // Cleared before the early returns, so a failed load leaves a length of 0. The host owns the
  // loading, and the data goes back to it through OpFreeFile.
  if (length) *length = 0;
  if (!g_world->host || !path) return nullptr;
  int size = 0;
  uint8_t* data = g_world->host->LoadFile(path, &size);
  if (length) *length = size;
  return data;
}

void OpFreeFile(void* data) {
  if (g_world->host && data) g_world->host->FreeFile(data);
}

char* OpReadLine(uint8_t* data, int length, int* position, char* buffer, int size) {
  if (!data || !position || !buffer || size <= 0 || *position < 0 || *position >= length) return nullptr;
  int i = *position, n = 0;
  // The newline is kept, and a line too long for the buffer continues in the next call. With size
  // 4, the line abcdef comes back as abc, def and then the newline alone. Null follows once
  // position reaches length.
  while (i < length && n < size - 1) {
    const char c = static_cast<char>(data[i++]);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  *position = i;
  return buffer;
}

void OpPlaySound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
  // The array is used as a ring: when it is full the oldest sound is replaced. soundCount keeps
  // the total, so it may exceed kMaxSounds.
  CBoxSound& s = g_world->sounds[g_world->soundCount % CBoxWorld::kMaxSounds];
  std::snprintf(s.sample, sizeof s.sample, "%s", sample ? sample : "");
  s.volume = volume;
  ++g_world->soundCount;
  if (g_world->host) g_world->host->Sound(channel, sample, volume, attenuation, flags, pitch);
}

const char* OpTraceTexture(int ground, const float* start, const float* end) {
  Record(CBoxTraceCall::kTexture, start, end, ground);
  return g_world->TextureAt(ground, start, end);
}

}  // namespace

void CBoxWorld::Note(CBoxTraceCall::Kind kind, const float* start, const float* end, int hull, int entity) {
  // Once the list is full further calls are dropped, so it holds the first kMaxRecorded calls.
  if (!recordTraces || recordedCount >= kMaxRecorded) return;
  CBoxTraceCall& call = recorded[recordedCount++];
  call.kind = kind;
  Copy3(start, call.start);
  // Calls about a single point have no end, so the start is stored twice and the record has no
  // unset coordinates.
  Copy3(end ? end : start, call.end);
  call.hull = hull;
  call.entity = entity;
}

// Counts and notes like OpPlayerTrace, but hull and ignore come from the caller instead of the
// current record.
MoveTrace CBoxWorld::CountedTrace(const float* start, const float* end, int hull, int ignore) {
  ++traceCount;
  Note(CBoxTraceCall::kTrace, start, end, hull, ignore);
  return Trace(start, end, hull, ignore);
}

int CBoxWorld::CountedContents(const float* point, int* trueContents) {
  ++contentsCount;
  // Contents tests use neither hull nor entity, and Replay does not read them for this kind, so 0
  // and -1 just fill the fields.
  Note(CBoxTraceCall::kContents, point, nullptr, 0, -1);
  return PointContents(point, trueContents);
}

const char* CBoxWorld::CountedTexture(int entity, const float* start, const float* end) {
  Note(CBoxTraceCall::kTexture, start, end, 0, entity);
  return TextureAt(entity, start, end);
}

PhysEntity* CBoxWorld::PhysEnt(int index) { return index >= 0 && index < physCount_ ? &physEntities_[index] : nullptr; }

// Runs a noted call again through the const functions, so neither the counters nor the list
// change. The answer is reduced to one float whatever the kind of call.
float CBoxWorld::Replay(const CBoxTraceCall& c) const {
  int contents = 0;
  switch (c.kind) {
    case CBoxTraceCall::kTrace: return Trace(c.start, c.end, c.hull, c.entity).fraction;
    case CBoxTraceCall::kTest: return static_cast<float>(TestPosition(c.start, c.hull));
    case CBoxTraceCall::kContents: return static_cast<float>(PointContents(c.start, &contents) + contents);
    // For model traces and hull contents, entity is a brush index, with -1 for no brush; for plain
    // traces it is the owner to ignore.
    case CBoxTraceCall::kModelTrace:
      return ModelTrace(c.entity >= 0 ? &brushes_[c.entity] : nullptr, c.start, c.end).fraction;
    case CBoxTraceCall::kHullContents: {
      float lo[3], hi[3];
      Expand(brushes_[c.entity], hullMins[c.hull], hullMaxs[c.hull], lo, hi);
      return StrictlyInside(c.start, lo, hi) ? 1.0f : 0.0f;
    }
    case CBoxTraceCall::kTexture: return TextureAt(c.entity, c.start, c.end) ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// Null until Fill has run for the first time.
CBoxWorld* CBoxWorld::Current() { return g_world; }
PlayerMoveState* CBoxWorld::CurrentRecord() { return g_record; }

CBoxWorld::CBoxWorld() {
  settings.gravity = 800.0f;
  settings.stopSpeed = 75.0f;
  settings.spectatorMaxSpeed = 500.0f;
  settings.accelerate = 5.0f;
  settings.airAccelerate = 10.0f;
  settings.friction = 4.0f;
  settings.edgeFriction = 2.0f;
  settings.bounce = 1.0f;
  settings.stepSize = 18.0f;
  settings.maxVelocity = 2000.0f;
  settings.footsteps = 1;
  settings.rollAngle = 0.0f;
  settings.rollSpeed = 0.0f;
  // The order is part of the contract: PlayerMoveState selects a hull by this index, and AddPlayer
  // builds its box from entry 0, 32 units wide and 72 high. Entry 2 is a point.
  const float boxes[kMoveHulls][2][3] = {{{-16, -16, -36}, {16, 16, 36}},
                                         {{-16, -16, -18}, {16, 16, 18}},
                                         {{0, 0, 0}, {0, 0, 0}},
                                         {{-32, -32, -32}, {32, 32, 32}}};
  for (int h = 0; h < kMoveHulls; ++h) {
    Copy3(boxes[h][0], hullMins[h]);
    Copy3(boxes[h][1], hullMaxs[h]);
  }
  // Entity 0 is the world itself, which is why AddBrush passes owner 0 and a hit on such a brush
  // reports entity 0.
  PhysEntity& world = physEntities_[0];
  std::snprintf(world.name, sizeof world.name, "world");
  world.model = reinterpret_cast<ModelRecord*>(&g_worldModel);
  world.solid = 4;
}

// The owner decides who meets the box: 0 is the world, a positive number is an index into
// physEntities_, and a negative one hides the box from Trace and TestPosition. Returns the brush
// index, or -1 when the array is full.
int CBoxWorld::AddBox(const float* mins, const float* maxs, int contents, const char* texture, int owner) {
  if (brushCount_ >= kMaxBrushes) return -1;
  CBoxBrush& b = brushes_[brushCount_];
  b.model = ModelRecord{};
  Copy3(mins, b.mins);
  Copy3(maxs, b.maxs);
  b.contents = contents;
  std::snprintf(b.texture, sizeof b.texture, "%s", texture ? texture : "");
  b.owner = owner;
  b.hull = MoveHull{};
  // The brush points at itself, so copying or moving brushes would leave this pointer on the old
  // place.
  b.hull.clipNodes = &b;
  return brushCount_++;
}

int CBoxWorld::AddBrush(const float* mins, const float* maxs, int contents, const char* texture) {
  return AddBox(mins, maxs, contents, texture, 0);
}

int CBoxWorld::AddSolidEntity(const float* mins, const float* maxs, int number, const char* texture,
                              const char* modelName) {
  if (physCount_ >= kMovePhysEntities) return -1;
  const int index = physCount_;
  const int brush = AddBox(mins, maxs, kContentsSolid, texture, index);
  // physCount_ is raised after this test, so a full brush array leaves no entity without a box.
  if (brush < 0) return -1;
  ModelRecord& model = brushes_[brush].model;
  // Without a name the model is called after its entity index, such as *3 for entity 3.
  if (modelName) std::snprintf(model.name, sizeof model.name, "%s", modelName);
  else std::snprintf(model.name, sizeof model.name, "*%d", index);
  PhysEntity& e = physEntities_[physCount_++];
  e = PhysEntity{};
  // The brush address stands in for the model pointer; BrushOfModel turns it back into the brush.
  e.model = reinterpret_cast<ModelRecord*>(&brushes_[brush]);
  e.info = number;
  e.solid = 4;
  e.contents = kContentsSolid;
  return index;
}

int CBoxWorld::AddSkyCeiling(float height, float halfWidth) {
  // The slab is 64 units thick: a height of 512 fills 512 to 576.
  const float mins[3] = {-halfWidth, -halfWidth, height}, maxs[3] = {halfWidth, halfWidth, height + 64.0f};
  return AddBrush(mins, maxs, kContentsSolid, "sky");
}

int CBoxWorld::AddWater(const float* mins, const float* maxs) { return AddBrush(mins, maxs, kContentsWater); }

int CBoxWorld::AddLadder(const float* mins, const float* maxs) {
  if (movingCount_ >= kMoveMovingEntities) return -1;
  // Owner -1 keeps a ladder from blocking movement or counting in PointContents and TextureAt. It
  // is found through movingEntities_ and traced by its model.
  const int brush = AddBox(mins, maxs, kContentsLadder, "", -1);
  if (brush < 0) return -1;
  PhysEntity& e = movingEntities_[movingCount_];
  e = PhysEntity{};
  e.model = reinterpret_cast<ModelRecord*>(&brushes_[brush]);
  e.info = 1000 + movingCount_;
  e.solid = 4;
  e.contents = kContentsLadder;
  return movingCount_++;
}

// The box is fixed where origin puts it: a height of 36 gives 0 to 72. Changing the entity's
// origin later does not move it. The entity gets no brush model, but a trace still reports its
// index through the box's owner.
int CBoxWorld::AddPlayer(const float* origin, int number) {
  if (physCount_ >= kMovePhysEntities) return -1;
  const int index = physCount_;
  float mins[3], maxs[3];
  for (int a = 0; a < 3; ++a) {
    mins[a] = origin[a] + hullMins[0][a];
    maxs[a] = origin[a] + hullMaxs[0][a];
  }
  if (AddBox(mins, maxs, kContentsSolid, "", index) < 0) return -1;
  PhysEntity& e = physEntities_[physCount_++];
  e = PhysEntity{};
  e.player = 1;
  Copy3(origin, e.origin);
  e.info = number;
  return index;
}

// Entities and hull sizes are copied, so those added later need another Fill to reach the record.
// Brushes are read from the world at each query and count at once.
void CBoxWorld::Fill(PlayerMoveState& move) {
  move.physEntityCount = physCount_;
  std::memcpy(move.physEntities, physEntities_, sizeof(PhysEntity) * physCount_);
  move.movingEntityCount = movingCount_;
  std::memcpy(move.movingEntities, movingEntities_, sizeof(PhysEntity) * movingCount_);
  // A pointer, not a copy: later changes to the settings reach the record, and the world must
  // outlive it.
  move.settings = &settings;
  std::memcpy(move.hullMins, hullMins, sizeof hullMins);
  std::memcpy(move.hullMaxs, hullMaxs, sizeof hullMaxs);
  move.playEffects = 1;
  MoveOps& ops = move.moveOps;
  ops.infoValue = OpInfoValue;
  ops.testPosition = OpTestPosition;
  ops.conDevPrint = OpConDevPrint;
  ops.conPrint = OpConPrint;
  ops.floatTime = OpFloatTime;
  ops.stuckTouch = OpStuckTouch;
  ops.pointContents = OpPointContents;
  ops.hullPointContents = OpHullPointContents;
  ops.playerTrace = OpPlayerTrace;
  ops.randomLong = OpRandomLong;
  ops.modelType = OpModelType;
  ops.modelBounds = OpModelBounds;
  ops.hullForModel = OpHullForModel;
  ops.traceModel = OpTraceModel;
  ops.loadFile = OpLoadFile;
  ops.freeFile = OpFreeFile;
  ops.readLine = OpReadLine;
  ops.playSound = OpPlaySound;
  ops.traceTexture = OpTraceTexture;
  g_world = this;
  g_record = &move;
}

std::unique_ptr<PlayerMoveState> CBoxWorld::NewPlayer(const float* origin) {
  auto move = std::make_unique<PlayerMoveState>();
  // Fields not set below start at zero, and Fill has to come after this or its operations and
  // entities would be wiped.
  std::memset(move.get(), 0, sizeof(PlayerMoveState));
  move->multiplayer = 1;
  Copy3(origin, move->origin);
  move->viewOffset[2] = 17.0f;
  move->gravity = 1.0f;
  move->friction = 1.0f;
  move->moveType = kMoveWalk;
  // Zero would name the world as the ground, so a player standing on nothing needs -1.
  move->groundEntity = -1;
  move->waterType = kContentsEmpty;
  move->textureType = 'C';
  move->maxSpeed = 250.0f;
  move->command.durationMs = 10;
  Fill(*move);
  return move;
}

// Finds the nearest solid brush along the movement by sweeping a point against brushes grown by
// the hull. Brushes owned by ignore are passed over; a negative ignore leaves none out on that
// ground.
MoveTrace CBoxWorld::Trace(const float* start, const float* end, int hull, int ignore) const {
  MoveTrace result{};
  result.fraction = 1.0f;
  result.hitEntity = -1;
  result.inOpen = 1;
  Copy3(end, result.endPos);
  if (hull < 0 || hull >= kMoveHulls) hull = 0;
  const CBoxBrush* best = nullptr;
  BoxHit bestHit;
  for (int i = 0; i < brushCount_; ++i) {
    const CBoxBrush& b = brushes_[i];
    if (b.contents != kContentsSolid || b.owner < 0 || (ignore >= 0 && b.owner == ignore)) continue;
    float lo[3], hi[3];
    Expand(b, hullMins[hull], hullMaxs[hull], lo, hi);
    const BoxHit hit = SweepBox(start, end, lo, hi);
    if (hit.startInside) {
      result.startSolid = 1;
      // Both ends in one brush settles the result, whatever was found before: no movement and that
      // brush's owner. A start inside with the end outside marks startSolid and lets the search go
      // on, so a player can move out of the brush.
      if (hit.endInside) {
        result.allSolid = 1;
        result.fraction = 0.0f;
        Copy3(start, result.endPos);
        result.hitEntity = b.owner;
        return result;
      }
      continue;
    }
    // Strictly nearer wins, so of two brushes at the same distance the one added first is
    // reported.
    if (hit.hit && hit.fraction < bestHit.fraction) {
      best = &b;
      bestHit = hit;
    }
  }
  if (best) {
    result.fraction = bestHit.fraction;
    for (int a = 0; a < 3; ++a) result.endPos[a] = start[a] + bestHit.fraction * (end[a] - start[a]);
    result.planeNormal[bestHit.axis] = bestHit.sign;
    result.planeDist = bestHit.sign * bestHit.face;
    result.hitEntity = best->owner;
  }
  return result;
}

int CBoxWorld::TestPosition(const float* point, int hull) const {
  if (hull < 0 || hull >= kMoveHulls) hull = 0;
  for (int i = 0; i < brushCount_; ++i) {
    const CBoxBrush& b = brushes_[i];
    if (b.contents != kContentsSolid || b.owner < 0) continue;
    float lo[3], hi[3];
    Expand(b, hullMins[hull], hullMaxs[hull], lo, hi);
    // The first match in the order of adding is returned, even when several brushes overlap the
    // point.
    if (StrictlyInside(point, lo, hi)) return b.owner;
  }
  return -1;
}

int CBoxWorld::PointContents(const float* point, int* trueContents) const {
  int found = kContentsEmpty;
  for (int i = 0; i < brushCount_; ++i) {
    const CBoxBrush& b = brushes_[i];
    // Only the world's own brushes count, so entities, players and ladders do not change the
    // contents.
    if (b.owner != 0 || !StrictlyInside(point, b.mins, b.maxs)) continue;
    // Solid ends the search because it outranks the rest. Otherwise the first brush added that
    // holds the point decides, and later ones do not replace it.
    if (b.contents == kContentsSolid) {
      found = kContentsSolid;
      break;
    }
    if (found == kContentsEmpty) found = b.contents;
  }
  if (trueContents) *trueContents = found;
  // Currents are water to everyone but the current check.
  return found <= kContentsCurrent0 && found >= kContentsCurrentDown ? kContentsWater : found;
}

const char* CBoxWorld::TextureAt(int ground, const float* start, const float* end) const {
  // A negative index means no ground entity, and so no texture.
  if (ground < 0) return nullptr;
  const char* texture = nullptr;
  // Above any fraction SweepBox can return, so the first hit is taken.
  float best = 2.0f;
  for (int i = 0; i < brushCount_; ++i) {
    const CBoxBrush& b = brushes_[i];
    if (b.owner != ground || b.contents != kContentsSolid) continue;
    // The brush's own extents are used here, not grown by a hull, because the segment is a thin
    // probe. A start inside the brush is no hit and gives no texture.
    const BoxHit hit = SweepBox(start, end, b.mins, b.maxs);
    if (hit.hit && hit.fraction < best) {
      best = hit.fraction;
      texture = b.texture;
    }
  }
  // A brush without a texture name counts as having none. The returned pointer leads into the
  // brush, so it is valid as long as the world is.
  return texture && texture[0] ? texture : nullptr;
}
