// Smoke puffs and their drift, the smoke-grenade cloud, corpses and the decal reset that clears both.
#include <cmath>

#include "core/bridge.h"
#include "core/client_state.h"
#include "core/pending.h"
#include "core/prediction_outputs.h"
#include "hud/spectator.h"
#include "prediction/weapon_events.h"

// Builds smoke and corpses from the engine's temp entities and steers them through think and hit
// callbacks. Puffs from CreateSmokePuff drift, with or without the shared PuffWind, while the
// puffs of a grenade cloud fade through SmokeFade. A decal reset stamps DecalResetTime, which
// makes older cloud puffs expire on their next think, and ends the corpses remembered in
// CorpseList directly. WeaponEvents_NewLevel forgets both.
PuffWindState PuffWind{};
// Client time of the last reset; 0 means there has been none on this level.
float DecalResetTime = 0.0f;
// The records belong to the engine, which can reuse them. The die time stored beside the pointer
// shows whether a record is still the same corpse.
CorpseSlot CorpseList[kCorpseSlots]{};

namespace {

struct SpriteSet {
  const char* const* sprites;
  int count;
};
constexpr const char* kWallPuffs[] = {"sprites/wall_puff1.spr", "sprites/wall_puff2.spr", "sprites/wall_puff3.spr",
                                      "sprites/wall_puff4.spr"};
constexpr const char* kRifleSmoke[] = {"sprites/rifle_smoke1.spr", "sprites/rifle_smoke2.spr",
                                       "sprites/rifle_smoke3.spr"};
constexpr const char* kPistolSmoke[] = {"sprites/pistol_smoke1.spr", "sprites/pistol_smoke2.spr"};
constexpr const char* kBlackSmoke[] = {"sprites/black_smoke1.spr", "sprites/black_smoke2.spr",
                                       "sprites/black_smoke3.spr", "sprites/black_smoke4.spr"};
// Indexed by the set argument of CreateSmokePuff, so the order matters; set 0, the wall puffs, is
// also the one that does not pick up the player's velocity.
constexpr SpriteSet kSmokeSpriteSets[] = {{kWallPuffs, 4}, {kRifleSmoke, 3}, {kPistolSmoke, 2}, {kBlackSmoke, 4}};

constexpr int kThinkEachFrame = 0x80000;
constexpr int kNoModel = 0x40000;
constexpr int kCloudFlags = 0x90020;
constexpr int kCorpseFlags = 0x1821A0;
constexpr int kRestsOnGround = 0x200000;

// The engine keeps a temp entity's velocity in the origin of its baseline.
float* Velocity(TempEntityRecord* t) { return t->entity.baseline.origin; }

// The slow-down and rise both drifts share, once the puff has played its first frames.
void SlowAndRise(TempEntityRecord* t) {
  if (!(t->entity.curState.frame > 7.0f)) return;
  float* v = Velocity(t);
  // Applied once per call and not scaled by frame time: a speed of 100 becomes 97, then about 94.
  // The rise is added the same way and capped at 70.
  for (int a = 0; a < 3; ++a) v[a] *= 0.97f;
  v[2] += 0.7f;
  if (v[2] > 70.0f) v[2] = 70.0f;
}

// A corpse still counts as ours while its die time lies ahead and the record still carries it.
bool StillOurs(const CorpseSlot& slot, float now) {
  // The die times are compared exactly because the slot holds a copy of the record's value. The
  // callback check also rejects a reused record that happens to have the same die time.
  return slot.record && now <= slot.dieTime && slot.record->dieTime == slot.dieTime &&
         slot.record->thinkCallback == CorpseSink;
}

}  // namespace

// Returns null when the engine has no temp entity to give. baseVelocity is input and output: it
// must be writable, and the caller gets back the values actually added.
TempEntityRecord* CreateSmokePuff(int set, const float* origin, const float* direction, float speed, float scale,
                                  int red, int green, int blue, bool wind, float* baseVelocity, float frameRate,
                                  int flags) {
  EngineFuncTable& e = Engine();
  const SpriteSet& sprites = kSmokeSpriteSets[set >= 0 && set < 4 ? set : 0];
  const int32_t pick = e.randomLong(0, sprites.count - 1);
  const char* sprite = sprites.sprites[pick >= 0 && pick < sprites.count ? pick : 0];
  ModelRecord* model = e.modelByIndex(e.eventApi->modelIndex(sprite));
  TempEntityRecord* puff = e.effectsApi->animatedSprite(origin, model, frameRate);
  if (!puff) return nullptr;
  puff->thinkCallback = wind ? PuffDriftWithWind : PuffDrift;
  puff->hitCallback = PuffSlideAlongWall;
  puff->flags |= flags | kThinkEachFrame;
  EntityStateRecord& state = puff->entity.curState;
  state.renderColor[0] = static_cast<uint8_t>(red);
  state.renderColor[1] = static_cast<uint8_t>(green);
  state.renderColor[2] = static_cast<uint8_t>(blue);
  state.renderMode = 5;
  state.renderAmount = e.randomLong(100, 180);
  state.scale = scale;
  float* v = Velocity(puff);
  for (int a = 0; a < 3; ++a) v[a] = speed * direction[a];
  const bool still = baseVelocity[0] == 0.0f && baseVelocity[1] == 0.0f && baseVelocity[2] == 0.0f;
  // A zero base velocity stands for "use the predicted player's", so the smoke moves along with
  // the shooter.
  if (set != 0 && still)
    for (int a = 0; a < 3; ++a) baseVelocity[a] = PredictionOutputs.playerVelocity[a];
  if (baseVelocity[0] != 0.0f || baseVelocity[1] != 0.0f || baseVelocity[2] != 0.0f) {
    // Scaled in place: (200, 0, 50) becomes (100, 0, 45). Passing the same array to a second call
    // scales it again.
    baseVelocity[0] *= 0.5f;
    baseVelocity[1] *= 0.5f;
    baseVelocity[2] *= 0.9f;
    for (int a = 0; a < 3; ++a) v[a] += baseVelocity[a];
  }
  return puff;
}

void PuffDrift(TempEntityRecord* self, float frameTime, float now) { SlowAndRise(self); }

void PuffDriftWithWind(TempEntityRecord* self, float frameTime, float now) {
  SlowAndRise(self);
  if (!(self->entity.curState.frame > 6.0f)) return;
  float* v = Velocity(self);
  for (int a = 0; a < 2; ++a) {
    // The wind is shared, so each puff that thinks builds it up further. From zero it takes about
    // 40 such calls to pass 3, where it may turn.
    PuffWind.magnitude[a] += 0.075f;
    if (PuffWind.magnitude[a] > 5.0f) PuffWind.magnitude[a] = 5.0f;
    v[a] += PuffWind.negative[a] ? -PuffWind.magnitude[a] : PuffWind.magnitude[a];
  }
  EngineFuncTable& e = Engine();
  // The second axis goes first, which fixes the order of the random draws. Each has a 1 in 11
  // chance of a turn, and the draw is made even when the wind is still too weak.
  for (int a : {1, 0}) {
    if (e.randomLong(0, 10) == 0 && PuffWind.magnitude[a] > 3.0f) {
      PuffWind.magnitude[a] = 0.0f;
      PuffWind.negative[a] = PuffWind.negative[a] ? 0 : 1;
    }
  }
}

void PuffSlideAlongWall(TempEntityRecord* self, TraceResult* trace) {
  float* v = Velocity(self);
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float d[3] = {0.0f, 0.0f, 0.0f};
  // A puff at rest has no direction; leaving d at zero avoids a division by zero and keeps it at
  // rest.
  if (length > 0.0f)
    for (int a = 0; a < 3; ++a) d[a] = v[a] / length;
  const float* n = trace->planeNormal;
  const float c[3] = {n[1] * d[2] - n[2] * d[1], n[2] * d[0] - n[0] * d[2], n[0] * d[1] - n[1] * d[0]};
  // Falling onto a floor with velocity (0, 100, -100), a length of about 141, gives a speed of
  // 212, and the part along the floor comes out as (0, 150, 0).
  float speed = length * 1.5f;
  if (speed > 3000.0f) speed = 3000.0f;
  // c x n is the direction's part along the surface: the puff slides on instead of into it.
  v[0] = speed * (c[1] * n[2] - c[2] * n[1]);
  v[1] = speed * (c[2] * n[0] - c[0] * n[2]);
  v[2] = speed * (c[0] * n[1] - c[1] * n[0]);
}

void SmokeFade(TempEntityRecord* self, float frameTime, float now) {
  EntityStateRecord& state = self->entity.curState;
  const float fadeStart = state.fuser[2];
  if (state.renderAmount > 0 && now >= fadeStart) {
    // With the cloud's fade speed of 18, ten seconds into the fade leave 255 - 180 = 75, and after
    // a little over 14 seconds nothing is left. The result is limited to 0 to 255 before it is
    // stored.
    const float amount = 255.0f - (now - fadeStart) * static_cast<float>(self->fadeSpeed);
    state.renderAmount = amount > 0.0f ? (amount < 255.0f ? static_cast<int32_t>(amount) : 255) : 0;
  }
  RemoveIfBeforeReset(self);
}

void RemoveIfBeforeReset(TempEntityRecord* self) {
  // fuser[3] holds the time the puff was made. One made at the very time of the reset stays, as
  // only a later reset counts.
  if (DecalResetTime > 0.0f && DecalResetTime > self->entity.curState.fuser[3]) {
    self->dieTime = 0.0f;
    self->entity.curState.renderAmount = 0;
  }
}

void OnCreateSmokeEvent(EventArgs* args) {
  EngineFuncTable& e = Engine();
  if (args->bparam2) {
    const float direction[3] = {args->fparam1, args->fparam2, 0.0f};
    const int grey = e.randomLong(155, 175);
    float base[3] = {0.0f, 0.0f, 0.0f};
    // The division drops the remainder, so an iparam1 of 250 gives a speed of 2. The zero base
    // makes this set take the player's velocity.
    CreateSmokePuff(3, args->origin, direction, static_cast<float>(args->iparam1 / 100), 1.0f, grey, grey, grey, true,
                    base, 25.0f, 4096);
    return;
  }
  ModelRecord* sprite = e.modelByIndex(g_client.gasPuffSprite);
  const float now = e.clientTime();
  for (int i = 0; i < 20; ++i) {
    float position[3] = {args->origin[0], args->origin[1], args->origin[2]};
    // The first puff marks the centre; the others scatter up to 100 units along both horizontal
    // axes.
    if (i != 0) {
      position[0] += e.randomFloat(-100.0f, 100.0f);
      position[1] += e.randomFloat(-100.0f, 100.0f);
    }
    position[2] += 30.0f;
    TempEntityRecord* puff = e.effectsApi->allocTempEntity(position, sprite);
    if (!puff) continue;
    EntityStateRecord& state = puff->entity.curState;
    puff->flags = (puff->flags & ~kNoModel) | kCloudFlags;
    puff->thinkCallback = SmokeFade;
    puff->entity.model = sprite;
    puff->dieTime = now + 30.0f;
    const int frames = sprite ? sprite->frameCount : 0;
    puff->lastFrame = static_cast<float>(frames > 1 ? frames - 1 : 0);
    // The fade starts at 15 seconds and takes about 14, so the puff is invisible shortly before it
    // dies at 30.
    state.fuser[2] = now + 15.0f;
    state.fuser[3] = now;
    state.renderAmount = 255;
    state.renderMode = 4;
    for (uint8_t& channel : state.renderColor) channel = static_cast<uint8_t>(e.randomLong(210, 230));
    state.scale = 5.0f;
    float* v = Velocity(puff);
    v[0] = static_cast<float>(e.randomLong(-5, 5));
    v[1] = static_cast<float>(e.randomLong(-5, 5));
    puff->fadeSpeed = 18;
    // One icon stands for the whole cloud and ends a second before the fade starts.
    if (i == 0) AddOverviewIcon(g_client.gasPuffSprite, &puff->entity, now + 14.0);
  }
}

// The console line is kept as the game has always printed it.
void OnCreateExploEvent(EventArgs* args) { Engine().conDevPrintf("^3EXPUROSION !!!111"); }

void OnDecalResetEvent(EventArgs* args) {
  EngineFuncTable& e = Engine();
  if (RenderHeld() && g_bridge.render.clearDecals) g_bridge.render.clearDecals(nullptr);
  // Stored before the loop, which uses it as the current time to tell live corpses from expired
  // ones.
  DecalResetTime = e.clientTime();
  for (CorpseSlot& slot : CorpseList) {
    if (StillOurs(slot, DecalResetTime)) slot.record->dieTime = 0.0f;
    // Emptied in either case; a record that is no longer ours is left untouched.
    slot = CorpseSlot{};
  }
}

void CreateCorpseTempEntity(const float* origin, const float* angles, const char* modelName, float animationTime,
                            int sequence, int body) {
  EngineFuncTable& e = Engine();
  static const float kStill[3] = {0.0f, 0.0f, 0.0f};
  TempEntityRecord* corpse =
      e.effectsApi->tempModel(origin, kStill, angles, 100.0f, e.eventApi->modelIndex(modelName), 0);
  if (!corpse) return;
  EntityStateRecord& state = corpse->entity.curState;
  state.animTime = animationTime;
  corpse->flags = kCorpseFlags;
  corpse->lastFrame = 255.0f;
  state.frameRate = 1.0f;
  state.frame = 0.0f;
  state.sequence = sequence;
  state.body = body;
  corpse->fadeSpeed = 255;
  state.fuser[0] = g_client.time + 1.0f;
  state.renderAmount = 255;
  // CorpseSink waits 5 seconds beyond this time and the corpse dies 9 seconds after the stay.
  // While both clocks agree, it sinks for about 4 seconds, 20 units in all.
  state.fuser[1] = e.cvarFloat("cl_corpsestay") + g_client.time;
  corpse->bounceFactor = 0.0f;
  corpse->thinkCallback = CorpseSink;
  corpse->hitCallback = CorpseLand;
  const float stay = e.cvarFloat("cl_corpsestay");
  const float now = e.clientTime();
  corpse->dieTime = stay + now + 9.0f;
  // A slot whose corpse has died is free again: the engine may already have handed its record out anew.
  for (CorpseSlot& slot : CorpseList) {
    if (StillOurs(slot, now)) continue;
    slot.record = corpse;
    slot.dieTime = corpse->dieTime;
    return;
  }
}

void CorpseLand(TempEntityRecord* self, TraceResult* trace) {
  // Only a surface that faces upward counts as ground; walls and ceilings do not set the flag.
  if (trace->planeNormal[2] > 0.0f) self->flags |= kRestsOnGround;
}

void CorpseSink(TempEntityRecord* self, float frameTime, float now) {
  if (now >= self->entity.curState.fuser[1] + 5.0f) self->entity.origin[2] -= 5.0f * frameTime;
}

// Clears the slots without touching the records, which may no longer be ours. A reset time kept
// from a long level would exceed the birth times on a clock that starts over and remove new smoke
// at once.
void WeaponEvents_NewLevel() {
  DecalResetTime = 0.0f;
  for (CorpseSlot& slot : CorpseList) slot = CorpseSlot{};
}
