// The two shotguns: the shot's event, timers and whole-degree kick, and the reload staged shell by shell.
#include <ostream>
#include <set>

#include "tests/weapon_classes_fixture.h"

namespace {

// ground and air hold the lowest and highest kick in whole degrees, with flag 512 set and clear.
// Both ends have to turn up over the seeds, so widening a range here fails the test as surely as
// narrowing it.
struct Shotgun {
  const char* name;
  int id;
  float cycle, idleLeft, idleEmpty;
  int ground[2], air[2];
  float insertion, speed;
  int clip;
  friend void PrintTo(const Shotgun& s, std::ostream* os) { *os << s.name; }
};

const Shotgun kShotguns[] = {
    {"M3", 21, 0.875f, 2.5f, 0.875f, {4, 6}, {8, 11}, 0.45f, 230, 8},
    {"XM1014", 5, 0.25f, 2.25f, 0.75f, {3, 5}, {7, 10}, 0.3f, 240, 7},
};

class Shotguns : public CWeaponClassTest, public testing::WithParamInterface<Shotgun> {
 protected:
  // Gives 32 rounds both as ammunition kind 1 and in calibre counter 1, because a reload has to
  // lower the two together; the other counters stay empty.
  PredictedState Armed(const Shotgun& s, int clip) {
    CPredictedStateBuilder b(s.id);
    b.Owns(s.id, clip).Ammo(1, 32);
    const int32_t calibres[10] = {32, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.Calibers(calibres);
    return b.Build();
  }
};

TEST_P(Shotguns, AShotPlaysOneEventSetsTheTimersAndKicksByAWholeDegreeInItsRange) {
  const Shotgun& s = GetParam();
  // With a clip of 1 the shot empties the gun, which selects idleEmpty and, for the XM1014, the
  // empty flag in the event. A clip of 5 covers the ordinary case.
  for (int clip : {1, 5}) {
    for (int flags : {512, 0}) {
      std::set<int> kicks;
      for (uint32_t seed = 0; seed < 60; ++seed) {
        PredictedState before = Armed(s, clip);
        before.client.flags = flags;
        // Starts in the middle of a reload, so that the zero stage expected below can only come
        // from the shot.
        before.weapons[s.id].reloadStage = 2;
        const size_t mark = engine.log.Mark();
        const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), seed);
        const WeaponPredictionRecord& r = after.weapons[s.id];
        const int empty = clip == 1 ? 1 : 0;
        ASSERT_EQ(engine.log.Args("playbackEvent", mark),
                  std::vector<std::string>{EventLine(s.id, 0, 0, s.id == 5 ? 7 : 0, 0, s.id == 5 ? empty : 0, 0)});
        EXPECT_EQ(r.clip, clip - 1);
        EXPECT_EQ(r.primaryReady, Counted(s.cycle, -1.0f));
        EXPECT_EQ(r.secondaryReady, Counted(s.cycle, -0.001f));
        EXPECT_EQ(r.idleDue, Counted(empty ? s.idleEmpty : s.idleLeft, -0.001f));
        EXPECT_EQ(r.reloadStage, 0) << "a shot interrupts the reload";
        // Recoil lowers the pitch, so the sign is turned to get a positive kick. The cast to int
        // and back changes any fraction and so exposes it.
        const float kick = -after.client.punchAngles[0];
        EXPECT_EQ(kick, static_cast<float>(static_cast<int>(kick)));
        kicks.insert(static_cast<int>(kick));
        if (seed == 0) {
          const PredictedState again = Run(before, MakeMoveCommand(100, kButtonAttack), seed);
          EXPECT_EQ(again.client.punchAngles[0], after.client.punchAngles[0]) << "the same seed, the same kick";
        }
      }
      // The set is sorted: its first and last members are the smallest and largest kick over 60
      // seeds.
      const int* range = flags ? s.ground : s.air;
      EXPECT_EQ(*kicks.begin(), range[0]) << s.name << " flags " << flags;
      EXPECT_EQ(*kicks.rbegin(), range[1]);
    }
  }
  W(s.id).owner->zoomFov = 90;
  EXPECT_EQ(W(s.id).MoveSpeedLimit(), s.speed);
}

TEST_P(Shotguns, AnEmptyTriggerStartsTheReloadThenWaitsOneSecond) {
  const Shotgun& s = GetParam();
  PredictedState before = Armed(s, 0);
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[s.id].reloadStage, 1);
  EXPECT_EQ(after.client.weaponAnim, 5);
  EXPECT_EQ(after.client.nextAttack, Counted(0.55f, -0.001f));
  EXPECT_EQ(after.weapons[s.id].primaryReady, Counted(1.0f, -1.0f));
}

TEST_P(Shotguns, AFullStagedReloadFromAnEmptyClip) {
  const Shotgun& s = GetParam();
  PredictedState state = Armed(s, 0);
  // The attack is already ready and no button is pressed in the loop, so the reload starts from
  // idling with an empty clip.
  state.weapons[s.id].primaryReady = -0.5f;
  std::vector<int> animations;
  std::vector<double> insertedAt;
  double time = kTime;
  // Animation 4 ends the reload. The bound of 1000 commands of 10 ms gives 10 s, while the M3
  // needs roughly 5 s for its eight shells.
  for (int i = 0; i < 1000 && (animations.empty() || animations.back() != 4); ++i) {
    PredictedState after = Run(state, MakeMoveCommand(10, 0), 0, time);
    // Only changes are recorded, so the insertion animation repeated for successive shells takes
    // one entry.
    if (animations.empty() || after.client.weaponAnim != animations.back())
      animations.push_back(after.client.weaponAnim);
    if (after.weapons[s.id].clip != state.weapons[s.id].clip) insertedAt.push_back(time);
    state = after;
    time += 0.01;
  }
  EXPECT_EQ(state.weapons[s.id].clip, s.clip) << s.name;
  // The M3 moves 8 shells and leaves 24; the XM1014 moves 7 and leaves 25.
  EXPECT_EQ(state.client.vuser[3][1], 32.0f - s.clip);
  EXPECT_EQ(state.client.ammo[0], 32 - s.clip) << "calibre counter 1";
  ASSERT_FALSE(animations.empty());
  EXPECT_EQ(animations.front(), 5);
  EXPECT_EQ(animations.back(), 4);
  EXPECT_EQ(state.weapons[s.id].reloadStage, 0);
  // The closing step sets 1.5 s, and the same 10 ms command already counts it down once.
  EXPECT_NEAR(state.weapons[s.id].idleDue, 1.5f - 0.01f, 1e-6);
  ASSERT_FALSE(insertedAt.empty());
  // Stage 0 lasts 0.55 s and the first shell goes in at once (the empty clip calls the reload directly); each
  // later shell waits for its insertion time, the second twice (stage 1 and then the idle's strict test).
  EXPECT_GE(insertedAt.front() - kTime, 0.55 - 1e-3);
  EXPECT_LE(insertedAt.front() - kTime, 0.55 + 0.03);
  // For the M3 the second shell may come 0.45 to 0.93 s after the first, and each later one 0.45
  // to 0.48 s after its predecessor. The 0.03 s allows for three commands of rounding.
  for (size_t i = 1; i < insertedAt.size(); ++i) {
    const double gap = insertedAt[i] - insertedAt[i - 1];
    EXPECT_GE(gap, s.insertion - 1e-3) << i;
    EXPECT_LE(gap, (i == 1 ? 2 : 1) * s.insertion + 0.03) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Family, Shotguns, testing::ValuesIn(kShotguns),
                         [](const testing::TestParamInfo<Shotgun>& info) { return std::string(info.param.name); });

}  // namespace
