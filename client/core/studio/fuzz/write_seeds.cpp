// Writes the studio model fuzz target's seed corpus from the model builder into the folder given.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/studio_records.h"
#include "core/studio/testing/synthetic_player.h"

namespace {

// Builds model files in memory and writes each one under a fixed name into the folder given as the
// first argument. The two ready-made builders go out as they are, while the builder `three` is the
// base of several later seeds: a copy with a second file's group, and built bytes that are then
// damaged in one place. Changing `three` therefore changes those seeds too. A seed whose file
// can't be opened is skipped, and the run still ends with 0.
void Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& data) {
  std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string folder = argv[1];
  Write(folder, "synthetic_player", SyntheticPlayer().Build());
  Write(folder, "synthetic_weapon", SyntheticWeapon().Build());

  CModelBuilder three;
  three.AddBone("root", -1);
  three.AddBone("arm", 0);
  three.AddBone("hand", 1);
  three.controllers.push_back({kControllerZR | kControllerWraps, 0, 360, 0});
  three.controllers.push_back({kControllerY, 0, 4, 4});
  three.bones[0].controller[5] = 0;
  three.bones[2].controller[1] = 1;
  three.attachments.push_back({2, {1, 2, 3}});
  three.maxRunFrames = 3;
  ModelSequence& walk = three.AddSequence("walk", 7, 4);
  walk.flags = kSequenceLooping;
  walk.motionType = 1;
  for (int blend = 0; blend < 4; ++blend) {
    for (int bone = 0; bone < 3; ++bone) {
      // Seven values, one for each of the walk's 7 frames.
      walk.Track(blend, bone, 0) = {1, 2, 2, 5, 5, 5, 9};
      walk.Track(blend, bone, 5) = {0, 300, 600, 600, -100, -100, 0};
    }
  }
  three.AddSequence("idle", 1);
  Write(folder, "three_bones", three.Build());

  // A copy, so the group set here stays out of the seeds built from `three` below.
  CModelBuilder grouped = three;
  grouped.groups.push_back({"walk", "models/three01.mdl"});
  grouped.sequences[0].group = 1;
  Write(folder, "grouped", grouped.Build());

  std::vector<uint8_t> zeroRun = three.Build();
  auto* h = reinterpret_cast<StudioHeader*>(zeroRun.data());
  auto* seq = reinterpret_cast<StudioSequence*>(zeroRun.data() + h->sequenceIndex);
  auto* anim = reinterpret_cast<StudioAnim*>(zeroRun.data() + seq->animIndex);
  // The offset counts from the animation record, not from the start of the file. A run of total 0
  // covers no frame, so a walk over it would never advance.
  reinterpret_cast<StudioAnimValue*>(reinterpret_cast<uint8_t*>(anim) + anim->offset[0])->run.total = 0;
  Write(folder, "run_of_total_zero", zeroRun);

  // What a server may send: more bones than the matrices, frames past the limit, one chain of runs walked by
  // every component, and the sound form with a chain each.
  std::vector<uint8_t> bones400 = three.Build();
  // Only the count changes. 400 is above the limit of 128 bones, so the check refuses the file
  // before it looks at the bone table.
  CModelBuilder::Patch(bones400, offsetof(StudioHeader, boneCount), 400);
  Write(folder, "bones_400", bones400);
  Write(folder, "frames_past_65535", CModelBuilder::RunChains(8, 14000, 255, true));
  Write(folder, "one_chain_for_every_component", CModelBuilder::RunChains(32, 256, 255, true));
  Write(folder, "a_chain_for_each_component", CModelBuilder::RunChains(32, 16, 16, false));
  return 0;
}
