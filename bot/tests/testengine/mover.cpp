// The test engine's player movement: a small, deterministic stand-in for the engine's own.
#include "tests/testengine/mover.h"

#include <cmath>
#include <cstring>

#include "engine/engine_api.h"
#include "tests/testengine/server_test_engine.h"

namespace bot::test {

namespace {

constexpr float kRadians = 3.14159265358979f / 180.0f;
constexpr float kStandView = 17.0f;
constexpr float kDuckView = 12.0f;
constexpr float kDuckOffset = 18.0f;  // the crouching hull's centre sits this much lower

float Variable(CvarStore& cvars, const char* name, float fallback) {
  EngineVariableRecord* r = cvars.Find(name);
  return r != nullptr ? r->value : fallback;
}

void Trace(const BoxWorld& world, const float* from, const float* to, int hull, Edict* world_entity, Edict* self,
           TraceResult& out) {
  // The player's own box (if any) never stops it.
  const_cast<BoxWorld&>(world).EngineTrace(from, to, hull, 1, self, world_entity, out);
  const_cast<BoxWorld&>(world).traces--;  // the mover's own traces are not the plug-in's
}

}  // namespace

void Mover::Run(Edict* player, const float* angles, float forward, float side, float up, uint16_t buttons, uint8_t msec,
                const BoxWorld& world, CvarStore& cvars, Edict* world_entity) {
  if (!enabled || player == nullptr) return;
  ++commands;
  EntityVars& v = player->v;
  float dt = static_cast<float>(msec) * 0.001f;
  float gravity = Variable(cvars, "sv_gravity", 800.0f);
  float step = Variable(cvars, "sv_stepsize", 18.0f);
  v.button = buttons;
  std::memcpy(v.v_angle, angles, sizeof v.v_angle);
  v.angles[1] = angles[1];

  // Ducking: the crouching hull, a lower view and a third of the speed.
  bool duck = (buttons & 0x4) != 0;
  bool was_ducking = (v.flags & kFlagDucking) != 0;
  if (duck && !was_ducking) {
    v.flags |= kFlagDucking;
    if ((v.flags & kFlagOnGround) != 0) v.origin[2] -= kDuckOffset;
  } else if (!duck && was_ducking) {
    // Stand up only where the standing hull fits.
    float raised[3] = {v.origin[0], v.origin[1], v.origin[2] + ((v.flags & kFlagOnGround) != 0 ? kDuckOffset : 0.0f)};
    TraceResult tr;
    Trace(world, raised, raised, 1, world_entity, player, tr);
    if (tr.startsolid == 0) {
      v.flags &= ~kFlagDucking;
      std::memcpy(v.origin, raised, sizeof raised);
    }
  }
  bool ducking = (v.flags & kFlagDucking) != 0;
  int hull = ducking ? 3 : 1;
  v.view_ofs[2] = ducking ? kDuckView : kStandView;

  // Water level: 1 feet, 2 waist, 3 eyes under water.
  float half = ducking ? 18.0f : 36.0f;
  float feet[3] = {v.origin[0], v.origin[1], v.origin[2] - half + 1.0f};
  float waist[3] = {v.origin[0], v.origin[1], v.origin[2]};
  float eye[3] = {v.origin[0], v.origin[1], v.origin[2] + v.view_ofs[2]};
  v.waterlevel = 0;
  if (world.PointContents(feet) == kContentsWater) v.waterlevel = 1;
  if (v.waterlevel == 1 && world.PointContents(waist) == kContentsWater) v.waterlevel = 2;
  if (v.waterlevel == 2 && world.PointContents(eye) == kContentsWater) v.waterlevel = 3;

  float mins[3] = {v.origin[0] - 16.0f, v.origin[1] - 16.0f, v.origin[2] - half};
  float maxs[3] = {v.origin[0] + 16.0f, v.origin[1] + 16.0f, v.origin[2] + half};
  bool ladder = world.TouchesLadder(mins, maxs);
  v.movetype = ladder ? kMoveFly : kMoveWalk;

  float limit = v.maxspeed > 0.0f ? v.maxspeed : 0.0f;
  if (ducking) limit *= 0.333f;
  float yaw = angles[1] * kRadians, pitch = angles[0] * kRadians;
  float fx = std::cos(yaw), fy = std::sin(yaw);
  float rx = std::sin(yaw), ry = -std::cos(yaw);  // the right of the yaw
  bool on_ground = (v.flags & kFlagOnGround) != 0;

  if (ladder || v.waterlevel >= 2) {
    // Climbing and swimming follow the view's pitch (a positive pitch looks down).
    float cp = std::cos(pitch), sp = std::sin(pitch);
    float wish[3] = {fx * cp * forward + rx * side, fy * cp * forward + ry * side, -sp * forward + up};
    float len = std::sqrt(wish[0] * wish[0] + wish[1] * wish[1] + wish[2] * wish[2]);
    float cap = ladder ? 200.0f : limit * 0.8f;
    float scale = len > cap && len > 0.0f ? cap / len : 1.0f;
    for (int i = 0; i < 3; ++i) v.velocity[i] = wish[i] * scale;
    if (!ladder) v.velocity[2] -= gravity * 0.05f * dt;
    if ((buttons & 0x2) != 0 && ladder) {
      // Jumping off a ladder pushes away from it.
      v.velocity[0] = -fx * 270.0f;
      v.velocity[1] = -fy * 270.0f;
    }
    Slide(v, dt, hull, world, 0.0f, false, world_entity);
  } else {
    float wish[2] = {fx * forward + rx * side, fy * forward + ry * side};
    float len = std::sqrt(wish[0] * wish[0] + wish[1] * wish[1]);
    float scale = len > limit && len > 0.0f ? limit / len : 1.0f;
    // Full control on the ground; in the air only a command that moves steers.
    if (on_ground || len > 0.0f) {
      v.velocity[0] = wish[0] * scale;
      v.velocity[1] = wish[1] * scale;
    }
    if (on_ground) {
      if ((buttons & 0x2) != 0 && (v.oldbuttons & 0x2) == 0) {
        v.velocity[2] = kJumpSpeed;
        on_ground = false;
        v.flags &= ~kFlagOnGround;
      }
    }
    if (!on_ground) v.velocity[2] -= gravity * dt;
    Slide(v, dt, hull, world, step, on_ground, world_entity);
  }

  // Ground: something solid right below with a floor's normal.
  float below[3] = {v.origin[0], v.origin[1], v.origin[2] - 2.0f};
  TraceResult ground;
  Trace(world, v.origin, below, hull, world_entity, player, ground);
  v.flags &= ~(kFlagOnGround | kFlagPartialGround);
  v.groundentity = nullptr;
  if (ground.fraction < 1.0f && ground.plane_normal[2] >= 0.7f && v.velocity[2] <= 0.0f && v.movetype != kMoveFly) {
    v.flags |= kFlagOnGround;
    v.groundentity = ground.hit;
    v.origin[2] = ground.endpos[2];
    v.velocity[2] = 0.0f;
  }
  v.oldbuttons = buttons;
}

void Mover::Slide(EntityVars& v, float dt, int hull, const BoxWorld& world, float step, bool on_ground,
                  Edict* world_entity) {
  Edict* self = v.containing_entity;
  float left = dt;
  for (int bump = 0; bump < 4 && left > 0.0f; ++bump) {
    float end[3];
    for (int i = 0; i < 3; ++i) end[i] = v.origin[i] + v.velocity[i] * left;
    TraceResult tr;
    Trace(world, v.origin, end, hull, world_entity, self, tr);
    if (tr.startsolid != 0) return;
    if (tr.fraction >= 1.0f) {
      std::memcpy(v.origin, end, sizeof end);
      return;
    }
    // A wall on the ground: try the move again from a step higher, then settle back down.
    if (on_ground && step > 0.0f && tr.plane_normal[2] == 0.0f) {
      float raised[3] = {v.origin[0], v.origin[1], v.origin[2] + step};
      TraceResult up_trace;
      Trace(world, v.origin, raised, hull, world_entity, self, up_trace);
      float top[3];
      std::memcpy(top, up_trace.endpos, sizeof top);
      float ahead[3] = {top[0] + v.velocity[0] * left, top[1] + v.velocity[1] * left, top[2]};
      TraceResult across;
      Trace(world, top, ahead, hull, world_entity, self, across);
      float down_to[3] = {across.endpos[0], across.endpos[1], across.endpos[2] - step};
      TraceResult down;
      Trace(world, across.endpos, down_to, hull, world_entity, self, down);
      float gained = (across.endpos[0] - v.origin[0]) * (across.endpos[0] - v.origin[0]) +
                     (across.endpos[1] - v.origin[1]) * (across.endpos[1] - v.origin[1]);
      float plain = (tr.endpos[0] - v.origin[0]) * (tr.endpos[0] - v.origin[0]) +
                    (tr.endpos[1] - v.origin[1]) * (tr.endpos[1] - v.origin[1]);
      if (down.startsolid == 0 && down.fraction < 1.0f && down.plane_normal[2] >= 0.7f && gained > plain) {
        std::memcpy(v.origin, down.endpos, sizeof v.origin);
        left *= 1.0f - across.fraction;
        if (across.fraction >= 1.0f) return;
        continue;
      }
    }
    std::memcpy(v.origin, tr.endpos, sizeof v.origin);
    left *= 1.0f - tr.fraction;
    // Slide along the surface: the velocity loses its part into the plane.
    float into =
        v.velocity[0] * tr.plane_normal[0] + v.velocity[1] * tr.plane_normal[1] + v.velocity[2] * tr.plane_normal[2];
    for (int i = 0; i < 3; ++i) v.velocity[i] -= tr.plane_normal[i] * into;
  }
}

}  // namespace bot::test
