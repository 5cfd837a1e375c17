// The grenades and the bomb: pin pull, throw at the first idle with its radio call, re-draws and idles.
#include "tests/weapon_classes_fixture.h"

namespace {

// Steps the grenades and the bomb through single commands, mostly feeding each after-record into
// the next, and follows a throw through throwStart, throwRelease and idleDue. A non-zero
// throwStart means the pin is pulled; throwRelease is 0 from the pull, the time of the release
// after it, and -1 once nothing is pending. Tests that need a later stage write these fields
// directly. Expected timers go through Counted, because the record comes back with the command's
// 0.1 s already taken off.
class Grenades : public CWeaponClassTest {
 protected:
  // A grenade held with `carried` of its kind (kind 12 here) and no clip.
  PredictedState Held(int id, int carried) {
    PredictedState s = CPredictedStateBuilder(id).Owns(id, -1).Ammo(12, static_cast<float>(carried)).Build();
    // A release of 0 would ask for a re-draw at the next idle, as the smoke grenade test shows, so
    // a grenade at rest starts from -1.
    s.weapons[id].throwRelease = -1.0f;
    return s;
  }
};

TEST_F(Grenades, AnExplosiveGrenadeIsThrownAtTheFirstIdleAfterHalfASecondWithTheRadioCall) {
  PredictedState state = Held(4, 2);
  state = Run(state, MakeMoveCommand(100, kButtonAttack), 0, 10.0);
  EXPECT_EQ(state.client.weaponAnim, 1) << "pin pulled";
  EXPECT_EQ(state.weapons[4].throwStart, 10.0f);
  EXPECT_EQ(state.weapons[4].throwRelease, 0.0f);
  // The pull sets 0.5 and the same command counts it down, leaving about 0.4.
  EXPECT_EQ(state.weapons[4].idleDue, Counted(0.5f, -0.001f));

  // Released: the release is noticed at once, the throw waits for the idle time.
  double time = 10.1;
  state = Run(state, MakeMoveCommand(100, 0), 0, time);
  EXPECT_EQ(state.weapons[4].throwRelease, static_cast<float>(time));
  EXPECT_EQ(state.weapons[4].throwStart, 10.0f);
  int commands = 1;
  size_t mark = engine.log.Mark();
  // throwStart returns to 0 with the throw and ends the loop; the cap of 20 turns a grenade that
  // is never thrown into a failed check instead of an endless loop. The mark is taken again for
  // each command, so afterwards it covers only the throwing one.
  while (state.weapons[4].throwStart != 0.0f && commands < 20) {
    time += 0.1;
    mark = engine.log.Mark();
    state = Run(state, MakeMoveCommand(100, 0), 0, time);
    ++commands;
  }
  // The record's countdown of the pin pull's 0.5 in float steps of 0.1 decides the first idle that throws.
  int expected = 0;
  // From 0.4 the timer is positive for four commands (0.4, 0.3, 0.2, 0.1), and a tiny float
  // remainder can add a fifth. Repeating the same subtraction gives the exact count, where a fixed
  // number would depend on rounding.
  for (float due = Counted(0.5f, -0.001f); due > 0.0f; due = Counted(due, -0.001f)) ++expected;
  EXPECT_EQ(commands, expected + 1) << "thrown at the first idle once 0.5 s has run out";
  EXPECT_GE(commands, 5);
  EXPECT_EQ(engine.log.Args("playVoiceSoundByName", mark), std::vector<std::string>{"\"!MRAD_FIREINHOLE\", 1, 100"});
  EXPECT_EQ(state.client.weaponAnim, 2);
  EXPECT_EQ(state.client.vuser[3][1], 1.0f) << "one left";
  EXPECT_EQ(state.weapons[4].idleDue, Counted(0.75f, -0.001f));
  EXPECT_EQ(state.weapons[4].primaryReady, Counted(0.5f, -1.0f));

  // The re-draw once the idle time has run out: animation 3, an idle drawn from 10 to 15, nothing pending.
  state.weapons[4].idleDue = -0.001f;
  engine.randomFloats.push_back(12.0f);
  state = Run(state, MakeMoveCommand(100, 0), 0, time + 1);
  EXPECT_EQ(state.client.weaponAnim, 3);
  EXPECT_EQ(state.weapons[4].throwRelease, -1.0f);
  EXPECT_EQ(state.weapons[4].idleDue, Counted(12.0f, -0.001f));
}

TEST_F(Grenades, TheLastGrenadeAndTheFlashbangAreNotRedrawn) {
  // Id 4 with one carried has nothing left to draw; id 25 with two still has one after the throw
  // and must not re-draw either.
  for (auto [id, carried] : {std::pair{4, 1}, {25, 2}}) {
    PredictedState state = Held(id, carried);
    // Pin pulled at 9.0, released at 9.5 and an overdue idle: the first command, at time 10,
    // throws at once.
    state.weapons[id].throwStart = 9.0f;
    state.weapons[id].throwRelease = 9.5f;
    state.weapons[id].idleDue = -0.001f;
    state = Run(state, MakeMoveCommand(100, 0));
    EXPECT_EQ(state.client.weaponAnim, 2) << id << " thrown";
    if (carried == 1) {
      EXPECT_EQ(state.weapons[id].idleDue, Counted(0.5f, -0.001f)) << "none left: every timer 0.5";
      EXPECT_EQ(state.weapons[id].secondaryReady, Counted(0.5f, -0.001f));
    }
    // Animation 9 is a marker: a re-draw would replace it with 3. Each pass makes the idle overdue
    // again, so three chances to re-draw go by unused.
    for (int i = 0; i < 3; ++i) {
      state.weapons[id].idleDue = -0.001f;
      state.client.weaponAnim = 9;
      state = Run(state, MakeMoveCommand(100, 0));
      EXPECT_EQ(state.client.weaponAnim, 9) << id << " no re-draw";
      EXPECT_GT(state.weapons[id].throwRelease, 0.0f);
      EXPECT_EQ(state.weapons[id].throwStart, 0.0f);
    }
  }
}

TEST_F(Grenades, ASmokeGrenadeWithAReleaseOfZeroRedrawsAtTheNextIdle) {
  PredictedState state = Held(9, 1);
  state.weapons[9].throwRelease = 0.0f;
  state.weapons[9].idleDue = -0.001f;
  state = Run(state, MakeMoveCommand(100, 0));
  EXPECT_EQ(state.client.weaponAnim, 3);
  EXPECT_EQ(state.weapons[9].throwRelease, -1.0f);
}

TEST_F(Grenades, ARaisedShieldBlocksThePinAndAPulledPinBlocksTheShield) {
  PredictedState state = Held(4, 1);
  state.client.iuser[2] = 1 | 2 | 8;
  state.weapons[4].modeBits = 32;
  // The result goes into a separate record, so each of the three cases starts from the hand-set
  // state and not from the previous outcome.
  PredictedState after = Run(state, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[4].throwStart, 0.0f);
  state.weapons[4].modeBits = 0;
  state.weapons[4].throwStart = 9.0f;
  after = Run(state, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.weapons[4].modeBits & 32, 0);
  state.weapons[4].throwStart = 0.0f;
  after = Run(state, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.weapons[4].modeBits & 32, 32);
  // Read from the weapon object, so it depends on the command just above having raised the shield.
  EXPECT_EQ(W(4).MoveSpeedLimit(), 180.0f);
}

TEST_F(Grenades, TheBombPlaysBothAnimationsAtEveryIdleAndDelaysItsAttack) {
  PredictedState state = CPredictedStateBuilder(6).Owns(6, -1).Ammo(13, 1).Build();
  state.weapons[6].idleDue = -0.001f;
  for (int i = 0; i < 2; ++i) {
    const size_t mark = engine.log.Mark();
    const PredictedState after = Run(state, MakeMoveCommand(100, 0));
    EXPECT_EQ(engine.log.Args("weaponAnim", mark), (std::vector<std::string>{"1, 0", "0, 0"})) << i;
    // An overdue timer rests on its floor, max(-0.001 - 0.1, -0.001) = -0.001, so an idle delay
    // set by the weapon would show up here.
    EXPECT_EQ(after.weapons[6].idleDue, -0.001f) << "left unchanged";
  }
  const PredictedState after = Run(state, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.weapons[6].primaryReady, Counted(1.0f, -1.0f));
  EXPECT_EQ(W(6).MoveSpeedLimit(), 250.0f);
  EXPECT_EQ(W(6).InventoryGroup(), 5);
}

}  // namespace
