// The synthetic player of the end-to-end test and the benchmark: 60 bones, a 9-way upper body, gait legs,
// a second 9-way sequence to blend from, and a weapon model that sits on the right hand.
#pragma once

#include "tests/quietengine/model_builder.h"

constexpr int kSyntheticPlayerBones = 60;
constexpr int kSyntheticGaitSequence = 1;   // "walk": legs, 16 frames, 60 units per cycle
constexpr int kSyntheticAimSequence = 2;    // "aim": 9 blends
constexpr int kSyntheticShootSequence = 3;  // "shoot": 9 blends, the sequence blended from
constexpr int kSyntheticHandBone = 14;      // "Bip01 R Hand"

// `animatedBones`: how many bones, from the root on, the sequences animate; the rest keep their defaults
// (fingers and other small bones often do).
CModelBuilder SyntheticPlayer(int animatedBones = kSyntheticPlayerBones);
// A weapon whose root is named like the player's right hand, with two attachments.
CModelBuilder SyntheticWeapon();
