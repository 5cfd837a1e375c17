// The per-command step of the weapon prediction on the engine's records, and the shared random numbers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "fresh_process.h"
#include "tests/shared_random_reference.h"
#include "tests/weapon_fixture.h"

namespace {

constexpr float kDt = 0.1f;  // every command here lasts 100 ms
// NaN compares false with everything, so a floor written as a plain "less than" test would let it
// through; the cases below expect a defined value instead.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// --- Shared random numbers --------------------------------------------------

TEST(SharedRandom, WorkedValues) {
  struct Case {
    uint32_t seed;
    float low, high;
    float expected;
  };
  // The results are low plus a multiple of 1/65536 of the range: for seed 0, 0.5 -
  // 0.060577392578125 is 28798/65536. These fractions are exact in a float, so the comparison can
  // be exact too.
  const Case floats[] = {
      {0, -0.5f, 0.5f, -0.060577392578125f},
      {1, -0.5f, 0.5f, -0.4209442138671875f},
      {100, -0.5f, 0.5f, 0.3516693115234375f},
      {7, 2.0f, 5.0f, 4.9214935302734375f},
      {5, 0.1f, 0.3f, 0.1f},  // narrower than 1: always low
  };
  for (const Case& c : floats) {
    EXPECT_EQ(SharedRandomFloat(c.seed, c.low, c.high), c.expected) << c.seed;
    EXPECT_EQ(reference::Float(c.seed, c.low, c.high), c.expected) << "the reference agrees, seed " << c.seed;
  }
  struct LongCase {
    uint32_t seed;
    int32_t low, high, expected;
  };
  // The last row has a single possible value, which must come back whatever the seed is.
  const LongCase longs[] = {{0, 0, 10, 9}, {1, 4, 6, 5}, {101, 4, 6, 4}, {3, 5, 5, 5}};
  for (const LongCase& c : longs) EXPECT_EQ(SharedRandomLong(c.seed, c.low, c.high), c.expected) << c.seed;
}

TEST(SharedRandom, SameSeedAndRangeGiveTheSameResultWhateverWasDrawnBefore) {
  const float first = SharedRandomFloat(42, -0.5f, 0.5f);
  const int32_t firstLong = SharedRandomLong(42, 0, 1000);
  // Client and server must draw equal numbers from equal seeds, so no state may survive a call.
  // The loop draws from other seeds and ranges between the first and the last look at seed 42.
  for (uint32_t s = 0; s < 500; ++s) {
    SharedRandomFloat(s, -3.0f, 9.0f);
    SharedRandomLong(s, -7, 70);
    EXPECT_EQ(SharedRandomFloat(s, -0.5f, 0.5f), reference::Float(s, -0.5f, 0.5f)) << s;
  }
  EXPECT_EQ(SharedRandomFloat(42, -0.5f, 0.5f), first);
  EXPECT_EQ(SharedRandomLong(42, 0, 1000), firstLong);
}

TEST(SharedRandom, TheFullRangeReturnsLowInsteadOfDividingByZero) {
  // The range holds 2^32 values, a width that wraps to 0 in 32 bits and would be a division by
  // zero. The second range has an ordinary width of 2000001 and is checked by its bounds.
  EXPECT_EQ(SharedRandomLong(9, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
            std::numeric_limits<int32_t>::min());
  const int32_t wide = SharedRandomLong(9, -1000000, 1000000);
  EXPECT_GE(wide, -1000000);
  EXPECT_LE(wide, 1000000);
}

// --- Event playback and view-model animation -----------------------------

class WeaponCalls : public CWeaponTest {};

TEST_F(WeaponCalls, EventsPlayOnlyWhilePredictingInsideTheStepAtThePredictedOriginAndViewAngles) {
  PredictedState final = CPredictedStateBuilder(28).Origin(10, 20, 30).Build();
  LastView.angles[0] = 1;
  LastView.angles[1] = 2;
  LastView.angles[2] = 3;
  // Passed as both origin and angles to show that they are not used: the event carries the final
  // state's origin and the angles of LastView.
  const float elsewhere[3] = {7, 7, 7};
  const size_t mark = engine.log.Mark();
  SetPredicting(1);
  // The first call has no final state and the second is not predicting; either one alone is enough
  // to keep the event from playing.
  SetFinalState(nullptr);
  PlaybackWeaponEvent(1, nullptr, 4, 0, elsewhere, elsewhere, 0.5f, 0.25f, 3, 4, 1, 0);
  SetPredicting(0);
  SetFinalState(&final);
  PlaybackWeaponEvent(1, nullptr, 4, 0, elsewhere, elsewhere, 0.5f, 0.25f, 3, 4, 1, 0);
  EXPECT_EQ(engine.log.Count("playbackEvent", mark), 0);
  SetPredicting(1);
  PlaybackWeaponEvent(1, nullptr, 4, 0, elsewhere, elsewhere, 0.5f, 0.25f, 3, 4, 1, 0);
  // The state is a local of this test, so the pointer is cleared before it goes out of scope.
  SetFinalState(nullptr);
  EXPECT_EQ(engine.log.Args("playbackEvent", mark),
            std::vector<std::string>{"1, 4, 0, (10 20 30), (1 2 3), 0.5, 0.25, 3, 4, 1, 0"});
}

TEST_F(WeaponCalls, AnimationsAreSentWhilePredictingOrWhenForced) {
  const size_t mark = engine.log.Mark();
  SetPredicting(0);
  SendWeaponAnimation(3, 28, 0, 0);
  EXPECT_EQ(engine.log.Count("weaponAnim", mark), 0);
  EXPECT_EQ(GetViewModelAnim(), 0) << "the memory keeps its values";
  // The last argument forces the send although prediction is off, and a sent animation also
  // updates the remembered animation and weapon id. The unforced call above left both alone.
  SendWeaponAnimation(4, 26, 2, 1);
  EXPECT_EQ(GetViewModelAnim(), 4);
  EXPECT_EQ(GetViewModelWeaponId(), 26);
  SetPredicting(1);
  SendWeaponAnimation(5, 28, 0, 0);
  EXPECT_EQ(engine.log.Args("weaponAnim", mark), (std::vector<std::string>{"4, 2", "5, 0"}));
}

TEST_F(WeaponCalls, ThePredictedAnimationIsForcedOnlyWhilePredictingAndWhenItDiffers) {
  PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
  // The first two runs bring the remembered animation to 0 and the player to a living state, so
  // that what follows the mark depends on the re-send alone.
  before.client.weaponAnim = 4;
  before.client.viewModel = 0;  // no command think: only the re-send
  Run(before, MakeMoveCommand(100, 0), 0);
  before.client.weaponAnim = 0;
  Run(before, MakeMoveCommand(100, 0), 1);  // alive from here on: no take-out below
  before.client.weaponAnim = 4;
  const size_t mark = engine.log.Mark();
  Run(before, MakeMoveCommand(100, 0), 0);
  EXPECT_EQ(engine.log.Count("weaponAnim", mark), 0);
  // The remembered animation is 0 and the record says 4, so this run sends it with body 2; the
  // next run finds 4 remembered and sends nothing.
  Run(before, MakeMoveCommand(100, 0), 1);
  Run(before, MakeMoveCommand(100, 0), 1);
  EXPECT_EQ(engine.log.Args("weaponAnim", mark), std::vector<std::string>{"4, 2"});
  EXPECT_EQ(GetViewModelWeaponId(), 28);
}

// --- The step on the records ------------------------------------------------

class PostRunCmd : public CWeaponTest {};

TEST_F(PostRunCmd, NoWeaponLeavesTheAfterRecordAsHandedIn) {
  // Ids 0, 2 and 31 are inside the table but have no weapon; the others lie outside it and would
  // read past the array if they were used as an index before the check.
  for (int id : {0, 2, 31, 32, 255, -1, -100000, std::numeric_limits<int32_t>::min()}) {
    PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
    before.client.weaponId = id;
    PredictedState after{};
    // Fills the record with a byte pattern that is not zero throughout, so that a clearing or a
    // stray write into any field shows in the memcmp.
    for (size_t i = 0; i < sizeof after; ++i) reinterpret_cast<uint8_t*>(&after)[i] = static_cast<uint8_t>(i * 7);
    after.client.fov = 90.0f;  // the one value the export always writes
    after.client.health = 100.0f;
    const PredictedState handedIn = after;
    MoveCommand command = MakeMoveCommand(100, kButtonAttack, 16);
    HUD_PostRunCmd(&before, &after, &command, 1, 10.0, 1);
    EXPECT_EQ(std::memcmp(&after, &handedIn, sizeof after), 0) << "id " << id;
  }
}

TEST_F(PostRunCmd, StateIsCopiedInAndOutForAll32Ids) {
  PredictedState before = CPredictedStateBuilder(28).Build();
  before.client.viewModel = 0;  // keeps the held weapon's own logic out
  for (int i = 0; i < 32; ++i) {
    WeaponPredictionRecord& r = before.weapons[i];
    // Each field gets a base of its own, plus the id, so that swapped fields or a neighbour's
    // record would show up.
    const float f = static_cast<float>(i);
    r = WeaponPredictionRecord{i,     100 + i, 1 + f,   2 + f, 3 + f,
                               i & 1, i,       4 + f,   5 + f, 6 + f,
                               7 + f, 8 + f,   200 + i, i,     {300 + i, 400 + i, 500 + i, 600 + i},
                               9 + f, 10 + f,  11 + f,  12 + f};
  }
  const PredictedState after = Run(before, MakeMoveCommand(100, 0));
  for (int i = 0; i < 32; ++i) {
    const WeaponPredictionRecord& r = after.weapons[i];
    const float f = static_cast<float>(i);
    // These ids have no object to copy from, so their records come out zeroed rather than carried
    // over.
    if (i == 0 || i == 2 || i == 31) {
      const WeaponPredictionRecord zero{};
      EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0) << i;
      continue;
    }
    EXPECT_EQ(r.id, i);
    EXPECT_EQ(r.clip, 100 + i);
    // Fields compared with kDt are countdowns that lose the command's 0.1 s; reloadTime,
    // lastShotTime and the plain counters come back as they went in.
    EXPECT_EQ(r.primaryReady, 1 + f - kDt) << i;
    EXPECT_EQ(r.secondaryReady, 2 + f - kDt);
    EXPECT_EQ(r.idleDue, 3 + f - kDt);
    EXPECT_EQ(r.reloading, i & 1);
    EXPECT_EQ(r.reloadStage, i);
    EXPECT_EQ(r.nextReloadStep, -0.001f) << "taken from the object (0), not from the record";
    EXPECT_EQ(r.pumpTimer, 5 + f - kDt);
    EXPECT_EQ(r.reloadTime, 6 + f);
    EXPECT_EQ(r.lastShotTime, 7 + f);
    EXPECT_EQ(r.aimBonusTimer, 8 + f - kDt);
    EXPECT_EQ(r.recoilShots, 200 + i);
    EXPECT_EQ(r.modeBits, i);
    EXPECT_EQ(r.iuser[0], 300 + i);
    EXPECT_EQ(r.iuser[1], 400 + i);
    EXPECT_EQ(r.iuser[3], 600 + i);
    EXPECT_EQ(r.fuser1, 9 + f);
    EXPECT_EQ(r.throwStart, 10 + f);
    EXPECT_EQ(r.throwRelease, 11 + f);
    EXPECT_EQ(r.fuser4, 12 + f);
  }
}

TEST_F(PostRunCmd, TimersCountDownAndStayWithinTheirFloors) {
  struct Case {
    const char* what;
    float WeaponPredictionRecord::*field;
    float in, expected;
  };
  // Each timer has its own floor: -1 for primary and aim bonus, -0.001 for secondary and idle. The
  // pump timer is the odd one: -0.95 - 0.1 passes -1 and becomes +1, while -9999 is not counted at
  // all. At 1e30 the 0.1 is lost in float rounding.
  const Case cases[] = {
      {"primary", &WeaponPredictionRecord::primaryReady, -0.5f, -0.5f - kDt},
      {"primary floor", &WeaponPredictionRecord::primaryReady, -0.95f, -1.0f},
      {"primary NaN", &WeaponPredictionRecord::primaryReady, kNaN, -1.0f},
      {"primary huge", &WeaponPredictionRecord::primaryReady, 1e30f, 1e30f},
      {"secondary floor", &WeaponPredictionRecord::secondaryReady, 0.05f, -0.001f},
      {"idle floor", &WeaponPredictionRecord::idleDue, 0.0f, -0.001f},
      {"idle NaN", &WeaponPredictionRecord::idleDue, kNaN, -0.001f},
      {"aim bonus", &WeaponPredictionRecord::aimBonusTimer, -0.5f, -0.5f - kDt},
      {"aim bonus floor", &WeaponPredictionRecord::aimBonusTimer, -0.95f, -1.0f},
      {"pump", &WeaponPredictionRecord::pumpTimer, 0.5f, 0.5f - kDt},
      {"pump wraps to one", &WeaponPredictionRecord::pumpTimer, -0.95f, 1.0f},
      {"pump -9999 untouched", &WeaponPredictionRecord::pumpTimer, -9999.0f, -9999.0f},
  };
  for (const Case& c : cases) {
    // Weapon 28 is held but the record under test belongs to 3, so this also shows that weapons
    // not in hand keep counting.
    PredictedState before = CPredictedStateBuilder(28).Owns(3, 10).Build();
    before.client.viewModel = 0;
    before.weapons[3].*c.field = c.in;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0));
    EXPECT_EQ(after.weapons[3].*c.field, c.expected) << c.what;
  }
  // The player's own attack delay has the floor -0.001 as well: a value already far below it, -7,
  // is raised to it.
  for (auto [in, expected] : {std::pair{0.05f, -0.001f}, {0.5f, 0.5f - kDt}, {-7.0f, -0.001f}, {kNaN, -0.001f}}) {
    PredictedState before = CPredictedStateBuilder(28).AttackDelay(in).Build();
    before.client.viewModel = 0;
    EXPECT_EQ(Run(before, MakeMoveCommand(100, 0)).client.nextAttack, expected) << in;
  }
}

TEST_F(PostRunCmd, AmmunitionReportGoesInAndOut) {
  struct Case {
    float kind, cartridges;
    int expectedKind;
    float expectedCartridges;
  };
  // Kinds outside 0 to 31, and NaN, become kind 0 with no cartridges, because the kind is used as
  // an index into the player's ammunition. Cartridges are cut to whole numbers, 60.7 to 60, and
  // saturate at the largest int32, which a float rounds to 2147483648.
  const Case cases[] = {
      {2.0f, 60.7f, 2, 60.0f}, {31.0f, 5.0f, 31, 5.0f}, {2.0f, 1e20f, 2, 2147483647.0f}, {2.0f, kNaN, 2, 0.0f},
      {32.0f, 5.0f, 0, 0.0f},  {-1.0f, 5.0f, 0, 0.0f},  {kNaN, 5.0f, 0, 0.0f},           {-1e30f, 5.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Ammo(c.kind, c.cartridges).Build();
    before.client.viewModel = 0;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0));
    EXPECT_EQ(rifle.ammoKind, c.expectedKind) << c.kind;
    EXPECT_EQ(after.client.vuser[3][0], static_cast<float>(c.expectedKind)) << c.kind;
    EXPECT_EQ(after.client.vuser[3][1], c.expectedCartridges) << c.kind << " " << c.cartridges;
  }
}

TEST_F(PostRunCmd, CalibreCountersAndHealthSaturateInsteadOfOverflowing) {
  PredictedState before = CPredictedStateBuilder(28).Build();
  before.client.viewModel = 0;
  // Converting a float beyond the int32 range, or NaN, to an integer is undefined in C++, so the
  // step has to clamp first. The counters at index 4 to 6 come from vuser[1] and index 7 from
  // vuser[2][0].
  before.client.vuser[1][0] = 1e20f;
  before.client.vuser[1][1] = -1e20f;
  before.client.vuser[1][2] = kNaN;
  before.client.vuser[2][0] = 7.9f;
  before.client.fov = kNaN;
  const PredictedState after = Run(before, MakeMoveCommand(100, 0));
  EXPECT_EQ(player.caliberCounters[4], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(player.caliberCounters[5], std::numeric_limits<int32_t>::min());
  EXPECT_EQ(player.caliberCounters[6], 0);
  EXPECT_EQ(player.caliberCounters[7], 7);
  EXPECT_EQ(after.client.vuser[2][0], 7.0f);
  EXPECT_EQ(player.zoomFov, 0);
}

TEST_F(PostRunCmd, ExtraStateBits) {
  struct Case {
    int held;
    int32_t bits;
    int mayFire, freeze, bombZone, shield, knife;
  };
  // Bit 1 allows firing, a clear bit 2 means frozen, 4 is the bomb zone and 8 the shield. The
  // shield also depends on the weapon in hand, and the knife flag on the held id alone.
  const Case cases[] = {
      {28, 0, 0, 1, 0, 0, 0},
      {28, 1 | 2 | 4 | 8, 1, 0, 1, 0, 0},  // the rifle cannot carry a shield
      {26, 8, 0, 1, 0, 1, 0},
      {29, 2, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    PredictedState before = CPredictedStateBuilder(c.held).ExtraBits(c.bits).Build();
    before.client.viewModel = 0;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0));
    EXPECT_EQ(player.mayFire, c.mayFire) << c.bits;
    EXPECT_EQ(PredictionOutputs.freezeFlag, c.freeze) << c.bits;
    EXPECT_EQ(PredictionOutputs.inBombZone, c.bombZone) << c.bits;
    EXPECT_EQ(PredictionOutputs.holdingShield, c.shield) << c.held;
    EXPECT_EQ(PredictionOutputs.holdingKnife, c.knife) << c.held;
    // The bits go back unchanged, even the shield bit that the rifle ignores.
    EXPECT_EQ(after.client.iuser[2], c.bits);
  }
}

TEST_F(PostRunCmd, WeaponSwitchByTheCommandsSelection) {
  // The rifle's idle timer of 5 s keeps it from playing an idle animation, so the draw is the only
  // one expected in the log.
  PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Owns(26, 7).Timers(28, 0, 0, 5).Build();
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, 0, 26));
  EXPECT_EQ(after.client.weaponId, 26);
  EXPECT_EQ(rifle.putAways, 1);
  EXPECT_EQ(pistol.takeOuts, 1);
  EXPECT_EQ(player.activeWeapon, &pistol);
  EXPECT_EQ(player.previousWeapon, &rifle);
  EXPECT_EQ(engine.log.Args("loadModel", mark), std::vector<std::string>{"\"models/v_testpistol.mdl\""});
  EXPECT_EQ(after.client.weaponAnim, CTestPistol::kDrawAnim);
  EXPECT_EQ(after.client.viewModel, 0) << "the test engine gives index 0";
  // The draw sets 0.75 s and the same command already takes off its 0.1 s, so the switch comes
  // before the countdown.
  EXPECT_EQ(after.client.nextAttack, 0.75f - kDt);
  EXPECT_EQ(after.weapons[26].idleDue, 1.5f - kDt);
  EXPECT_EQ(engine.log.Args("weaponAnim", mark), std::vector<std::string>{"5, 0"}) << "no forced re-send";
}

TEST_F(PostRunCmd, SelectionsThatDoNothing) {
  struct Case {
    const char* what;
    int select;
    int listedId;
    int deadState;
  };
  // The record must list the weapon under its own id: slot 26 holding id 25 does not count as
  // owned. A dead player cannot switch, and id 2 fails even when its record names it, since no
  // object stands behind it.
  const Case cases[] = {
      {"the held weapon", 28, 28, 0},      {"listed under another id", 26, 25, 0},
      {"beyond the table", 40, 0, 0},      {"dead", 26, 26, 5},
      {"an id without a weapon", 2, 2, 0},
  };
  for (const Case& c : cases) {
    PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
    // Selection 40 has no record to fill in, as the table holds 32.
    if (c.select < 32) before.weapons[c.select].id = c.listedId;
    before.client.deadFlag = c.deadState;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0, c.select));
    EXPECT_EQ(after.client.weaponId, 28) << c.what;
  }
  EXPECT_EQ(rifle.putAways, 0);
  EXPECT_EQ(pistol.takeOuts, 0);
}

TEST_F(PostRunCmd, DeathPutsTheWeaponAwayOnceAndRevivalTakesItOutOnce) {
  PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
  struct Step {
    float health;
    int predicting;
  };
  // Health passes 0 downwards once, at the second command, and upwards once, at the fifth. The
  // repeated 0 and the further fall to -5 are not new deaths, so both counters must end at 1.
  const Step steps[] = {{100, 1}, {0, 1}, {0, 1}, {-5, 1}, {50, 0}, {50, 1}, {50, 1}};
  for (const Step& s : steps) {
    before.client.health = s.health;
    Run(before, MakeMoveCommand(100, 0), s.predicting);
  }
  EXPECT_EQ(rifle.putAways, 1);
  EXPECT_EQ(rifle.takeOuts, 1) << "the re-predicted command changes nothing";
}

TEST_F(PostRunCmd, FieldOfViewComesFromTheHud) {
  g_hud.m_lastFov = 55.0f;
  PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
  // The record's field of view goes into the player's zoomFov, while the value handed out is the
  // HUD's 55, not this 40.
  before.client.fov = 40.0f;
  const PredictedState after = Run(before, MakeMoveCommand(100, 0));
  EXPECT_EQ(after.client.fov, 55.0f);
  EXPECT_EQ(player.zoomFov, 40);
}

TEST_F(PostRunCmd, LocalPlayerEntityGivesAnglesAndTheViewsAngles) {
  engine.localPlayerIndex = 1;
  engine.Entity(1)->angles[1] = 33.0f;
  LastView.angles[0] = 5.0f;
  MoveCommand command = MakeMoveCommand(100, 0);
  // The command asks for a pitch of 80, but the player's view angles are taken from LastView,
  // which holds 5.
  command.viewAngles[0] = 80.0f;
  PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
  Run(before, command);
  EXPECT_EQ(player.vars->angles[1], 33.0f);
  EXPECT_EQ(player.vars->viewAngles[0], 5.0f);
}

// --- The base weapon's per-command logic on the test classes ------------------

class CommandThink : public CWeaponTest {
 protected:
  PredictedState Rifle(int clip) {
    // Ten different calibre counters, so that a change in client.ammo shows which of them a shot
    // used.
    return CPredictedStateBuilder(28).Owns(28, clip).Ammo(2, 90).Calibers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Build();
  }
  PredictedState Pistol(int clip, int32_t bits = 1 | 2) {
    return CPredictedStateBuilder(26).Owns(26, clip).Ammo(3, 35).ExtraBits(bits).Build();
  }
};

TEST_F(CommandThink, AShotFiresWithTheSharedSpreadAndDefaultLayout) {
  PredictedState before = Rifle(30);
  before.client.punchAngles[0] = 1.234f;
  before.client.punchAngles[1] = -0.5f;
  before.player.origin[0] = 10;
  // Set on the object, because the record has no spread factor to bring it in.
  rifle.spreadFactor = 0.5f;
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), 1, 10.0, 7);
  float x, y;
  reference::Pair(7, x, y);
  // The shot uses the factor held before it, 0.0275 x 0.5 = 0.01375; the 0.2 found afterwards is
  // for the next shot. The event's 123 is 1.234 x 100 cut to an integer.
  const float spread = 0.0275f * 0.5f;
  EXPECT_EQ(engine.log.Args("playbackEvent", mark),
            std::vector<std::string>{"1, " + Fmt(static_cast<int>(engine.EventIndex("events/testrifle.sc"))) +
                                     ", 0, (10 0 0), (0 0 0), " + Fmt(x * spread) + ", " + Fmt(y * spread) +
                                     ", 123, -50, 0, 0"});
  EXPECT_EQ(after.weapons[28].clip, 29);
  EXPECT_EQ(after.weapons[28].primaryReady, 0.0955f - kDt);
  EXPECT_EQ(after.weapons[28].secondaryReady, -0.001f);
  EXPECT_EQ(after.weapons[28].idleDue, 1.9f - kDt);
  EXPECT_EQ(after.weapons[28].recoilShots, 1);
  EXPECT_EQ(rifle.triggerLatched, 1);
  EXPECT_EQ(rifle.spreadFactor, 0.2f);
}

TEST_F(CommandThink, NoFiringWhileMayFireIsClearButTheEmptyTriggerIsSet) {
  PredictedState before = Rifle(0);
  // Bit 2 alone: the player is not frozen but may not fire. The empty trigger is noted all the
  // same, so it does not depend on the permission.
  before.client.iuser[2] = 2;
  Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(rifle.fired, 0);
  EXPECT_EQ(rifle.emptyTrigger, 1);
}

TEST_F(CommandThink, AnEmptyClipWithTheTriggerSetDelaysTheNextAttack) {
  const PredictedState after = Run(Rifle(0), MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(rifle.fired, 1);
  // FirePrimary is still called on an empty clip, and the trigger flag makes it set 0.2 s, so that
  // a held button does not try again in every command.
  EXPECT_EQ(after.weapons[28].primaryReady, 0.2f - kDt);
  EXPECT_EQ(after.weapons[28].clip, 0);
}

TEST_F(CommandThink, TheSecondaryButtonCountsOnlyWithAShieldForItsGroup) {
  struct Case {
    int held;
    int32_t bits;
    int expected;
  };
  // The rifle has no shield and the pistol needs bit 8; without a shield the button does not reach
  // SecondaryAttack's counter on these test classes.
  for (const Case& c : {Case{28, 1 | 2, 0}, Case{26, 1 | 2, 0}, Case{26, 1 | 2 | 8, 1}}) {
    PredictedState before = c.held == 28 ? Rifle(30) : Pistol(7, c.bits);
    Run(before, MakeMoveCommand(100, kButtonAttack2));
    const int fired = c.held == 28 ? rifle.secondaryFired : pistol.secondaryFired;
    EXPECT_EQ(fired, c.expected) << c.held << " " << c.bits;
    // The counters live on the objects, which are shared by all three cases.
    rifle.secondaryFired = pistol.secondaryFired = 0;
  }
}

TEST_F(CommandThink, TheShieldInterruptsAReload) {
  PredictedState before = Pistol(3, 1 | 2 | 8);
  // With no attack delay left this reload would be finished by the same command. Raising the
  // shield has to clear the flag first, or the clip would be refilled from 3.
  before.weapons[26].reloading = 1;
  const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(pistol.secondaryFired, 1) << "the button is used once";
  EXPECT_EQ(after.weapons[26].reloading, 0);
  EXPECT_EQ(after.weapons[26].clip, 3) << "the reload does not complete";
  EXPECT_EQ(after.weapons[26].modeBits, kModeShieldRaised);
  EXPECT_EQ(after.weapons[26].primaryReady, 0.4f - kDt);
  EXPECT_STREQ(player.poseName, "shielded");
}

TEST_F(CommandThink, AReloadCompletesWhenTheAttackDelayHasRunOut) {
  // The clip of 10 has room for 20. With 15 carried all of them go in, giving 25 and 0 left; with
  // 50 carried the clip stops at 30 and 30 remain.
  for (auto [carried, clip, left] : {std::tuple{15.0f, 25, 0.0f}, {50.0f, 30, 30.0f}}) {
    PredictedState before = CPredictedStateBuilder(28).Owns(28, 10).Ammo(2, carried).AttackDelay(-0.1f).Build();
    before.weapons[28].reloading = 1;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0));
    EXPECT_EQ(after.weapons[28].clip, clip);
    EXPECT_EQ(after.weapons[28].reloading, 0);
    EXPECT_EQ(after.client.vuser[3][0], 2.0f);
    EXPECT_EQ(after.client.vuser[3][1], left);
  }
}

TEST_F(CommandThink, NothingRunsWhileTheAttackDelayRuns) {
  PredictedState before = Rifle(30);
  // The countdown of 0.1 s would pass this delay, yet nothing fires: the delay is tested with the
  // value the command starts with, before it is counted down.
  before.client.nextAttack = 0.01f;
  Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(rifle.fired, 0);
}

TEST_F(CommandThink, ZoomIsRestoredOnceThePrimaryAttackIsReady) {
  // These are fields of the player, not of the record. The zoom goes to both zoomFov and the
  // entity's fov, and the flag is cleared so that it happens once.
  player.restoreZoom = 1;
  player.zoomToRestore = 40;
  Run(Rifle(30), MakeMoveCommand(100, 0));
  EXPECT_EQ(player.zoomFov, 40);
  EXPECT_EQ(player.vars->fov, 40.0f);
  EXPECT_EQ(player.restoreZoom, 0);
}

TEST_F(CommandThink, AnEmptyClipReloadsByItselfOnlyWhenNothingHoldsItBack) {
  struct Case {
    const char* what;
    int clip;
    float primary;
    int32_t mode;
    float burstTime;
    int reloads, idles;
  };
  // Each row after the first changes one condition. The primary timer must be below 0, not at it,
  // and a burst time of 11 lies ahead of the command's time of 10. When the reload is held back,
  // the weapon idles instead.
  const Case cases[] = {
      {"empty and ready", 0, -0.5f, 0, 0.0f, 1, 0}, {"ready at exactly 0", 0, 0.0f, 0, 0.0f, 0, 1},
      {"rounds left", 5, -0.5f, 0, 0.0f, 0, 1},     {"shield raised", 0, -0.5f, kModeShieldRaised, 0.0f, 0, 1},
      {"burst running", 0, -0.5f, 0, 11.0f, 0, 1},
  };
  for (const Case& c : cases) {
    rifle.reloads = rifle.idles = 0;
    // The burst time is on the object, so each case has to write it, including the 0 that means no
    // burst.
    rifle.rifleBurstTime = c.burstTime;
    PredictedState before = Rifle(c.clip);
    before.weapons[28].primaryReady = c.primary;
    before.weapons[28].modeBits = c.mode;
    const PredictedState after = Run(before, MakeMoveCommand(100, 0));
    EXPECT_EQ(rifle.reloads, c.reloads) << c.what;
    EXPECT_EQ(rifle.idles, c.idles) << c.what;
    if (c.reloads) {
      EXPECT_EQ(after.weapons[28].reloading, 1);
      EXPECT_EQ(after.client.nextAttack, 2.45f - kDt);
      EXPECT_EQ(after.client.weaponAnim, CTestRifle::kReloadAnim);
    }
  }
}

TEST_F(CommandThink, TheReloadKeyReloadsOnlyOnceThePrimaryAttackIsStrictlyReady) {
  PredictedState before = Rifle(10);
  // A timer at exactly 0 blocks the reload but not the key: the command counts as handled and the
  // idle is skipped, unlike the automatic reload in the test before.
  before.weapons[28].primaryReady = 0.0f;
  Run(before, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(rifle.reloads, 0);
  EXPECT_EQ(rifle.idles, 0) << "done either way";
  before.weapons[28].primaryReady = -0.01f;
  Run(before, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(rifle.reloads, 1);
}

TEST_F(CommandThink, RecoilShotsDecayAfterTheTriggerIsReleased) {
  PredictedState before = Rifle(30);
  before.weapons[28].recoilShots = 20;
  rifle.triggerLatched = 1;
  struct Step {
    double time;
    int expected;
  };
  // On release 20 shots are cut to 15 and held for about 0.4 s, so 10.3 changes nothing and 10.41
  // takes one. After that 0.01 s is too short for the next step down and 0.03 s is enough.
  const Step steps[] = {{10.0, 15}, {10.3, 15}, {10.41, 14}, {10.42, 14}, {10.44, 13}, {10.45, 13}, {10.47, 12}};
  for (const Step& s : steps) {
    const PredictedState after = Run(before, MakeMoveCommand(100, 0), 1, s.time);
    EXPECT_EQ(after.weapons[28].recoilShots, s.expected) << s.time;
    // The count travels in the record while the time of the next decrease stays on the object, so
    // only the count is passed on to the next command.
    before.weapons[28].recoilShots = after.weapons[28].recoilShots;
  }
  // The slow decay belongs to the automatic family; a pistol's count goes to 0 in the first
  // command without the trigger, which is what lets the next pull fire.
  PredictedState pistolBefore = Pistol(7);
  pistolBefore.weapons[26].recoilShots = 3;
  EXPECT_EQ(Run(pistolBefore, MakeMoveCommand(100, 0)).weapons[26].recoilShots, 0) << "pistols reset at once";
}

TEST_F(CommandThink, ARifleBurstContinuesAndEnds) {
  PredictedState before = Rifle(10);
  before.client.punchAngles[0] = 0.1f;
  before.client.punchAngles[1] = 0.2f;
  // The continued round was due at 9.95 and the command runs at 10, with the trigger released: the
  // burst needs no button. Spread and shot count are kept on the object.
  rifle.rifleBurstTime = 9.95f;
  rifle.rifleBurstShots = 1;
  rifle.rifleBurstSpread = 0.5f;
  const size_t mark = engine.log.Mark();
  PredictedState after = Run(before, MakeMoveCommand(100, 0), 1, 10.0, 11);
  float x, y;
  reference::Pair(11, x, y);
  EXPECT_EQ(engine.log.Args("playbackEvent", mark),
            std::vector<std::string>{"1, 0, 0, (0 0 0), (0 0 0), " + Fmt(x * 0.5f) + ", " + Fmt(y * 0.5f) + ", " +
                                     Fmt(static_cast<int>(0.1f * 10000000.0f)) + ", " +
                                     Fmt(static_cast<int>(0.2f * 10000000.0f)) + ", 0, 0"});
  EXPECT_EQ(after.weapons[28].clip, 8) << "two cartridges per continued round";
  EXPECT_EQ(rifle.rifleBurstShots, 2);
  EXPECT_EQ(rifle.rifleBurstTime, 10.1f);
  // The clip loses two cartridges but the calibre counter only one, from 3 to 2.
  EXPECT_EQ(after.client.ammo[2], 2) << "calibre counter 3";
  EXPECT_TRUE(player.vars->effects & kEffectMuzzleFlash);
  // Only the clip is carried over by hand. At 10.2 the round due at 10.1 is fired; as the third of
  // the burst it sets the time back to 0, which ends it.
  before.weapons[28].clip = after.weapons[28].clip;
  after = Run(before, MakeMoveCommand(100, 0), 1, 10.2, 12);
  EXPECT_EQ(after.weapons[28].clip, 6);
  EXPECT_EQ(rifle.rifleBurstShots, 3);
  EXPECT_EQ(rifle.rifleBurstTime, 0.0f);
}

TEST_F(CommandThink, APistolBurstContinuesWhateverItsTime) {
  PredictedState before = Pistol(7);
  before.client.ammo[1] = 20;
  before.client.punchAngles[0] = -0.25f;
  // Half a second ahead of the command's time. A rifle would wait for it, but for the pistol any
  // time other than 0 goes on with the burst.
  pistol.pistolBurstTime = 10.5f;
  pistol.pistolBurstShots = 0;
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(before, MakeMoveCommand(100, 0), 1, 10.0, 3);
  float x, y;
  reference::Pair(3, x, y);
  // The pistol's continued round uses a fixed spread of 0.05 and the pitch times 10000, so -0.25
  // becomes -2500; the rifle's factor is 10000000.
  EXPECT_EQ(engine.log.Args("playbackEvent", mark),
            std::vector<std::string>{"1, 0, 0, (0 0 0), (0 0 0), " + Fmt(x * 0.05f) + ", " + Fmt(y * 0.05f) +
                                     ", -2500, 0, 0, 0"});
  EXPECT_EQ(after.weapons[26].clip, 5);
  EXPECT_EQ(after.client.ammo[1], 19) << "calibre counter 2";
  EXPECT_EQ(pistol.pistolBurstShots, 1);
  EXPECT_EQ(pistol.pistolBurstTime, 10.1f);
}

TEST_F(CommandThink, ABurstOnAClipOfOneEndsWithoutAnEvent) {
  // A continued round costs two cartridges and the clip has one. The clip stops at 0 instead of
  // -1, the shot count jumps to 3 and the time to 0, so no later command resumes the burst.
  rifle.rifleBurstTime = 9.9f;
  rifle.rifleBurstShots = 1;
  const size_t mark = engine.log.Mark();
  const PredictedState after = Run(Rifle(1), MakeMoveCommand(100, 0));
  EXPECT_EQ(after.weapons[28].clip, 0);
  EXPECT_EQ(rifle.rifleBurstShots, 3);
  EXPECT_EQ(rifle.rifleBurstTime, 0.0f);
  EXPECT_EQ(engine.log.Count("playbackEvent", mark), 0);
}

// --- The common shape's services, called on the test classes ---------------

class WeaponShape : public CWeaponTest {
 protected:
  // One ordinary command makes the rifle the active weapon and fills the objects. Prediction is
  // then switched on by hand, because the tests call the services outside the step and unforced
  // animations would not be sent otherwise.
  void SetUp() override {
    CWeaponTest::SetUp();
    Run(CPredictedStateBuilder(28).Owns(28, 30).Build(), MakeMoveCommand(100, 0));
    SetPredicting(1);
  }
};

TEST_F(WeaponShape, TheAutomaticFamilyAddsWholeQuotientsOnly) {
  rifle.roundsInClip = 30;
  rifle.recoilShots = 0;
  // The quotient is an integer, so the first five shots add 0 to the base of 0.2 and the sixth
  // adds a full 1. By the eighth the limit of 1.25 applies.
  const float expected[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 1.2f, 1.2f, 1.25f};
  for (float e : expected) {
    rifle.FirePrimary();
    EXPECT_EQ(rifle.spreadFactor, e) << rifle.recoilShots;
  }
  EXPECT_EQ(rifle.roundsInClip, 22);
}

TEST_F(WeaponShape, RecordCountersOfAnySizeStayDefined) {
  // Adding one to the largest int32 would overflow, which is undefined for signed integers. For 1
  // << 22 the count itself is fine, but already its square, 2^44, no longer fits 32 bits.
  for (int32_t shots : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 1 << 22}) {
    rifle.recoilShots = shots;
    rifle.roundsInClip = std::numeric_limits<int32_t>::min();
    rifle.FirePrimary();
    EXPECT_LE(rifle.spreadFactor, 1.25f) << shots;
    EXPECT_EQ(rifle.roundsInClip, std::numeric_limits<int32_t>::min()) << "an empty clip fires nothing";
  }
  EXPECT_EQ(rifle.recoilShots, (1 << 22) + 1);
}

TEST_F(WeaponShape, AnEmptyClipWithoutTheTriggerFlagChangesNoTimer) {
  rifle.roundsInClip = 0;
  // Without this flag the call still counts the shot and updates the spread, 1.2 at the sixth, but
  // leaves the timer at 0.3; the flag is what brings in the 0.2 s delay.
  rifle.emptyTrigger = 0;
  rifle.recoilShots = 5;
  rifle.primaryReady = 0.3f;
  rifle.FirePrimary();
  EXPECT_EQ(rifle.recoilShots, 6);
  EXPECT_EQ(rifle.spreadFactor, 1.2f);
  EXPECT_EQ(rifle.primaryReady, 0.3f);
  EXPECT_EQ(rifle.roundsInClip, 0);
}

TEST_F(WeaponShape, ThePistolFiresOncePerPullAndRecoversItsSpread) {
  player.activeWeapon = &pistol;
  pistol.roundsInClip = 7;
  pistol.recoilShots = 0;
  pistol.spreadFactor = 0.9f;
  pistol.lastShotTime = 9.8f;
  player.vars->punchAngles[0] = 0.0f;
  ClientGlobals.time = 10.0f;
  pistol.FirePrimary();
  // The second call, with the count not reset, stands for a held trigger: it raises recoilShots to
  // 2 but uses no round.
  pistol.FirePrimary();
  EXPECT_EQ(pistol.roundsInClip, 6);
  EXPECT_EQ(pistol.recoilShots, 2);
  // The last shot was 0.2 s ago, so the factor loses 0.1 x 0.275 and becomes 0.8725. The formula
  // is written out in floats, like the class's own sum, so that the exact comparison holds.
  const float recovered = 0.9f - (0.3f - (10.0f - 9.8f)) * 0.275f;
  EXPECT_EQ(pistol.spreadFactor, recovered);
  EXPECT_EQ(pistol.lastShotTime, 10.0f);
  EXPECT_EQ(pistol.primaryReady, 0.225f - 0.075f);
  EXPECT_EQ(player.vars->punchAngles[0], -2.0f);
  // Only 0.01 s after the last shot the factor would fall by about 0.08 to 0.54, below the low
  // bound of 0.6. The count is set to 0 to make this a new pull.
  pistol.lastShotTime = 9.99f;
  pistol.spreadFactor = 0.62f;
  pistol.recoilShots = 0;
  pistol.FirePrimary();
  EXPECT_EQ(pistol.spreadFactor, 0.6f) << "clamped to the class's range";
}

TEST_F(WeaponShape, ToggleShieldAndThePoses) {
  // Without a shield the call returns false, which leaves the button free for the weapon's own
  // secondary attack.
  PredictionOutputs.holdingShield = 0;
  EXPECT_FALSE(pistol.ToggleShield(CTestPistol::kRaiseAnim, CTestPistol::kLowerAnim));
  PredictionOutputs.holdingShield = 1;
  pistol.modeBits = 0;
  const size_t mark = engine.log.Mark();
  EXPECT_TRUE(pistol.ToggleShield(CTestPistol::kRaiseAnim, CTestPistol::kLowerAnim));
  // The raised state is kept in three places that must change together: the weapon's mode bit, its
  // speed cap and the player's shieldRaised.
  EXPECT_EQ(pistol.modeBits, kModeShieldRaised);
  EXPECT_STREQ(player.poseName, "shielded");
  EXPECT_EQ(pistol.speedCap, 180);
  EXPECT_EQ(player.shieldRaised, 1);
  // No command runs here, so the timers show the full 0.4 and 0.6 s, not reduced by kDt.
  EXPECT_EQ(pistol.primaryReady, 0.4f);
  EXPECT_EQ(pistol.secondaryReady, 0.4f);
  EXPECT_EQ(pistol.idleDue, 0.6f);
  pistol.ShieldFirePose();
  EXPECT_STREQ(player.poseName, "shieldgun");
  pistol.ShieldRestPose();
  EXPECT_STREQ(player.poseName, "shield");
  EXPECT_TRUE(pistol.ToggleShield(CTestPistol::kRaiseAnim, CTestPistol::kLowerAnim));
  EXPECT_EQ(pistol.modeBits, 0);
  EXPECT_STREQ(player.poseName, "shieldgun");
  EXPECT_EQ(pistol.speedCap, 250);
  EXPECT_EQ(player.shieldRaised, 0);
  // With the shield down the rest pose stays "shieldgun"; only while it was up did the same call
  // give "shield".
  pistol.ShieldRestPose();
  EXPECT_STREQ(player.poseName, "shieldgun");
  EXPECT_EQ(engine.log.Args("weaponAnim", mark), (std::vector<std::string>{"6, 0", "7, 0"}));
}

TEST_F(WeaponShape, ReloadNeedsTheCalibreCounterCartridgesAndRoom) {
  player.activeWeapon = &rifle;
  rifle.ammoKind = 2;
  struct Case {
    int32_t counter5;
    int32_t carried;
    int32_t clip;
    int expected;
  };
  // The first case meets all three conditions, and each of the others breaks one: no calibre
  // counter, nothing carried, a full clip of 30.
  for (const Case& c : {Case{1, 10, 5, 1}, Case{0, 10, 5, 0}, Case{1, 0, 5, 0}, Case{1, 10, 30, 0}}) {
    player.caliberCounters[4] = c.counter5;
    player.ammoByKind[2] = c.carried;
    rifle.roundsInClip = c.clip;
    rifle.reloading = 0;
    rifle.StartReload();
    EXPECT_EQ(rifle.reloading, c.expected) << c.counter5 << " " << c.carried << " " << c.clip;
    if (c.expected) {
      // The idle is put 0.5 s behind the end of the reload, so that it cannot cut the reload
      // animation short.
      EXPECT_EQ(player.attackReady, 2.45f);
      EXPECT_EQ(rifle.idleDue, 2.45f + 0.5f);
    }
  }
}

TEST_F(WeaponShape, IdlePlaysOnceItIsDue) {
  // Any time above 0 is too early for the animation, but the call arms the empty click anyway; at
  // exactly 0 the idle plays and is booked again for 20 s later.
  rifle.idleDue = 0.01f;
  rifle.emptyClickArmed = 0;
  const size_t mark = engine.log.Mark();
  rifle.Idle();
  EXPECT_EQ(rifle.emptyClickArmed, 1);
  EXPECT_EQ(engine.log.Count("weaponAnim", mark), 0);
  rifle.idleDue = 0.0f;
  rifle.Idle();
  EXPECT_EQ(rifle.idleDue, 20.0f);
  EXPECT_EQ(engine.log.Args("weaponAnim", mark), std::vector<std::string>{"0, 0"});
}

// What the world's one build registers is seen only in the process that builds it.
class WeaponShapeFreshProcess : public FreshProcess<WeaponShape> {};

TEST_F(WeaponShapeFreshProcess, SetUpFilesEveryWeaponWithItsRow) {
  InFreshProcess([&] {
    struct Case {
      int id;
      const char* name;
      int bucket, position, clip, weight, flags;
      const char* ammo;
    };
    // A clip size of -1 stands for weapons without a clip, and a null name or ammunition means
    // that the row has none.
    const Case cases[] = {{1, "weapon_p228", 1, 3, 13, 5, 0, "357SIG"},
                          {4, nullptr, 3, 1, -1, 2, 24, "HEGrenade"},
                          {20, "weapon_m249", 0, 4, 100, 25, 0, "556NatoBox"},
                          {29, nullptr, 2, 1, -1, 0, 0, nullptr},
                          {30, "weapon_p90", 0, 8, 50, 26, 0, "57mm"}};
    for (const Case& c : cases) {
      const WeaponItemInfo& info = WeaponItemInfoOf(c.id);
      ASSERT_NE(WeaponById(c.id), nullptr) << c.id;
      EXPECT_EQ(info.id, c.id);
      EXPECT_EQ(WeaponById(c.id)->id, c.id);
      if (c.name) EXPECT_STREQ(info.weaponName, c.name);
      else EXPECT_EQ(info.weaponName, nullptr);
      EXPECT_EQ(info.bucket, c.bucket);
      EXPECT_EQ(info.position, c.position);
      EXPECT_EQ(info.clipSize, c.clip);
      EXPECT_EQ(info.weight, c.weight);
      EXPECT_EQ(info.flags, c.flags);
      if (c.ammo) EXPECT_STREQ(info.ammoName, c.ammo);
      else EXPECT_EQ(info.ammoName, nullptr);
      EXPECT_EQ(info.secondaryAmmoMax, -1);
    }
    for (int id : {0, 2, 31}) EXPECT_EQ(WeaponById(id), nullptr);
    EXPECT_EQ(rifle.startingRounds, 90);
    // The preparation and Setup each register a class's script: the test rifle's twice, after the world's own.
    const std::vector<std::string> scripts = engine.log.Args("precacheEvent");
    // Guards the end() - 2 below, which would be invalid on a shorter log.
    ASSERT_GE(scripts.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(scripts.end() - 2, scripts.end()),
              (std::vector<std::string>{"1, \"events/testrifle.sc\"", "1, \"events/testrifle.sc\""}));
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), "1, \"events/ak47.sc\""), 2);
  });
}

TEST_F(WeaponShape, UseToggleCallsTheStoredUseWithItselfAsActivatorAndCaller) {
  // The stored use is a plain function pointer, so the lambda may not capture anything and has to
  // report through statics.
  static CBaseEntity* seen[2];
  static int seenType = -1;
  rifle.use = [](CBaseEntity* self, CBaseEntity* activator, CBaseEntity* caller, int useType, float value) {
    seen[0] = activator;
    seen[1] = caller;
    seenType = useType;
  };
  rifle.SUB_CallUseToggle();
  EXPECT_EQ(seen[0], &rifle);
  EXPECT_EQ(seen[1], &rifle);
  EXPECT_EQ(seenType, 3);
  // The lambda writes to this test's statics and the rifle is shared with later tests, so the
  // pointer is taken out again.
  rifle.use = nullptr;
}

// --- The object world in the other expansion --------------------------------

// The world is built once per library load: this one must be the first, in a process of its own.
class ExpansionTwoFreshProcess : public FreshProcess<CUnitTest> {};

TEST_F(ExpansionTwoFreshProcess, NoWeaponIsEverPredicted) {
  InFreshProcess([&] {
    StartHud();
    // Has to be set before the first HUD_PostRunCmd, because the world is built once and a later
    // change would find the weapons already made.
    g_hud.m_expansionMode = 2;
    PredictedState before = CPredictedStateBuilder(28).Owns(28, 30).Build();
    PredictedState after = before;
    after.client.fov = 90.0f;
    // Matches the 90 in the record, so the field of view that the step writes does not change a
    // byte of the comparison.
    g_hud.m_lastFov = 90.0f;
    const PredictedState handedIn = after;
    MoveCommand command = MakeMoveCommand(100, kButtonAttack);
    HUD_PostRunCmd(&before, &after, &command, 1, 10.0, 0);
    EXPECT_EQ(std::memcmp(&after, &handedIn, sizeof after), 0);
    for (int id = 0; id < 32; ++id) EXPECT_EQ(WeaponById(id), nullptr);
    // The step must cope with a player that has no weapons, so the missing weapons must not be the
    // result of a world that was not built.
    ASSERT_NE(LocalPlayerObject()->vars, nullptr) << "the player object still exists";
  });
}

}  // namespace
