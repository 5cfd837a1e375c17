// Random numbers drawn alike by client and server from a command's seed, and the predicted weapon's engine calls.
#pragma once

#include <cstdint>

struct PredictedState;

int32_t SharedRandomLong(uint32_t seed, int32_t low, int32_t high);
float SharedRandomFloat(uint32_t seed, float low, float high);

// Plays a weapon event only while predicting inside the per-command step, at the predicted origin
// and the view's angles; the origin and angles passed in are ignored.
void PlaybackWeaponEvent(int flags, const void* invoker, uint16_t eventIndex, float delay, const float* origin,
                         const float* angles, float float1, float float2, int int1, int int2, int flag1, int flag2);
// Sends a view-model animation while predicting, or always when forced, and remembers it.
void SendWeaponAnimation(int animation, int weaponId, int body, int force);
int32_t GetViewModelAnim();
int32_t GetViewModelWeaponId();

// Per-call state of the prediction step.
void SetPredicting(int predicting);
int Predicting();
void SetFinalState(PredictedState* state);  // null outside the step
PredictedState* FinalState();
