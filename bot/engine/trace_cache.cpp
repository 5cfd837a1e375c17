// The memoised line and hull traces of Game, and the hitbox aim points taken from the players' models.
#include "engine/trace_cache.h"

#include <cstring>

#include "engine/engine.h"
#include "engine/game.h"
#include "engine/studio_model.h"
#include "support/timers.h"

namespace bot {

namespace {

// Answers line and hull traces from recent results where it can, and works out aim points from the
// players' model hitboxes. Both Game trace methods build a key and pass it to MemoisedTrace, which
// asks the engine only when Lookup finds no usable entry. On a miss Lookup also picks the slot
// that Traced then stores into or invalidates, so the two steps belong together. HitboxCache
// stands apart: it keeps one set of points per client slot and refreshes them when that slot's
// deadline has passed.
constexpr int kEngineIgnoreGlass = 0x100;

// An entry stored later than now (the engine's clock restarted) is as stale as an old one.
bool Fresh(const TraceCache::Entry& e, float now) {
  const float age = now - e.time;
  return age >= 0.0f && age < TraceCache::kLifetime;
}

// Coordinates are compared exactly, so the smallest shift of an end point is a different trace.
bool SameKey(const TraceCache::Entry& e, const TraceCache::Key& k) {
  for (int i = 0; i < 3; ++i)
    if (e.start[i] != k.start[i] || e.end[i] != k.end[i]) return false;
  return e.flags == k.flags && e.hull == k.hull && e.ignore == k.ignore;
}

tstd::Vec3D Origin(const Edict* e) { return tstd::Vec3D(e->v.origin[0], e->v.origin[1], e->v.origin[2]); }

// Moving entities make a result that hit one stale at once.
bool Keepable(const Game& g, const TraceResult& r) {
  // While the world entity is unknown, only a result that hit nothing can be kept.
  return r.hit == nullptr || (g.world != nullptr && r.hit == g.world);
}

void Traced(const TraceCache::Key& key, const TraceResult& result, int slot, float now) {
  TraceCache& cache = TraceCache::instance();
  if (Keepable(game(), result)) cache.Store(slot, key, result, now);
  else cache.Invalidate(slot);
}

}  // namespace

TraceCache& TraceCache::instance() {
  static TraceCache cache;
  return cache;
}

void TraceCache::Clear() {
  // Zeroing sets valid to 0 in every entry, and the use counts restart together with uses, so
  // their order stays meaningful.
  std::memset(static_cast<void*>(entries), 0, sizeof entries);
  uses = 0;
}

TraceCache::Entry* TraceCache::Lookup(const Key& key, float now, int& slot) {
  slot = -1;
  for (int i = 0; i < kEntries; ++i) {
    Entry& e = entries[i];
    if (e.valid != 0 && Fresh(e, now) && SameKey(e, key)) {
      // A hit renews the use count but not the time, so an entry still expires by the age of its
      // trace, however often it is read.
      e.use = ++uses;
      return &e;
    }
  }
  // Without a match, the first empty or expired entry is taken, else the least recently used:
  // fresh entries with uses 7, 3 and 9 give slot 1.
  int oldest = 0;
  for (int i = 0; i < kEntries; ++i) {
    const Entry& e = entries[i];
    if (e.valid == 0 || !Fresh(e, now)) {
      slot = i;
      return nullptr;
    }
    if (e.use < entries[oldest].use) oldest = i;
  }
  slot = oldest;
  return nullptr;
}

void TraceCache::Store(int slot, const Key& key, const TraceResult& result, float now) {
  Entry& e = entries[slot];
  std::memcpy(e.start, key.start, sizeof e.start);
  std::memcpy(e.end, key.end, sizeof e.end);
  e.flags = key.flags;
  e.hull = key.hull;
  e.ignore = key.ignore;
  e.result = result;
  e.time = now;
  e.use = ++uses;
  e.valid = 1;
}

namespace {

// One memoised trace: a fresh memo entry answers, else `ask` fills the result from the engine (false: no engine
// trace to ask) and the result is kept when it may be.
template <typename Ask>
void MemoisedTrace(const Game& g, const TraceCache::Key& key, TraceResult& out, Ask ask) {
  float now = tstd::engine_time();
  int slot = 0;
  if (const TraceCache::Entry* hit = TraceCache::instance().Lookup(key, now, slot);
      hit != nullptr && Keepable(g, hit->result)) {
    out = hit->result;
    return;
  }
  std::memset(&out, 0, sizeof out);
  // When there is no engine trace to ask, the caller gets this result, an unobstructed trace of
  // full length, and it is not stored.
  out.fraction = 1.0f;
  if (ask(out)) Traced(key, out, slot, now);
}

}  // namespace

void Game::TraceLine(const tstd::Vec3D& start, const tstd::Vec3D& end, int flags, Edict* ignore,
                     TraceResult& out) const {
  const float a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
  // Hull -1 in the key keeps line traces apart from hull traces between the same points.
  MemoisedTrace(*this, TraceCache::Key{a, b, flags, -1, ignore}, out, [&](TraceResult& result) {
    if (!engine().has<EngineSlot::TraceLine>()) return false;
    // Bit 0 leaves out monsters and 0x100 glass, so both flags together pass 0x101.
    int ignore_arg =
        ((flags & kTraceIgnoreMonsters) != 0 ? 1 : 0) | ((flags & kTraceThroughGlass) != 0 ? kEngineIgnoreGlass : 0);
    engine().call<EngineSlot::TraceLine>(a, b, ignore_arg, ignore, &result);
    return true;
  });
}

void Game::TraceHull(const tstd::Vec3D& start, const tstd::Vec3D& end, int flags, int hull, Edict* ignore,
                     TraceResult& out) const {
  const float a[3] = {start.x, start.y, start.z}, b[3] = {end.x, end.y, end.z};
  // The hull number is part of the key because a larger hull can be stopped where a smaller one
  // passes.
  MemoisedTrace(*this, TraceCache::Key{a, b, flags, static_cast<int16_t>(hull), ignore}, out, [&](TraceResult& result) {
    if (!engine().has<EngineSlot::TraceHull>()) return false;
    engine().call<EngineSlot::TraceHull>(a, b, (flags & kTraceIgnoreMonsters) != 0 ? 1 : 0, hull, ignore, &result);
    return true;
  });
}

tstd::Vec3D HitboxCache::GetHitboxPoint(const Edict* entity, int32_t kind, float maxAge) {
  int index = game().EntityIndex(entity);
  // An entity outside the client slots gets the zero vector, which callers must not take for a
  // real point.
  if (index < 1 || index > kPlayers) return tstd::Vec3D();
  Entry& e = entries[index - 1];
  float now = tstd::engine_time();
  if (now > e.nextRefresh) {
    RefreshHitboxes(entity);
    // The deadline moves even when the refresh returned early, so a dead player's old points stay
    // until a later one succeeds. A refresh at 10 with maxAge 0.5 holds through 10.5, even for a
    // caller passing a smaller age.
    e.nextRefresh = now + maxAge;
  }
  switch (kind) {
    case kAimStomach: return e.stomach;
    case kAimLeftArm: return e.leftArm;
    case kAimRightArm: return e.rightArm;
    // The arm gives the sideways position and the body point the height.
    case kAimLeftArmAtBody: return tstd::Vec3D(e.leftArm.x, e.leftArm.y, e.body.z);
    case kAimRightArmAtBody: return tstd::Vec3D(e.rightArm.x, e.rightArm.y, e.body.z);
    case kAimBody: return e.body;
    default: return e.head;
  }
}

void HitboxCache::RefreshHitboxes(const Edict* entity) {
  Game& g = game();
  int index = g.EntityIndex(entity);
  if (index < 1 || index > kPlayers || !g.IsValidPlayer(entity) || !g.IsAlive(entity)) return;
  Entry& e = entries[index - 1];
  const EntityVars& v = entity->v;
  tstd::Vec3D origin = Origin(entity);
  // For an origin height of 100 the body point lies at 66 standing and at 86 ducking.
  e.body = tstd::Vec3D(origin.x, origin.y, origin.z - ((v.flags & kFlagDucking) != 0 ? 14.0f : 34.0f));
  Edict* target = const_cast<Edict*>(entity);
  const uint8_t* header = nullptr;
  if (engine().has<EngineSlot::GetModelPtr>())
    header = static_cast<const uint8_t*>(engine().call<EngineSlot::GetModelPtr>(target));
  if (header == nullptr) {
    // Without a model the game is not one whose models we can read: fixed offsets for everybody from now on.
    g.flags.clear(GameFlag::HitboxTargeting);
    tstd::Vec3D eyes(origin.x + v.view_ofs[0], origin.y + v.view_ofs[1], origin.z + v.view_ofs[2]);
    e.head = eyes;
    e.stomach = origin;
    e.leftArm = eyes;
    e.rightArm = eyes;
    return;
  }
  int32_t count = 0, table = 0, length = 0;
  // Copying the bytes avoids assuming that the header is aligned for an int32.
  std::memcpy(&count, header + studio::kHitboxCount, sizeof count);
  std::memcpy(&table, header + studio::kHitboxIndex, sizeof table);
  std::memcpy(&length, header + studio::kLength, sizeof length);
  // A table that does not lie inside the model file is not read.
  if (count <= 0 || table < 0 ||
      static_cast<int64_t>(table) + static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(studio::Hitbox)) > length)
    return;
  // Without bone positions the loop does not run: head, stomach and arms keep their earlier
  // values, while the body point is already new.
  bool have_bones = engine().has<EngineSlot::GetBonePosition>();
  // Both arrays are indexed by hit group; group 2 has no point to fill and is marked done from the
  // start, so it is skipped.
  tstd::Vec3D* points[6] = {nullptr, &e.head, nullptr, &e.stomach, &e.leftArm, &e.rightArm};
  bool done[6] = {true, false, true, false, false, false};
  for (int32_t i = 0; i < count && have_bones; ++i) {
    studio::Hitbox box;
    std::memcpy(&box, header + table + static_cast<size_t>(i) * sizeof box, sizeof box);
    // The range test comes first because the group indexes done; after that, the first box of a
    // group wins.
    if (box.group < 1 || box.group > 5 || done[box.group]) continue;
    done[box.group] = true;
    float position[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    engine().call<EngineSlot::GetBonePosition>(target, box.bone, position, angles);
    // The head point stays above the origin, at the top of the box: a bone at height 60 with a box
    // maximum of 8 gives 68. Other groups take the bone's own position.
    if (box.group == 1) *points[1] = tstd::Vec3D(origin.x, origin.y, position[2] + box.maxs[2]);
    else *points[box.group] = tstd::Vec3D(position[0], position[1], position[2]);
  }
}

}  // namespace bot
