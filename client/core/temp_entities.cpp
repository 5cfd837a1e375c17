// The per-frame update of the engine's temporary entities: motion, animation, collision, effects and expiry.
#include <cmath>
#include <cstdint>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "core/pending.h"
#include "core/vector_ops.h"

// Advances the active temporary entities by one frame, draws them and moves expired ones to the
// free list. The update first publishes gravity and view angles for the particles, then saves the
// player states, walks the list and hands each entity that stays to MoveEntity, which handles
// motion, animation, collision, effects and drawing in that order. Baseline fields serve as
// working state: the origin is the velocity, the angles are the spin. MoveEntity doesn't unlink
// anything; to end an entity it sets dieTime to the current time, and a later walk removes it.
float g_particleGravity = 0.0f;

namespace {

constexpr int kWave = 0x1;
constexpr int kGravity = 0x2;
constexpr int kRotate = 0x4;
constexpr int kHalfGravity = 0x8;
constexpr int kSmokeTrail = 0x10;
constexpr int kCollideWorld = 0x20;
constexpr int kFlicker = 0x40;
constexpr int kFadeOut = 0x80;
constexpr int kSpriteAnimate = 0x100;
constexpr int kSpiral = 0x400;
constexpr int kSpriteScroll = 0x800;
constexpr int kCollideAll = 0x1000;
constexpr int kPersist = 0x2000;
constexpr int kCollideKill = 0x4000;
constexpr int kPlayerFollow = 0x8000;
constexpr int kSpriteLoop = 0x10000;
constexpr int kSparkShower = 0x20000;
constexpr int kNoModel = 0x40000;
constexpr int kClientThink = 0x80000;
constexpr int kSpecialPoint = 0x100000;
constexpr int kFrozen = 0x200000;

int g_frameCounter = 0;  // 0..31, selects which flickering entities light up

// A phase fixed for one record and different between records: taken from where the record lives.
float SpiralPhase(const TempEntityRecord* t) {
  // Gives 0 to 102.3 in steps of 0.1; records 8192 bytes apart share a phase.
  return static_cast<float>((reinterpret_cast<uintptr_t>(t) >> 3) % 1024u) * 0.1f;
}

// Motion, animation, collision, effects and drawing of one entity that stayed.
void MoveEntity(TempEntityRecord* t, float ft, float now, float gravityStep, float halfStep, TempEntAddFn addVisible,
                TempEntHitSoundFn hitSound) {
  EngineFuncTable& e = Engine();
  EntityRecord& ent = t->entity;
  float* velocity = ent.baseline.origin;
  EntityStateRecord& cur = ent.curState;

  // Saved before the move, because the collision trace and the smoke trail both start from the old
  // position.
  VecCopy(ent.origin, ent.prevState.origin);

  // Only the first matching motion applies, with straight flight as the fallback. A shower with a
  // remaining life of 0.25 fires three times, leaving 0.15, 0.05 and -0.05, and expires with the
  // third.
  if (t->flags & kSparkShower) {
    // The shower's clock lives in the baseline: scale is the next shower, frame rate the remaining life.
    if (now > ent.baseline.scale) {
      e.effectsApi->sparkShower(ent.origin, 8, -200, 200);
      ent.baseline.frameRate -= 0.1f;
      if (ent.baseline.frameRate <= 0.0f) {
        t->dieTime = now;
      } else {
        t->dieTime = now + 0.5f;
        ent.baseline.scale = now + 0.1f;
      }
    }
  } else if (t->flags & kPlayerFollow) {
    // A followed player whose record is gone leaves the entity where it is.
    if (EntityRecord* player = e.entityByIndex(t->clientIndex)) VecAdd(player->origin, t->offset, ent.origin);
  } else if (t->flags & kWave) {
    // x and y keep the path without the sway, so the sine offsets do not build up from one update
    // to the next.
    t->x += velocity[0] * ft;
    t->y += velocity[1] * ft;
    ent.origin[0] = t->x + std::sin(velocity[2] + now * ent.prevState.frame) * (cur.frameRate * 10.0f);
    ent.origin[1] = t->y + std::sin(velocity[2] + now * 5.5f + 0.7f) * (cur.frameRate * 8.0f);
    ent.origin[2] += velocity[2] * ft;
  } else if (t->flags & kSpiral) {
    const float s = SpiralPhase(t);
    ent.origin[0] += velocity[0] * ft + std::sin(s + now * 20.0f) * 8.0f;
    ent.origin[1] += velocity[1] * ft + std::sin(s + now * 30.0f) * 4.0f;
    ent.origin[2] += velocity[2] * ft;
  } else {
    VecMulAdd(ent.origin, ft, velocity, ent.origin);
  }

  if (t->flags & kSpriteAnimate) {
    // Wrapping keeps the fraction: with lastFrame 10, a frame of 10.3 restarts at 0.3. Both
    // returns below skip collision, effects and drawing for this update.
    cur.frame += cur.frameRate * ft;
    if (cur.frame >= t->lastFrame) {
      cur.frame -= std::trunc(cur.frame);
      if (t->flags & kSpecialPoint) return;  // held for this frame
      if (!(t->flags & kSpriteLoop)) {
        t->dieTime = now;
        return;
      }
    }
  } else if (t->flags & kSpriteScroll) {
    cur.frame += ft * 10.0f;
    if (cur.frame > t->lastFrame) cur.frame -= std::trunc(cur.frame);
  }

  if (t->flags & kRotate) {
    VecMulAdd(ent.angles, ft, ent.baseline.angles, ent.angles);
    VecCopy(ent.angles, ent.prevAngles);
  }

  if ((t->flags & (kCollideAll | kCollideWorld)) && !(t->flags & kFrozen)) {
    TraceResult tr{};
    tr.fraction = 1.0f;
    bool hit = false;
    if (t->flags & kCollideAll) {
      e.eventApi->setTraceHull(2);
      e.eventApi->playerTrace(ent.prevState.origin, ent.origin, 2, -1, &tr);
      if (tr.fraction != 1.0f) {
        // Its own player does not stop it.
        PhysEntRecord* pe = tr.hitEntity == 0 ? nullptr : e.eventApi->physEntByIndex(tr.hitEntity);
        hit = tr.hitEntity == 0 || !pe || pe->info != t->clientIndex;
      }
    } else {
      float end[3];
      VecCopy(ent.origin, end);
      // The trace then ends 36 units beyond the point held in baseline.velocity, seen from the
      // world origin, and not at the entity's next position: (0, 0, 100) becomes (0, 0, 136).
      if (t->flags & kSpecialPoint) {
        float unit[3];
        VecCopy(ent.baseline.velocity, unit);
        VecNormalize(unit);
        VecMulAdd(ent.baseline.velocity, 36.0f, unit, end);
      }
      e.eventApi->setTraceHull(2);
      e.eventApi->playerTrace(ent.prevState.origin, end, 10, -1, &tr);
      if (tr.fraction != 1.0f) {
        hit = true;
        if (t->flags & kSparkShower) {
          // Each hit keeps 60% of the speed, and below 10 the remaining life drops to zero, so the
          // next shower is the last: 20 falls to 12, then to 7.2 on the second hit.
          VecScale(velocity, 0.6f, velocity);
          if (VecLength(velocity) < 10.0f) ent.baseline.frameRate = 0.0f;
        }
      }
    }
    if (hit) {
      if (t->hitCallback) t->hitCallback(t, &tr);
      VecMulAdd(ent.prevState.origin, tr.fraction * ft, velocity, ent.origin);
      float damp = t->bounceFactor;
      if (t->flags & (kGravity | kHalfGravity)) damp *= 0.5f;
      // gravityStep is negative, so this catches a slow fall onto a nearly level surface: at
      // gravity 800 and a frame of 0.01 s the step is -8, and a vertical speed from -24 to 0
      // qualifies.
      if (tr.planeNormal[2] > 0.9f && velocity[2] <= 0.0f && velocity[2] >= gravityStep * 3.0f) {
        // Come to rest on the floor.
        t->flags &= ~(kGravity | kRotate | kHalfGravity | kSmokeTrail | kCollideWorld);
        damp = 0.0f;
        ent.angles[0] = 0.0f;
        ent.angles[2] = 0.0f;
      }
      if (t->hitSound && hitSound) hitSound(t, damp);
      if (t->flags & kCollideKill) {
        t->flags &= ~kFadeOut;
        t->dieTime = now;
      } else {
        // Mirrors the velocity about the plane, then damps it: falling at -100 onto a level floor
        // with damp 0.5 gives 100, then 50. A damp of 0 skips the mirroring and just stops the
        // entity.
        if (damp != 0.0f) {
          ent.angles[1] = -ent.angles[1];
          const float proj = VecDot(velocity, tr.planeNormal);
          VecMulAdd(velocity, -2.0f * proj, tr.planeNormal, velocity);
        }
        if (damp != 1.0f) {
          VecScale(velocity, damp, velocity);
          if (!(t->flags & kSpecialPoint)) VecScale(ent.angles, 0.9f, ent.angles);
        }
      }
    }
  }

  if ((t->flags & kFlicker) && g_frameCounter == cur.effects) {
    if (DynamicLight* light = e.effectsApi->allocDlight(0)) {
      VecCopy(ent.origin, light->origin);
      light->radius = 60.0f;
      light->color[0] = 255;
      light->color[1] = 120;
      light->color[2] = 0;
      light->die = now + 0.01f;
    }
  }
  if (t->flags & kSmokeTrail) e.effectsApi->trail(ent.prevState.origin, ent.origin, 1);
  if (!(t->flags & kFrozen)) {
    if (t->flags & kGravity) velocity[2] += gravityStep;
    else if (t->flags & kHalfGravity) velocity[2] += halfStep;
  }
  if ((t->flags & kClientThink) && t->thinkCallback) t->thinkCallback(t, ft, now);

  // addVisible is asked before kPersist is looked at, so a persistent entity is still offered for
  // drawing but survives a refusal.
  if (!(t->flags & kNoModel) && addVisible && !addVisible(&ent) && !(t->flags & kPersist)) {
    t->flags &= ~kFadeOut;
    t->dieTime = now;
  }
}

}  // namespace

DM_EXPORT void HUD_TempEntUpdate(double frameTime, double clientTime, double gravity, TempEntityRecord** freeList,
                                 TempEntityRecord** activeList, TempEntAddFn addVisible, TempEntHitSoundFn hitSound) {
  EngineFuncTable& e = Engine();
  g_particleGravity = static_cast<float>(gravity);
  float viewAngles[3]{};
  e.getViewAngles(viewAngles);
  if (g_particleMan) g_particleMan->SetFrameState(g_particleGravity, viewAngles);

  // Returns before the player states are pushed, so the pop at the end stays matched with its
  // push.
  if (!activeList || !*activeList) return;

  e.eventApi->setUpPrediction(0, 1);
  e.eventApi->pushPlayerStates();
  e.eventApi->setSolidPlayers(-1);
  g_frameCounter = (g_frameCounter + 1) & 31;

  const float ft = static_cast<float>(frameTime);
  const float now = static_cast<float>(clientTime);
  // With no time passed, nothing moves or expires; the entities are only offered for drawing
  // again.
  if (ft <= 0.0f) {
    for (TempEntityRecord* t = *activeList; t; t = t->next)
      if (!(t->flags & kNoModel) && addVisible) addVisible(&t->entity);
  } else {
    const float gravityStep = -ft * static_cast<float>(gravity);
    const float halfStep = gravityStep * 0.5f;
    TempEntityRecord* prev = nullptr;
    TempEntityRecord* t = *activeList;
    while (t) {
      // Read first, because putting the record on the free list overwrites its link.
      TempEntityRecord* next = t->next;
      const float life = t->dieTime - now;
      if (life < 0.0f) {
        bool stays = false;
        // life is negative here and measures the time since expiry. At 0.2 s past it, with
        // fadeSpeed 2 and a base amount of 255, about (1 - 0.4) * 255 = 153 is left; at 0.5 s the
        // amount reaches 0 and the entity is removed.
        if (t->flags & kFadeOut) {
          EntityStateRecord& cur = t->entity.curState;
          if (cur.renderMode == 0) cur.renderMode = 2;
          cur.renderAmount = static_cast<int32_t>((life * static_cast<float>(t->fadeSpeed) + 1.0f) *
                                                  static_cast<float>(t->entity.baseline.renderAmount));
          stays = cur.renderAmount > 0;
        }
        if (!stays) {
          if (prev) prev->next = next;
          else *activeList = next;
          if (freeList) {
            t->next = *freeList;
            *freeList = t;
          }
          t = next;
          continue;
        }
      }
      MoveEntity(t, ft, now, gravityStep, halfStep, addVisible, hitSound);
      prev = t;
      t = next;
    }
  }
  e.eventApi->popPlayerStates();
}
