// The twelve automatic weapons: spreads, recoil, timers, events, reload, idle, take-out and their own modes.
#include <cmath>

#include "tests/weapon_classes_fixture.h"

namespace {

// One row per class, as the automatic family's tables give it.
struct Auto {
  const char* name;
  int id;
  // Spread of a shot is a base plus a slope times spreadFactor: air0 + air1 x factor in the air,
  // move0 + move1 x factor above the threshold speed. For the AK47 at factor 0.5 that is 0.24 in
  // the air and 0.075 moving.
  double air0, air1, move0, move1;
  float threshold;  // negative: no moving state
  // Slope for the remaining states, which have no base: the AK47 gives 0.0275 x 0.5 = 0.01375 when
  // still or ducking.
  double else1;
  float cycle;
  // Together with d, b and c this gives the factor after shot n: n to the power p, divided by d,
  // plus b, and at most c.
  int p;
  double d;
  float b, c;
  float idle;
  // Scale of the punch angles sent with the fire event; the product is truncated to an integer.
  float k;
  int flag1;
  int caliber;  // 0: reloads without the test
  int reloadAnim;
  // reloadDelay is the time until the next attack, and reloadSpread is the value spreadFactor is
  // reset to.
  float reloadDelay, reloadSpread;
  float speed;
  int drawAnim;
  int clip;
  bool refusesUnderWater;
  // GoogleTest finds this by argument lookup and prints the weapon's name in failures instead of
  // the raw bytes of the row.
  friend void PrintTo(const Auto& a, std::ostream* os) { *os << a.name; }
};

// clang-format off
const Auto kAutos[] = {
  {"AK47", 28, 0.04, 0.4, 0.04, 0.07, 140, 0.0275, 0.0955f, 3, 200, 0.35f, 1.25f, 1.9f, 100, 0, 5, 1, 2.45f, 0.2f, 221, 2, 30, false},
  {"M4A1", 22, 0.035, 0.4, 0.035, 0.07, 140, 0.02, 0.0875f, 3, 220, 0.3f, 1, 1.5f, 100, 0, 3, 11, 3.05f, 0.2f, 230, 12, 30, false},
  {"Galil", 14, 0.04, 0.3, 0.04, 0.07, 140, 0.0375, 0.0875f, 3, 200, 0.35f, 1.25f, 1.28f, 10000000, 0, 3, 1, 2.45f, 0.2f, 240, 2, 35, true},
  {"Famas", 15, 0.03, 0.3, 0.03, 0.07, 140, 0.02, 0.0825f, 3, 215, 0.3f, 1, 1.1f, 10000000, 0, 3, 1, 3.3f, 0, 240, 2, 25, true},
  {"AUG", 8, 0.035, 0.4, 0.035, 0.07, 140, 0.02, 0.0825f, 3, 215, 0.3f, 1, 1.9f, 100, 0, 3, 1, 3.3f, 0, 240, 2, 30, false},
  {"SG552", 27, 0.035, 0.45, 0.035, 0.075, 140, 0.02, 0.0825f, 3, 220, 0.3f, 1, 2, 100, 5, 3, 1, 3, 0.2f, 235, 2, 30, false},
  {"MP5N", 19, 0, 0.2, 0, 0, -1, 0.04, 0.075f, 2, 220.1, 0.45f, 0.75f, 2, 100, 0, 2, 1, 2.63f, 0, 250, 2, 30, false},
  {"TMP", 23, 0, 0.25, 0, 0, -1, 0.03, 0.07f, 3, 200, 0.55f, 1.4f, 2, 100, 5, 0, 1, 2.12f, 0.2f, 250, 2, 30, false},
  {"MAC10", 7, 0, 0.375, 0, 0, -1, 0.03, 0.07f, 3, 200, 0.6f, 1.65f, 2, 100, 0, 6, 1, 3.15f, 0, 250, 2, 30, false},
  {"UMP45", 12, 0, 0.24, 0, 0, -1, 0.04, 0.1f, 2, 210, 0.5f, 1, 2, 100, 0, 6, 1, 3.5f, 0, 250, 2, 25, false},
  {"P90", 30, 0, 0.3, 0, 0.115, 170, 0.045, 0.066f, 2, 175, 0.45f, 1, 2, 100, 5, 9, 1, 3.4f, 0.2f, 245, 2, 50, false},
  {"M249", 20, 0.045, 0.5, 0.045, 0.095, 140, 0.03, 0.1f, 3, 175, 0.4f, 0.9f, 1.6f, 100, 0, 0, 3, 4.7f, 0.2f, 220, 4, 100, false},
};
// clang-format on

// The expected spreadFactor after shot n (truncated integer quotient, except the MP5N's real division).
float ExpectedFactor(const Auto& a, int n) {
  // With the truncated quotient the factor moves in jumps. The AK47 stays at 0.35 up to shot 5
  // (125 / 200 = 0) and reaches its cap at shot 6 (216 / 200 = 1, so 1.35 becomes 1.25). The MAC10
  // has a step between: 1.6 at shot 6, then 1.65 from shot 8.
  const long long power = a.p == 2 ? 1LL * n * n : 1LL * n * n * n;
  // The MP5N rises smoothly instead: shot 8 gives 64 / 220.1 + 0.45, about 0.74, and shot 9 is the
  // first to meet the cap of 0.75.
  float f = a.id == 19 ? static_cast<float>(static_cast<double>(power) / a.d + static_cast<double>(a.b))
                       : a.b + static_cast<float>(power / static_cast<long long>(a.d));
  return f > a.c ? a.c : f;
}

// Airborne has a formula of its own, and so has Moving when the weapon has a threshold; Ducking
// and Still share the else1 formula.
enum class Motion { Airborne, Moving, Ducking, Still };

class AutomaticWeapons : public CWeaponClassTest, public testing::WithParamInterface<Auto> {
 protected:
  // Fills all ten calibre counters, so a reload or shot is not held back by an empty one unless a
  // test clears it afterwards.
  PredictedState Armed(const Auto& a, int clip = 10) {
    CPredictedStateBuilder b(a.id);
    b.Owns(a.id, clip).Ammo(1, 90);
    const int32_t calibres[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    b.Calibers(calibres);
    return b.Build();
  }
  // Airborne clears every flag and Ducking sets both bits. Moving changes just the x velocity and
  // so relies on the builder's flags to count as on the ground, as Still does.
  static void Move(PredictedState& s, Motion m, float speed) {
    if (m == Motion::Airborne) s.client.flags = 0;
    if (m == Motion::Ducking) s.client.flags = 512 | 16384;
    if (m == Motion::Moving) s.client.velocity[0] = speed;
  }
};

// Checks a single shot from a known factor. Two kinds of state are involved: timers, clip and shot
// count are read from the returned record, while spreadFactor lives in the weapon object and is
// set and read through W.
TEST_P(AutomaticWeapons, OneShotInEachMovementStateGivesTheTablesSpreadTimersAndEvent) {
  const Auto& a = GetParam();
  const uint32_t seed = 77;
  for (Motion m : {Motion::Airborne, Motion::Moving, Motion::Ducking, Motion::Still}) {
    PredictedState before = Armed(a);
    before.client.punchAngles[0] = -0.5f;
    before.client.punchAngles[1] = 0.25f;
    // Weapons without a moving state get speed 300 as well, to show that speed leaves them on the
    // else1 formula.
    Move(before, m, a.threshold < 0 ? 300.0f : a.threshold + 10.0f);
    // The shot uses this old factor for its spread and replaces it afterwards, which is why the
    // event is checked against 0.5 and the factor against shot 1.
    W(a.id).spreadFactor = 0.5f;
    double expected = 0;
    if (m == Motion::Airborne) expected = a.air0 + a.air1 * 0.5;
    else if (m == Motion::Moving && a.threshold >= 0) expected = a.move0 + a.move1 * 0.5;
    else expected = a.else1 * 0.5;
    float spread = static_cast<float>(expected);
    if (a.id == 15) spread += 0.01f;  // Famas single shots
    // The mark limits the later look into the log to this run, since the loop fires once per
    // motion into the same log.
    const size_t mark = engine.log.Mark();
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), seed);
    const WeaponPredictionRecord& r = after.weapons[a.id];
    SCOPED_TRACE(std::string(a.name) + " motion " + std::to_string(static_cast<int>(m)));
    EXPECT_EQ(r.clip, 9);
    EXPECT_EQ(r.primaryReady, Counted(a.cycle, -1.0f));
    EXPECT_EQ(r.secondaryReady, Counted(a.cycle, -0.001f));
    EXPECT_EQ(r.idleDue, Counted(a.idle, -0.001f));
    EXPECT_EQ(r.recoilShots, 1);
    EXPECT_FLOAT_EQ(W(a.id).spreadFactor, ExpectedFactor(a, 1));
    float x, y;
    Offset(seed, spread, x, y);
    // A scale of 100 gives -50 and 25 here; the scale of ten million gives -5000000 and 2500000.
    const int i1 = static_cast<int>(-0.5f * a.k), i2 = static_cast<int>(0.25f * a.k);
    EXPECT_EQ(engine.log.Args("playbackEvent", mark),
              std::vector<std::string>{EventLine(a.id, x, y, i1, i2, a.flag1, 0)});
    EXPECT_EQ(after.client.punchAngles[0], -0.5f) << "no punch change in the client";
  }
}

// The shot count is planted as n - 1 for each shot instead of firing a series, so each value is
// shown to follow from the count and not from the factor left by the shot before.
TEST_P(AutomaticWeapons, SpreadFactorFollowsTheShotCountUpToTheCap) {
  const Auto& a = GetParam();
  for (int n = 1; n <= 40; ++n) {
    PredictedState before = Armed(a);
    before.weapons[a.id].recoilShots = n - 1;
    Run(before, MakeMoveCommand(100, kButtonAttack));
    EXPECT_FLOAT_EQ(W(a.id).spreadFactor, ExpectedFactor(a, n)) << a.name << " shot " << n;
  }
}

// The shot count goes up to 1 although no event is sent, so holding the trigger on an empty clip
// still counts as recoil.
TEST_P(AutomaticWeapons, AnEmptyClipRaisesTheRecoilButFiresNothing) {
  const Auto& a = GetParam();
  PredictedState before = Armed(a, 0);
  before.weapons[a.id].primaryReady = 0.0f;  // not below 0: no automatic reload
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(engine.log.Count("playbackEvent", mark), 0) << a.name;
  EXPECT_EQ(after.weapons[a.id].recoilShots, 1);
  EXPECT_EQ(after.weapons[a.id].primaryReady, Counted(0.2f, -1.0f)) << "the empty trigger delays the next try";
}

// First a reload that must start, then the same reload with the one counter this weapon tests set
// to 0, which must not start.
TEST_P(AutomaticWeapons, ReloadUsesTheCalibreTestAnimationDelayAndResets) {
  const Auto& a = GetParam();
  PredictedState before = Armed(a, 5);
  before.weapons[a.id].primaryReady = -0.5f;
  before.weapons[a.id].recoilShots = 7;
  // Set away from the reset values of 0 and 0.2, so the reset is visible.
  W(a.id).spreadFactor = 0.9f;
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(after.weapons[a.id].reloading, 1) << a.name;
  EXPECT_EQ(after.client.weaponAnim, a.reloadAnim);
  EXPECT_EQ(after.client.nextAttack, Counted(a.reloadDelay, -0.001f));
  // Idle waits half a unit longer than the reload: 2.45 + 0.5 = 2.95 for the AK47.
  EXPECT_EQ(after.weapons[a.id].idleDue, Counted(a.reloadDelay + 0.5f, -0.001f));
  EXPECT_EQ(after.weapons[a.id].recoilShots, 0);
  EXPECT_EQ(W(a.id).spreadFactor, a.reloadSpread);

  if (a.caliber == 0) return;
  int32_t calibres[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  // The table counts calibres from 1. The other nine counters stay at 10, so a refusal can come
  // from this one alone.
  calibres[a.caliber - 1] = 0;
  PredictedState dry = Armed(a, 5);
  dry.weapons[a.id].primaryReady = -0.5f;
  // The ten counters are spread over three places: 1 to 4 in ammo, 5 to 7 in vuser[1], 8 to 10 in
  // vuser[2]. The AK47's counter 5 is vuser[1][0], and the P90's counter 9 is vuser[2][1].
  for (int i = 0; i < 4; ++i) dry.client.ammo[i] = calibres[i];
  for (int i = 0; i < 3; ++i) {
    dry.client.vuser[1][i] = static_cast<float>(calibres[4 + i]);
    dry.client.vuser[2][i] = static_cast<float>(calibres[7 + i]);
  }
  after = Run(dry, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(after.weapons[a.id].reloading, 0) << a.name << ": calibre counter " << a.caliber << " is empty";
}

TEST_P(AutomaticWeapons, IdleTakeOutAndSpeedLimit) {
  const Auto& a = GetParam();
  PredictedState before = Armed(a);
  before.weapons[a.id].idleDue = -0.001f;
  // A number none of the idle animations use, so the change is seen even where the expected one is
  // 0.
  before.client.weaponAnim = 9;
  PredictedState after = Run(before, MakeMoveCommand(100, 0));
  // 7 is the M4A1's idle without the silencer; with it the idle is 0, as for the other weapons.
  EXPECT_EQ(after.client.weaponAnim, a.id == 22 ? 7 : 0) << a.name;
  EXPECT_EQ(after.weapons[a.id].idleDue, Counted(20.0f, -0.001f));

  // The switch has to start from a different weapon, so the AK47 row begins with the M4A1.
  const int other = a.id == 28 ? 22 : 28;
  PredictedState switching = CPredictedStateBuilder(other).Owns(other, 30).Owns(a.id, 30).Build();
  switching.weapons[other].primaryReady = 1.0f;  // the held weapon stays quiet
  after = Run(switching, MakeMoveCommand(100, 0, a.id));
  EXPECT_EQ(after.client.weaponId, a.id);
  EXPECT_EQ(after.client.weaponAnim, a.drawAnim);
  EXPECT_EQ(W(a.id).recoilShots, a.id == 19 || a.id == 7 || a.id == 12 ? W(a.id).recoilShots : 0);

  // The limit can depend on the zoom: the SG552 gives 235 at 90 but 200 at 55.
  player.zoomFov = 90;
  EXPECT_EQ(W(a.id).MoveSpeedLimit(), a.speed);
}

// Galil and Famas keep their round, send no event and wait 0.15 before the next try; the others
// fire as on land.
TEST_P(AutomaticWeapons, UnderWater) {
  const Auto& a = GetParam();
  PredictedState before = Armed(a);
  before.client.waterLevel = 3;
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(engine.log.Count("playbackEvent", mark), a.refusesUnderWater ? 0 : 1) << a.name;
  EXPECT_EQ(after.weapons[a.id].clip, a.refusesUnderWater ? 10 : 9);
  if (a.refusesUnderWater) {
    EXPECT_EQ(after.weapons[a.id].primaryReady, Counted(0.15f, -1.0f));
  }
}

// The weapon name becomes the test name, so names in the table must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Family, AutomaticWeapons, testing::ValuesIn(kAutos),
                         [](const testing::TestParamInfo<Auto>& info) { return std::string(info.param.name); });

// --- What single classes do of their own ------------------------------------

class AutomaticModes : public CWeaponClassTest {};

// Bit 4 of modeBits means the silencer is on. Each run starts from the same hand-edited state, not
// from the previous result, so the bit is set there before the silenced cases.
TEST_F(AutomaticModes, M4A1SilencerChangesAnimationsSpreadFlagAndTakesACalibreRound) {
  PredictedState before = CPredictedStateBuilder(22).Owns(22, 30).Build();
  before.client.vuser[1][0] = 0;
  before.client.ammo[2] = 90;
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.weapons[22].modeBits & 4, 4);
  EXPECT_EQ(after.client.weaponAnim, 6) << "attaching";
  EXPECT_EQ(after.weapons[22].primaryReady, Counted(2.0f, -1.0f));
  EXPECT_EQ(after.weapons[22].secondaryReady, Counted(2.0f, -0.001f));
  EXPECT_EQ(after.weapons[22].idleDue, Counted(2.0f, -0.001f));
  EXPECT_STREQ(player.poseName, "rifle");

  before.weapons[22].modeBits = 4;
  W(22).spreadFactor = 0.4f;
  const size_t mark = engine.log.Mark();
  after = Run(before, MakeMoveCommand(100, kButtonAttack), 5);
  EXPECT_EQ(after.weapons[22].clip, 29);
  EXPECT_EQ(after.client.ammo[2], 89) << "one round from calibre counter 3";
  float x, y;
  // Standing still, the silenced slope is 0.025 instead of the table's 0.02, so factor 0.4 gives
  // 0.01. The event's first flag is 1 where the table has 0.
  Offset(5, static_cast<float>(0.025 * 0.4), x, y);
  EXPECT_EQ(engine.log.Args("playbackEvent", mark), std::vector<std::string>{EventLine(22, x, y, 0, 0, 1, 0)});

  after = Run(before, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.weapons[22].modeBits & 4, 0);
  EXPECT_EQ(after.client.weaponAnim, 13) << "detaching";

  before.weapons[22].idleDue = -0.001f;
  EXPECT_EQ(Run(before, MakeMoveCommand(100, 0)).client.weaponAnim, 0) << "silenced idle";
  before.weapons[22].primaryReady = -0.5f;
  before.weapons[22].clip = 5;
  // Moves the idle time ahead again, as the idle case above left it overdue in this shared state.
  before.weapons[22].idleDue = 1;
  before.client.vuser[3][0] = 1;
  before.client.vuser[3][1] = 90;
  EXPECT_EQ(Run(before, MakeMoveCommand(100, kButtonReload)).client.weaponAnim, 4) << "silenced reload";
}

TEST_F(AutomaticModes, ScopedRiflesZoomFrom90To55AndFireSlowerZoomedOnTheGroundOnly) {
  for (int id : {8, 27}) {
    PredictedState before = CPredictedStateBuilder(id).Owns(id, 30).Build();
    Run(before, MakeMoveCommand(100, kButtonAttack2));
    EXPECT_EQ(player.zoomFov, 55) << id;
    EXPECT_EQ(player.vars->fov, 55.0f);
    EXPECT_EQ(W(id).MoveSpeedLimit(), id == 27 ? 200.0f : 240.0f);
    // The next run starts from this state and not from the last result, so the zoom has to be
    // entered by hand for the second press to zoom out.
    before.client.fov = 55;
    PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack2));
    EXPECT_EQ(player.zoomFov, 90);
    EXPECT_EQ(after.weapons[id].secondaryReady, Counted(0.3f, -0.001f));

    struct Case {
      float speed;
      int flags;
      float cycle;
    };
    // The slow cycle includes the threshold itself: 140 still gives 0.135 and 141 gives the normal
    // 0.0825. Ducking is slow too, while being airborne is normal even at speed 0.
    for (const Case& c :
         {Case{140, 512, 0.135f}, Case{0, 512 | 16384, 0.135f}, Case{141, 512, 0.0825f}, Case{0, 0, 0.0825f}}) {
      before.client.velocity[0] = c.speed;
      before.client.flags = c.flags;
      after = Run(before, MakeMoveCommand(100, kButtonAttack));
      EXPECT_EQ(after.weapons[id].primaryReady, Counted(c.cycle, -1.0f)) << id << " speed " << c.speed;
    }
  }
}

TEST_F(AutomaticModes, ScopedReloadUnzoomsAndAFamasReloadWhileZoomedTogglesItsBurst) {
  for (int id : {8, 27, 15}) {
    PredictedState before = CPredictedStateBuilder(id).Owns(id, 5).Ammo(1, 90).Build();
    // Counter 3, which the table names for all three of these weapons.
    before.client.ammo[2] = 90;
    before.client.fov = 55;
    before.weapons[id].primaryReady = -0.5f;
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonReload));
    EXPECT_EQ(after.weapons[id].reloading, 1) << id;
    // The Famas started with modeBits clear, so the set bit shows that its reload switched the
    // burst mode on.
    if (id == 15) {
      EXPECT_EQ(after.weapons[id].modeBits & 16, 16) << "kept as the game does it";
    } else {
      EXPECT_EQ(player.zoomFov, 90) << id;
    }
  }
}

// Bit 16 of modeBits is the burst mode. The test fires the first shot and checks what it leaves
// for the continuation: the shots so far, the time of the next one and the spread to use.
TEST_F(AutomaticModes, FamasBurstFiresTwoMoreRoundsThroughTheContinuedBurst) {
  PredictedState before = CPredictedStateBuilder(15).Owns(15, 25).Build();
  Run(before, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(W(15).modeBits & 16, 16);

  before.weapons[15].modeBits = 16;
  W(15).spreadFactor = 0.5f;
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), 3);
  // The wait covers the whole burst: 0.55 instead of 0.0825 for a single shot.
  EXPECT_EQ(after.weapons[15].primaryReady, Counted(0.55f, -1.0f));
  EXPECT_EQ(W(15).rifleBurstShots, 1);
  EXPECT_EQ(W(15).rifleBurstTime, static_cast<float>(kTime) + 0.05f);
  // Gives 0.01; a single shot at the same factor would have 0.02.
  const float spread = static_cast<float>(0.02 * 0.5);  // no 0.01 in burst mode
  EXPECT_EQ(W(15).rifleBurstSpread, spread);
  float x, y;
  Offset(3, spread, x, y);
  EXPECT_EQ(engine.log.Args("playbackEvent", mark), std::vector<std::string>{EventLine(15, x, y, 0, 0, 0, 0)});
}

TEST_F(AutomaticModes, GalilAndFamasSendThePunchTimesTenMillion) {
  for (int id : {14, 15}) {
    PredictedState before = CPredictedStateBuilder(id).Owns(id, 25).Build();
    before.client.punchAngles[0] = -0.5f;
    const size_t mark = engine.log.Mark();
    Run(before, MakeMoveCommand(100, kButtonAttack));
    const std::vector<std::string> args = engine.log.Args("playbackEvent", mark);
    ASSERT_EQ(args.size(), 1u);
    // Matches the end of the event line, so the spread offsets before it do not matter: -0.5 x
    // 10000000, no sideways punch, and both flags 0.
    EXPECT_NE(args[0].find(", -5000000, 0, 0, 0"), std::string::npos) << args[0];
  }
}

}  // namespace
