// The studio renderer through the built library: a synthetic player drawn frame after frame as the engine does.
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/studio/testing/model_builder.h"
#include "core/studio/testing/synthetic_player.h"
#include "tests/library_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime reports every allocation of the process, malloc and new alike.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define DM_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<long> g_allocations{0};
#if DM_COUNT_ALLOCATIONS
void OnMalloc(const volatile void*, size_t) { ++g_allocations; }
void OnFree(const volatile void*) {}
#endif

void QuietTrace(const float*, const float* end, int, int, TraceResult* trace) {
  *trace = TraceResult{};
  trace->fraction = 0.5f;
  trace->planeNormal[2] = 1.0f;
  std::memcpy(trace->endPos, end, sizeof trace->endPos);
}

class StudioThroughTheLibrary : public CLibraryTest {
 protected:
  void SetUp() override {
    CLibraryTest::SetUp();
    ASSERT_TRUE(lib.Start(engine));
    ASSERT_EQ(lib.table.hudGetStudioModelInterface(kStudioInterfaceVersion, &client, &engine.studio), 1);
    CStudioWorld& w = engine.studioWorld;
    player = engine.Entity(1);
    player->player = 1;
    player->model = w.AddModel(20, "models/player/synthetic/synthetic.mdl", SyntheticPlayer().Build());
    w.playerModels[0] = player->model;
    w.AddModel(50, "models/p_synthetic.mdl", SyntheticWeapon().Build());
    w.currentTime = 5.0;
    w.previousTime = 5.0 - 1.0 / 60;

    state.number = 1;
    state.moveType = 3;
    state.sequence = kSyntheticAimSequence;
    state.gaitSequence = kSyntheticGaitSequence;
    state.weaponModel = 50;
    EntityStateRecord& cur = player->curState;
    cur.sequence = kSyntheticAimSequence;
    cur.frameRate = 1.0f;
    cur.animTime = 4.9f;
    player->prevAnimTime = 4.85f;
    cur.blending[0] = 90;
    cur.blending[1] = 200;
    player->prevSequence = kSyntheticShootSequence;
    player->prevFrame = 3.0f;
    player->prevSeqBlending[0] = 30;
    player->prevSeqBlending[1] = 220;
    player->angles[0] = 5.0f;
    player->angles[1] = 40.0f;
  }

  // One frame: time moves on, the player walks along x, the engine draws the player.
  int Frame() {
    CStudioWorld& w = engine.studioWorld;
    ++w.frameCount;
    w.previousTime = w.currentTime;
    w.currentTime += 1.0 / 60;
    player->sequenceTime = static_cast<float>(w.currentTime - 0.05);  // blending from "shoot" every frame
    player->origin[0] += 2.0f;
    w.current = player;
    return client->drawPlayer(3, &state);  // draw, attachments and events
  }

  ClientStudioInterface* client = nullptr;
  EntityRecord* player = nullptr;
  EntityStateRecord state{};
};

TEST_F(StudioThroughTheLibrary, ASyntheticPlayerWalksAimsAndHoldsItsWeapon) {
  engine.eventApi.playerTrace = QuietTrace;
  ASSERT_EQ(Frame(), 1);
  CStudioWorld& w = engine.studioWorld;
  ASSERT_EQ(w.draws.size(), 3u) << "two body parts of the player, one of the weapon";
  EXPECT_EQ(w.playerRecords[0].renderFrame, w.frameCount);
  EXPECT_EQ(engine.log.Count("studioApi.fireEvents"), 1);
  EXPECT_EQ(w.shadows.size(), 1u);

  // Later frames allocate nothing in the library (nor in the quiet engine).
  engine.log.enabled = false;
  w.recordDraws = false;
  float gaitFrame = w.playerRecords[0].gaitFrame;
#if DM_COUNT_ALLOCATIONS
  ASSERT_EQ(__sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree), 1);
#endif
  g_allocations = 0;
  int drawn = 1;
  for (int i = 0; i < 20; ++i) drawn &= Frame();
  long allocations = g_allocations;
#if DM_COUNT_ALLOCATIONS
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
#endif
  engine.log.enabled = true;
  w.recordDraws = true;
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(allocations, 0);
  EXPECT_NE(w.playerRecords[0].gaitFrame, gaitFrame) << "the legs walk";
  EXPECT_EQ(w.playerRecords[0].gaitSequence, kSyntheticGaitSequence);

  ASSERT_EQ(Frame(), 1);
  ASSERT_EQ(w.draws.size(), 6u);
  const CDrawnSubModel& body = w.draws[3];
  const CDrawnSubModel& weapon = w.draws[5];
  ASSERT_EQ(body.bones.size(), static_cast<size_t>(kSyntheticPlayerBones));
  ASSERT_EQ(weapon.bones.size(), 3u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(weapon.bones[0][i], body.bones[kSyntheticHandBone][i]) << "the weapon's root is the player's hand";
  }
  for (const auto& m : body.bones) {
    for (float v : m) ASSERT_TRUE(std::isfinite(v));
  }
  // The weapon's first attachment reached the player's entity.
  const auto& hand = body.light[kSyntheticHandBone];
  float muzzleX = hand[0] * 22 + hand[3];  // 12 along the barrel plus 10 to the muzzle
  EXPECT_NEAR(player->attachment[0][0], muzzleX, 1e-3f);

  // A backpack following the player takes the spine's cached matrix.
  CModelBuilder pack;
  pack.name = "models/backpack.mdl";
  pack.AddBone("Bip01 Spine3", -1);
  pack.AddSequence("idle", 1);
  EntityRecord* follower = engine.Entity(2);
  follower->model = w.AddModel(60, pack.name, pack.Build());
  follower->curState.moveType = 12;
  w.current = follower;
  ASSERT_EQ(client->drawEntity(1), 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(w.draws.back().bones[0][i], body.bones[5][i]) << i;
}

TEST_F(StudioThroughTheLibrary, DamagedFilesAreRefusedNotPosed) {
  engine.eventApi.playerTrace = QuietTrace;
  ASSERT_EQ(Frame(), 1);
  CStudioWorld& w = engine.studioWorld;
  // A damaged model copied over the checked one, at its address and with its length: 400 bones.
  reinterpret_cast<StudioHeader*>(w.Find(player->model)->data.data())->boneCount = 400;
  EXPECT_EQ(Frame(), 0);

  // A sequence in a 256-byte group file whose header claims 0x7fffff00 bytes, its records far beyond.
  CModelBuilder b;
  b.name = "models/grouped.mdl";
  b.AddBone("root", -1);
  b.AddSequence("walk", 4).Track(0, 0, 0) = {1, 2, 3, 4};
  b.groups.push_back({"walk", "models/grouped01.mdl"});
  b.sequences[0].group = 1;
  CModelBuilder::Files files = b.BuildAll();
  std::vector<uint8_t> group = files.groups.at(1);
  group.resize(256);
  CModelBuilder::Patch(group, 72, 0x7fffff00);
  engine.files.Add("models/grouped01.mdl", std::string(group.begin(), group.end()));
  auto* header = reinterpret_cast<StudioHeader*>(files.model.data());
  reinterpret_cast<StudioSequence*>(files.model.data() + header->sequenceIndex)->animIndex = 100000;
  EntityRecord* grouped = engine.Entity(3);
  grouped->model = w.AddModel(70, b.name, files.model);
  w.current = grouped;
  EXPECT_EQ(client->drawEntity(1), 1) << "drawn in its rest pose";
  EXPECT_EQ(w.draws.back().bones[0][3], 0.0f);
}

}  // namespace
