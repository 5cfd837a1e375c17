// The synthetic player of the end-to-end test and the benchmark: 60 bones, a 9-way upper body, gait legs,
// a second 9-way sequence to blend from, and a weapon model that sits on the right hand.
#include "tests/quietengine/synthetic_player.h"

#include <string>

#include "core/engine/studio_records.h"

namespace {

// Every bone turns a little about all three axes, differently per bone, blend and frame.
void Animate(ModelSequence& seq, int bones, int seed) {
  // The tracks of axes 3 to 5 are appended to, so the sequence must come in with those tracks
  // empty; otherwise they would grow longer than seq.frames.
  for (int blend = 0; blend < seq.blends; ++blend) {
    for (int bone = 0; bone < bones; ++bone) {
      for (int axis = 3; axis < 6; ++axis) {
        StudioTrack& track = seq.Track(blend, bone, axis);
        for (int f = 0; f < seq.frames; ++f) {
          // Hold the last few frames so that runs repeat their last value.
          int g = f < seq.frames - 3 ? f : seq.frames - 3;
          // The remainder keeps each value between -200 and 199, and the 0.002 scale set below
          // turns that into about -0.4 to 0.4. Bone 1, axis 3, blend 0, frame 0, seed 1 gives 37 +
          // 33 + 1 = 71, stored as -129.
          track.push_back(static_cast<int16_t>((bone * 37 + axis * 11 + blend * 53 + g * 29 + seed) % 400 - 200));
        }
      }
      // The root's axis 2 holds one constant per blend over all frames, 36 for blend 0 up to 44
      // for blend 8.
      if (bone == 0) seq.Track(blend, 0, 2) = StudioTrack(seq.frames, static_cast<int16_t>(36 + blend));
    }
  }
}

}  // namespace

CModelBuilder SyntheticPlayer(int animatedBones) {
  CModelBuilder b;
  b.name = "models/player/synthetic/synthetic.mdl";
  b.AddBone("Bip01", -1);             // 0
  b.AddBone("Bip01 Pelvis", 0);       // 1
  b.AddBone("Bip01 Spine", 1);        // 2
  b.AddBone("Bip01 Spine1", 2);       // 3
  b.AddBone("Bip01 Spine2", 3);       // 4
  b.AddBone("Bip01 Spine3", 4);       // 5
  b.AddBone("Bip01 Neck", 5);         // 6
  b.AddBone("Bip01 Head", 6);         // 7
  b.AddBone("Bip01 L Clavicle", 6);   // 8
  b.AddBone("Bip01 L UpperArm", 8);   // 9
  b.AddBone("Bip01 L Forearm", 9);    // 10
  b.AddBone("Bip01 L Hand", 10);      // 11
  b.AddBone("Bip01 R Clavicle", 6);   // 12
  b.AddBone("Bip01 R UpperArm", 12);  // 13
  b.AddBone("Bip01 R Hand", 13);      // 14
  b.AddBone("Bip01 L Thigh", 1);      // 15
  b.AddBone("Bip01 L Calf", 15);      // 16
  b.AddBone("Bip01 L Foot", 16);      // 17
  b.AddBone("Bip01 R Thigh", 1);      // 18
  b.AddBone("Bip01 R Calf", 18);      // 19
  b.AddBone("Bip01 R Foot", 19);      // 20
  // Bones 21 to 59 fill the count up in two chains told apart by parity. 21 and 23 hang on the
  // left hand (11) and 22 on the right (14); from 24 on each hangs on n - 2, so 24 follows 22 and
  // 25 follows 23. A parent thus comes before its child.
  while (static_cast<int>(b.bones.size()) < kSyntheticPlayerBones) {
    int n = static_cast<int>(b.bones.size());
    int hand = n % 2 ? 11 : 14;
    b.AddBone("Bip01 Finger" + std::to_string(n), n >= 24 ? n - 2 : hand);
  }
  for (int i = 0; i < kSyntheticPlayerBones; ++i) {
    ModelBone& bone = b.bones[i];
    bone.value[0] = i == 0 ? 0.0f : 2.0f + i % 5;
    bone.value[1] = static_cast<float>(i % 3) - 1.0f;
    for (int axis = 3; axis < 6; ++axis) bone.scale[axis] = 0.002f;
  }
  b.controllers.push_back({kControllerYR, -30.0f, 30.0f, 0});
  // The 0 is the place in b.controllers of the entry pushed just above; another controller put
  // before it would need this index changed.
  b.bones[5].controller[4] = 0;
  b.attachments.push_back({kSyntheticHandBone, {6, 0, 0}});

  // The order of the AddSequence calls fixes the sequence numbers in the header's constants: idle
  // 0, walk 1, aim 2, shoot 3. Each reference is last used before the next call, so none has to
  // outlive a growing list.
  ModelSequence& idle = b.AddSequence("idle", 1);
  idle.flags = kSequenceLooping;
  ModelSequence& walk = b.AddSequence("walk", 16);
  walk.flags = kSequenceLooping;
  walk.linearMovement[0] = 60.0f;
  Animate(walk, animatedBones, 1);
  ModelSequence& aim = b.AddSequence("aim", 12, 9);
  aim.flags = kSequenceLooping;
  Animate(aim, animatedBones, 2);
  ModelSequence& shoot = b.AddSequence("shoot", 8, 9);
  Animate(shoot, animatedBones, 3);
  b.bodyParts = 2;
  return b;
}

CModelBuilder SyntheticWeapon() {
  CModelBuilder b;
  b.name = "models/p_synthetic.mdl";
  // The same name as the player's bone 14 but in lower case, so a match between the two has to
  // ignore case.
  b.AddBone("bip01 r hand", -1);
  b.AddBone("barrel", 0);
  b.AddBone("magazine", 0);
  b.bones[1].value[0] = 12.0f;
  b.bones[2].value[2] = -4.0f;
  b.AddSequence("idle", 1);
  b.attachments.push_back({1, {10, 0, 0}});
  b.attachments.push_back({2, {0, 0, -2}});
  return b;
}
