// The six pistols and the shield: spreads, recovery, timers, events, reload, idle and their own modes.
#include <ostream>

#include "tests/weapon_classes_fixture.h"

namespace {

// One row per class as the pistols' tables give it (USP without its silencer, Glock in single shots).
struct Pistol {
  const char* name;
  int id;
  // Spread scales by stance, multiplied by the object's spreadFactor at the shot. They are doubles
  // so that the product is rounded to float once, at the end.
  double air, move, duck, still;
  // A shot sets the primary timer to cycle - decrement: 0.225 - 0.075 = 0.15 s for the USP, of
  // which 0.05 s is left after the 100 ms command.
  float cycle, decrement, idle;
  int caliber, reloadAnim;  // without a shield; the Glock's with randomLong answering 0
  // The attack delay a reload starts, and the value it resets the object's spreadFactor to.
  float reloadDelay, spreadFactor;
  int drawAnim;  // the Glock's with randomLong answering 0
  int clip;
  // GoogleTest finds this friend by argument lookup and prints the name in failure messages
  // instead of the bytes of the row.
  friend void PrintTo(const Pistol& p, std::ostream* os) { *os << p.name; }
};

const Pistol kPistols[] = {
    {"USP", 16, 1.2, 0.225, 0.08, 0.1, 0.225f, 0.075f, 2, 6, 13, 2.7f, 0.92f, 14, 12},
    {"Glock", 17, 1.0, 0.165, 0.075, 0.1, 0.2f, 0.05f, 2.5f, 2, 12, 2.2f, 0.9f, 11, 20},
    {"P228", 1, 1.5, 0.255, 0.075, 0.15, 0.2f, 0.05f, 2, 10, 5, 2.7f, 0.9f, 6, 13},
    {"Deagle", 26, 1.5, 0.25, 0.115, 0.13, 0.3f, 0.075f, 1.8f, 7, 4, 2.2f, 0.9f, 5, 7},
    {"FiveSeven", 11, 1.5, 0.255, 0.075, 0.15, 0.2f, 0.05f, 2, 9, 4, 2.7f, 0.92f, 5, 20},
    {"Elite", 10, 1.3, 0.175, 0.08, 0.1, 0.2f, 0.125f, 2, 2, 14, 4.5f, 0.88f, 15, 30},
};

class Pistols : public CWeaponClassTest, public testing::WithParamInterface<Pistol> {
 protected:
  // All ten calibre counters are filled because a reload needs a non-zero counter for the weapon's
  // own calibre, and the rows differ in theirs.
  PredictedState Armed(const Pistol& p, int clip = 5) {
    CPredictedStateBuilder b(p.id);
    b.Owns(p.id, clip).Ammo(1, 90);
    const int32_t calibres[10] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    b.Calibers(calibres);
    return b.Build();
  }
};

TEST_P(Pistols, OneShotPerStateWithItsSpreadTimersEventAndKick) {
  const Pistol& p = GetParam();
  const uint32_t seed = 11;
  struct State {
    int flags;
    float speed;
    // A pointer to member picks the column of the row, so one loop checks every pistol in every
    // stance.
    double Pistol::*scale;
  };
  // Flag 512 is standing on the ground and 16384 is ducking. Without 512 the air scale applies; on
  // the ground a speed of 1 is already enough for the moving scale.
  for (const State& st : {State{0, 0, &Pistol::air}, State{512, 1, &Pistol::move}, State{512 | 16384, 0, &Pistol::duck},
                          State{512, 0, &Pistol::still}}) {
    PredictedState before = Armed(p);
    before.client.flags = st.flags;
    before.client.velocity[1] = st.speed;
    // The punch angles reach the event times 100 and cut to integers: -0.5 gives -50 and 0.25
    // gives 25. The USP sends 0 for the second.
    before.client.punchAngles[0] = -0.5f;
    before.client.punchAngles[1] = 0.25f;
    before.weapons[p.id].modeBits = p.id == 10 ? 8 : 0;
    // The factor lives on the object, not in the record. 0.5 lies below the Deagle's range of 0.55
    // to 0.9, so a recovery step there would show by clamping it upwards.
    W(p.id).spreadFactor = 0.5f;
    const size_t mark = engine.log.Mark();
    const PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack), seed);
    SCOPED_TRACE(std::string(p.name) + " flags " + std::to_string(st.flags));
    const WeaponPredictionRecord& r = after.weapons[p.id];
    EXPECT_EQ(r.clip, 4);
    EXPECT_EQ(r.primaryReady, Counted(p.cycle - p.decrement, -1.0f));
    EXPECT_EQ(r.idleDue, Counted(p.idle, -0.001f));
    EXPECT_EQ(r.lastShotTime, static_cast<float>(kTime));
    EXPECT_EQ(W(p.id).spreadFactor, 0.5f) << "no previous shot: no recovery";
    // The kick takes 2 degrees off the pitch, from -0.5 to -2.5; the Glock in single shots has
    // none.
    EXPECT_EQ(after.client.punchAngles[0], p.id == 17 ? -0.5f : -2.5f);
    float x, y;
    Offset(seed, static_cast<float>(p.*st.scale * 0.5), x, y);
    std::string line;
    // The Elite's event has its own layout: the time comes first, then x, then y times 100 cut to
    // an integer, then the 4 rounds left in the clip.
    if (p.id == 10) line = EventLine(p.id, static_cast<float>(kTime), x, static_cast<int>(y * 100.0f), 4, 0, 0);
    else line = EventLine(p.id, x, y, -50, p.id == 16 ? 0 : 25, 0, 0);
    EXPECT_EQ(engine.log.Args("playbackEvent", mark), std::vector<std::string>{line});

    // The trigger still held: no second shot until CommandThink sees it released.
    PredictedState held = after;
    // The timer is made ready so that it cannot be what stops the shot. The pull is remembered in
    // the recoilShots of after, so this run must continue from it; the next stance begins with a
    // new record and may fire again.
    held.weapons[p.id].primaryReady = -0.5f;
    const size_t again = engine.log.Mark();
    Run(held, MakeMoveCommand(100, kButtonAttack));
    EXPECT_EQ(engine.log.Count("playbackEvent", again), 0);
  }
}

TEST_P(Pistols, ReloadTakeOutAndSpeedLimit) {
  const Pistol& p = GetParam();
  PredictedState before = Armed(p, 1);
  // The reload key works only with the primary timer below 0; exactly 0 is not enough.
  before.weapons[p.id].primaryReady = -0.5f;
  W(p.id).spreadFactor = 0.6f;
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonReload));
  EXPECT_EQ(after.weapons[p.id].reloading, 1) << p.name;
  EXPECT_EQ(after.client.weaponAnim, p.reloadAnim);
  EXPECT_EQ(after.client.nextAttack, Counted(p.reloadDelay, -0.001f));
  EXPECT_EQ(W(p.id).spreadFactor, p.spreadFactor);

  // Selecting the weapon already held does nothing, so the USP is drawn from the Glock and every
  // other pistol from the USP.
  const int other = p.id == 16 ? 17 : 16;
  PredictedState switching = CPredictedStateBuilder(other).Owns(other, 5).Owns(p.id, 5).Build();
  switching.weapons[other].primaryReady = 1.0f;
  after = Run(switching, MakeMoveCommand(100, 0, p.id));
  EXPECT_EQ(after.client.weaponAnim, p.drawAnim) << p.name;
  EXPECT_EQ(W(p.id).MoveSpeedLimit(), 250.0f);
}

// The names become part of the test names, so they must be unique and hold only characters
// GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Family, Pistols, testing::ValuesIn(kPistols),
                         [](const testing::TestParamInfo<Pistol>& info) { return std::string(info.param.name); });

class PistolModes : public CWeaponClassTest {};

TEST_F(PistolModes, DeagleRecoversWithTheTimeSinceTheLastShot) {
  struct Case {
    float lastShot;
    float expected;
  };
  // (0.4 - elapsed) x 0.35: 0.1 s lowers by 0.105, 1 s raises by 0.21; clamped to [0.55, 0.9].
  for (const Case& c : {Case{9.9f, 0.8f - 0.105f}, Case{9.0f, 0.9f}, Case{0.0f, 0.8f}}) {
    // The command runs at time 10, so the three cases have 0.1 s, 1 s and no previous shot: 0.695,
    // 1.01 clamped to 0.9, and an unchanged 0.8.
    PredictedState before = CPredictedStateBuilder(26).Owns(26, 7).Build();
    before.weapons[26].lastShotTime = c.lastShot;
    W(26).spreadFactor = 0.8f;
    Run(before, MakeMoveCommand(100, kButtonAttack));
    // A tolerance is needed because 9.9 has no exact float, so the elapsed time is not exactly
    // 0.1.
    EXPECT_NEAR(W(26).spreadFactor, c.expected, 1e-6) << c.lastShot;
  }
  PredictedState before = CPredictedStateBuilder(26).Owns(26, 7).Build();
  before.weapons[26].lastShotTime = 9.9f;
  // 0.6 - 0.105 = 0.495 falls below the range; the clamp returns the bound itself, so an exact
  // comparison holds.
  W(26).spreadFactor = 0.6f;
  Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(W(26).spreadFactor, 0.55f) << "not below the low bound";
}

TEST_F(PistolModes, EliteAlternatesHandsAndIdlesByRoundsLeft) {
  PredictedState before = CPredictedStateBuilder(10).Owns(10, 30).Build();
  // Bit 8 tells which hand is next, and each shot flips it.
  before.weapons[10].modeBits = 8;
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[10].modeBits & 8, 0) << "the left pistol fired";
  before.weapons[10].modeBits = 0;
  after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[10].modeBits & 8, 8) << "the right pistol fired";

  for (auto [clip, anim] : {std::pair{1, 1}, {5, 0}}) {
    PredictedState idle = CPredictedStateBuilder(10).Owns(10, clip).Build();
    idle.weapons[10].idleDue = -0.001f;
    idle.client.weaponAnim = 9;
    after = Run(idle, MakeMoveCommand(100, 0));
    EXPECT_EQ(after.client.weaponAnim, anim) << clip;
    EXPECT_EQ(after.weapons[10].idleDue, Counted(60.0f, -0.001f));
  }
}

TEST_F(PistolModes, UspSilencerToggleAndShieldSpeedCaps) {
  PredictedState before = CPredictedStateBuilder(16).Owns(16, 12).Build();
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.weapons[16].modeBits & 1, 1);
  EXPECT_EQ(after.client.weaponAnim, 7) << "attaching";
  EXPECT_EQ(after.weapons[16].primaryReady, Counted(3.0f, -1.0f));

  // With the shield the secondary button raises it instead of working the silencer or another
  // mode. The Elite is not in this list, and the USP alone keeps 250 while the shield is up.
  for (int id : {16, 17, 1, 26, 11}) {
    PredictedState shield = CPredictedStateBuilder(id).Owns(id, 5).ExtraBits(1 | 2 | 8).Build();
    after = Run(shield, MakeMoveCommand(100, kButtonAttack2));
    EXPECT_EQ(after.weapons[id].modeBits & 32, 32) << id;
    EXPECT_EQ(W(id).MoveSpeedLimit(), id == 16 ? 250.0f : 180.0f) << id;
  }
}

TEST_F(PistolModes, GlockBurstSetsTheBurstAndTheTriggerHeldFiresOnceInSingleShots) {
  PredictedState before = CPredictedStateBuilder(17).Owns(17, 20).Build();
  // Mode bit 2 is the burst. Its first round goes out with the press and the next is booked 0.1 s
  // later, on the object rather than in the record.
  before.weapons[17].modeBits = 2;
  PredictedState after = Run(before, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[17].primaryReady, Counted(0.5f, -1.0f));
  EXPECT_EQ(W(17).pistolBurstShots, 1);
  EXPECT_EQ(W(17).pistolBurstTime, static_cast<float>(kTime) + 0.1f);
  // The object outlives this test, and a burst time other than 0 would make later commands on the
  // Glock go on with the burst.
  W(17).pistolBurstTime = 0.0f;
}

}  // namespace
