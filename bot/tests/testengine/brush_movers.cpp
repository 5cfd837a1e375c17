// The test world's moving brushes: doors, buttons, plats and trains stepped with the game's clock.
#include "tests/testengine/brush_movers.h"

#include <cmath>
#include <cstring>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

namespace {

// Moves doors, plats and trains along a straight travel and lets buttons set them off. A use
// enters through GameUse, which hands it to the instance bound last; Use picks the brush or the
// button's targets, and Activate changes only their state. The motion itself happens in Think,
// which advances progress, has Place turn it into origin and bounds, and then has Carry shift the
// players. Bind must come first, since Use and Think return at once without an engine.
BrushMovers* g_bound = nullptr;

constexpr float kLip = 4.0f;  // what a door keeps showing below the lintel when open

// Faces that only touch do not overlap, so a door whose lower edge is exactly at a player's head
// does not count as blocked.
bool Overlaps(const float* amin, const float* amax, const float* bmin, const float* bmax) {
  for (int i = 0; i < 3; ++i)
    if (amin[i] >= bmax[i] || amax[i] <= bmin[i]) return false;
  return true;
}

}  // namespace

BrushMovers::~BrushMovers() {
  // A later Bind may have put another instance here; that one must keep receiving the game's uses.
  if (g_bound == this) g_bound = nullptr;
}

void BrushMovers::Bind(ServerTestEngine& engine) {
  engine_ = &engine;
  g_bound = this;
}

// On false the output is left unwritten; a null kind is accepted when only the answer matters.
bool BrushMovers::KindOf(const char* classname, BrushKind* kind) {
  if (classname == nullptr) return false;
  BrushKind k;
  if (std::strcmp(classname, "func_door") == 0 || std::strcmp(classname, "func_door_rotating") == 0)
    k = BrushKind::Door;
  else if (std::strcmp(classname, "func_button") == 0) k = BrushKind::Button;
  else if (std::strcmp(classname, "func_plat") == 0 || std::strcmp(classname, "func_train") == 0) k = BrushKind::Plat;
  else return false;
  if (kind != nullptr) *kind = k;
  return true;
}

// The entity must not be null, since Place writes to it. A deque does not move its elements when
// it grows at the end, so the returned reference stays good for setting speed, wait or travel
// until Clear.
MovingBrush& BrushMovers::Add(Edict* entity, BrushKind kind, const float* mins, const float* maxs) {
  MovingBrush& b = brushes_.emplace_back();
  b.entity = entity;
  b.kind = kind;
  std::memcpy(b.mins, mins, sizeof b.mins);
  std::memcpy(b.maxs, maxs, sizeof b.maxs);
  // A door from 0 to 96 travels 92; one lower than the lip gets 0 instead of a downward travel.
  if (kind == BrushKind::Door) b.travel[2] = std::fmax(0.0f, maxs[2] - mins[2] - kLip);
  if (kind == BrushKind::Plat) b.travel[2] = maxs[2] - mins[2];
  Place(b);
  return b;
}

MovingBrush* BrushMovers::Find(const Edict* entity) {
  for (MovingBrush& b : brushes_)
    if (b.entity == entity) return &b;
  return nullptr;
}

void BrushMovers::GameUse(Edict* used, Edict* user) {
  if (g_bound != nullptr) g_bound->Use(used, user);
}

void BrushMovers::Use(Edict* used, Edict* user) {
  MovingBrush* b = Find(used);
  if (b == nullptr || engine_ == nullptr || used->free != 0 || (used->v.flags & kFlagKillMe) != 0) return;
  // Counted before the named-door check, so a refused player's use still shows in uses but not in
  // activations.
  ++uses;
  if (b->kind == BrushKind::Button) {
    ++b->activations;
    if (used->v.target == 0) return;
    const char* name = engine_->strings.At(used->v.target);
    for (MovingBrush& t : brushes_) {
      Edict* e = t.entity;
      // The button skips itself, so sharing its own target's name does not activate it a second
      // time.
      if (&t == b || e == nullptr || e->free != 0 || e->v.targetname == 0) continue;
      if (std::strcmp(engine_->strings.At(e->v.targetname), name) == 0) Activate(t);
    }
    return;
  }
  const bool byPlayer = user != nullptr && (user->v.flags & kFlagClient) != 0;
  // Only a user with the client flag is refused; a null user or another entity still opens a named
  // door.
  if (b->kind == BrushKind::Door && byPlayer && used->v.targetname != 0) return;
  Activate(*b);
}

// Acts by state: a brush at rest starts, a closing door turns round, and a plat on its way back or
// any brush heading for its end ignores the call and is not counted.
void BrushMovers::Activate(MovingBrush& b) {
  using S = MovingBrush::State;
  switch (b.state) {
    case S::AtStart: b.state = S::ToEnd; break;
    case S::ToStart:
      if (b.kind == BrushKind::Door) b.state = S::ToEnd;
      else return;
      break;
    case S::AtEnd:
      if (b.kind == BrushKind::Plat || b.wait < 0.0f) b.state = S::ToStart;
      else b.wait_until = now_ + b.wait;
      break;
    case S::ToEnd: return;
  }
  ++b.activations;
}

// Recomputed from the start bounds each time, so rounding does not build up. A door from 0 to 96
// with travel 92 at progress 0.5 gets origin 46 and bounds 46 to 142.
void BrushMovers::Place(MovingBrush& b) {
  EntityVars& v = b.entity->v;
  for (int i = 0; i < 3; ++i) {
    v.origin[i] = b.travel[i] * b.progress;
    v.absmin[i] = b.mins[i] + v.origin[i];
    v.absmax[i] = b.maxs[i] + v.origin[i];
  }
}

// Reads the bounds Place wrote, so the brush must be placed first. Dead or non-solid clients do
// not hold a door.
bool BrushMovers::BlocksAPlayer(const MovingBrush& b) const {
  const EntityVars& d = b.entity->v;
  for (int i = 1; i <= engine_->profile().max_clients; ++i) {
    Edict* c = engine_->edicts.At(i);
    if (c == nullptr || c->free != 0 || c->v.health <= 0.0f || c->v.solid == 0) continue;
    const float half = (c->v.flags & kFlagDucking) != 0 ? 18.0f : 36.0f;
    const float mins[3] = {c->v.origin[0] - 16.0f, c->v.origin[1] - 16.0f, c->v.origin[2] - half};
    const float maxs[3] = {c->v.origin[0] + 16.0f, c->v.origin[1] + 16.0f, c->v.origin[2] + half};
    if (Overlaps(mins, maxs, d.absmin, d.absmax)) return true;
  }
  return false;
}

// Expects the brush already placed at its new position: riders take the sideways delta but their
// height comes from the new top, not from adding delta.
void BrushMovers::Carry(const MovingBrush& b, const float* delta) {
  const EntityVars& d = b.entity->v;
  for (int i = 1; i <= engine_->profile().max_clients; ++i) {
    Edict* c = engine_->edicts.At(i);
    if (c == nullptr || c->free != 0) continue;
    EntityVars& v = c->v;
    const float half = (v.flags & kFlagDucking) != 0 ? 18.0f : 36.0f;
    const bool above = v.origin[0] + 16.0f > d.absmin[0] && v.origin[0] - 16.0f < d.absmax[0] &&
                       v.origin[1] + 16.0f > d.absmin[1] && v.origin[1] - 16.0f < d.absmax[1];
    if (v.groundentity == b.entity) {
      // Kept a hair above the top: a rider that starts its ground trace inside the brush would lose its footing.
      v.origin[0] += delta[0];
      v.origin[1] += delta[1];
      v.origin[2] = d.absmax[2] + half + 0.01f;
    } else if (above && delta[2] > 0.0f && v.origin[2] - half < d.absmax[2] && v.origin[2] + half > d.absmin[2]) {
      // Caught by a rising floor: it lifts the player onto its top.
      v.origin[2] = d.absmax[2] + half + 0.01f;
      v.groundentity = b.entity;
    }
  }
}

void BrushMovers::Think(float now, float dt) {
  using S = MovingBrush::State;
  now_ = now;
  if (engine_ == nullptr) return;
  for (MovingBrush& b : brushes_) {
    Edict* e = b.entity;
    if (e == nullptr || e->free != 0) continue;
    EntityVars& v = e->v;
    // Cleared first, so a brush that rests, or a door that backs off below, reports no speed.
    v.velocity[0] = v.velocity[1] = v.velocity[2] = 0.0f;
    if (b.kind == BrushKind::Button || (v.flags & kFlagKillMe) != 0) continue;
    if (b.state == S::AtEnd && b.wait >= 0.0f && b.kind == BrushKind::Door && now >= b.wait_until) b.state = S::ToStart;
    if (b.state == S::AtEnd && b.wait >= 0.0f && b.kind == BrushKind::Plat && now >= b.wait_until) b.state = S::ToStart;
    if (b.state != S::ToEnd && b.state != S::ToStart) continue;
    const float length = std::sqrt(b.travel[0] * b.travel[0] + b.travel[1] * b.travel[1] + b.travel[2] * b.travel[2]);
    const float sign = b.state == S::ToEnd ? 1.0f : -1.0f;
    const float before = b.progress;
    // With speed 100, a step of 0.05 s and a length of 92, progress grows by about 0.054. A brush
    // without travel takes a full step, which avoids dividing by zero.
    const float step = length > 0.0f ? b.speed * dt / length : 1.0f;
    // The clamp makes the last step land exactly on 0 or 1, which the end tests below rely on.
    b.progress = std::fmin(1.0f, std::fmax(0.0f, b.progress + sign * step));
    Place(b);
    if (b.kind == BrushKind::Door && b.state == S::ToStart && BlocksAPlayer(b)) {
      // Closing on a player: back up and open again.
      b.progress = before;
      // The bounds already reach into the player and must be put back; leaving before Carry keeps
      // anyone from being shifted by the undone step.
      Place(b);
      b.state = S::ToEnd;
      continue;
    }
    float delta[3];
    // Taken from the clamped progress, so a shortened last step carries riders only as far as the
    // brush went.
    for (int i = 0; i < 3; ++i) delta[i] = b.travel[i] * (b.progress - before);
    Carry(b, delta);
    if (length > 0.0f)
      for (int i = 0; i < 3; ++i) v.velocity[i] = b.travel[i] / length * b.speed * sign;
    if (b.progress >= 1.0f) {
      b.state = S::AtEnd;
      b.wait_until = now + b.wait;
    } else if (b.progress <= 0.0f) {
      b.state = S::AtStart;
    }
  }
}

}  // namespace bot::test
