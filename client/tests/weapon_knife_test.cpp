// The knife: slashes alternate their animations, the thrust, the shield, the idle and the follow-up swing.
#include "prediction/weapon_classes.h"
#include "tests/weapon_classes_fixture.h"

namespace {

class Knife : public CWeaponClassTest {
 protected:
  // Bits 1 and 2 let the player fire and clear the freeze flag, so they are the default here;
  // adding 8 hands over the shield. The clip of -1 marks a weapon that holds no rounds.
  PredictedState Held(int32_t extra = 1 | 2) {
    PredictedState s = CPredictedStateBuilder(29).Owns(29, -1).ExtraBits(extra).Build();
    return s;
  }
  CKnife& K() { return static_cast<CKnife&>(W(29)); }
};

// The animation follows the parity of the strike count in iuser[0] before the slash: counts 0, 1
// and 2 give 6, 7 and 6, and each slash then adds one.
TEST_F(Knife, ThreeSlashesFromTakeOutPlaySixSevenSix) {
  PredictedState state = Held();
  const int expected[] = {6, 7, 6};
  for (int i = 0; i < 3; ++i) {
    // A slash leaves 0.35 - 0.1 = 0.25 s on the primary timer, which would hold back the next one,
    // so every turn makes the timer ready again.
    state.weapons[29].primaryReady = -0.5f;
    state.client.weaponAnim = 0;
    state = Run(state, MakeMoveCommand(100, kButtonAttack));
    EXPECT_EQ(state.client.weaponAnim, expected[i]) << i;
    EXPECT_EQ(state.weapons[29].primaryReady, Counted(0.35f, -1.0f));
    EXPECT_EQ(state.weapons[29].secondaryReady, Counted(0.5f, -0.001f));
    EXPECT_EQ(state.weapons[29].idleDue, Counted(2.0f, -0.001f));
  }
  EXPECT_EQ(state.weapons[29].iuser[0], 3) << "strike count";

  // A negative odd count plays nothing but still counts and times.
  state.weapons[29].iuser[0] = -3;
  // In C++ -3 % 2 is -1, neither 0 nor 1, so neither slash animation matches and the 9 set below
  // survives.
  state.weapons[29].primaryReady = -0.5f;
  state.client.weaponAnim = 9;
  state = Run(state, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(state.client.weaponAnim, 9);
  EXPECT_EQ(state.weapons[29].iuser[0], -2);
}

TEST_F(Knife, ThrustKeepsTheIdleAndTheShieldTakesTheSecondaryAttack) {
  PredictedState state = Held();
  // The thrust leaves the idle timer alone: 7.0 only loses the command's 0.1 s, where a slash
  // would have set it to 2.0.
  state.weapons[29].idleDue = 7.0f;
  PredictedState after = Run(state, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.client.weaponAnim, 5);
  EXPECT_EQ(after.weapons[29].primaryReady, Counted(1.0f, -1.0f));
  EXPECT_EQ(after.weapons[29].secondaryReady, Counted(1.0f, -0.001f));
  EXPECT_EQ(after.weapons[29].idleDue, Counted(7.0f, -0.001f));

  PredictedState shield = Held(1 | 2 | 8);
  after = Run(shield, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.client.weaponAnim, 5) << "raise";
  EXPECT_EQ(after.weapons[29].modeBits & 32, 32);
  EXPECT_STREQ(player.poseName, "shielded");
  EXPECT_EQ(K().MoveSpeedLimit(), 180.0f);
  EXPECT_EQ(after.weapons[29].idleDue, Counted(0.6f, -0.001f));
  // Starts again from shield rather than from after, so that no timer set by the raise carries
  // over; bit 32 in the record is what makes this press lower the shield.
  shield.weapons[29].modeBits = 32;
  after = Run(shield, MakeMoveCommand(100, kButtonAttack2));
  EXPECT_EQ(after.client.weaponAnim, 6) << "lower";
  EXPECT_STREQ(player.poseName, "shieldknife");
  EXPECT_EQ(K().MoveSpeedLimit(), 250.0f);

  shield.weapons[29].modeBits = 0;
  after = Run(shield, MakeMoveCommand(100, kButtonAttack));
  EXPECT_EQ(after.client.weaponAnim, 2) << "a slash with a shield";
  EXPECT_EQ(after.weapons[29].primaryReady, Counted(1.0f, -1.0f));
  EXPECT_EQ(after.weapons[29].secondaryReady, Counted(1.2f, -0.001f));
}

TEST_F(Knife, IdleWaitsForALoweredShieldAndSwingAgainChangesNothing) {
  PredictedState state = Held();
  state.weapons[29].idleDue = -0.001f;
  state.client.weaponAnim = 9;
  PredictedState after = Run(state, MakeMoveCommand(100, 0));
  EXPECT_EQ(after.client.weaponAnim, 0);
  EXPECT_EQ(after.weapons[29].idleDue, Counted(20.0f, -0.001f));

  // SwingAgain is called directly on the object, outside a command, so nothing counts the timers
  // down and the values must come back exactly as set.
  K().strikeCount = 4;
  K().primaryReady = 0.25f;
  K().secondaryReady = 0.5f;
  K().idleDue = 0.75f;
  const size_t mark = engine.log.Mark();
  K().SwingAgain();
  EXPECT_EQ(engine.log.Count("weaponAnim", mark), 0);
  EXPECT_EQ(K().strikeCount, 4);
  EXPECT_EQ(K().primaryReady, 0.25f);
  EXPECT_EQ(K().secondaryReady, 0.5f);
  EXPECT_EQ(K().idleDue, 0.75f);
  EXPECT_FALSE(K().MayDrop());
  EXPECT_EQ(K().InventoryGroup(), 3);
}

}  // namespace
