// The weapon prediction linked in, with the two test weapons filed over ids 28 and 26.
#pragma once

#include <gtest/gtest.h>

#include <new>

#include "core/pending.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "prediction/shared_random.h"
#include "prediction/weapon_world.h"
#include "tests/testengine/prediction_records.h"
#include "tests/unit_fixture.h"
#include "tests/weapon_test_classes.h"
#include "tests/weapon_world_events.h"

inline CTestRifle g_testRifle;
inline CTestPistol g_testPistol;

class CWeaponTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    g_hud.m_lastFov = 90.0f;
    LastView = LastViewRecord{};
    BeforeWorld();
    BuildWeaponWorld(engine, [] {
      // The pool keeps two blocks beyond the world's thirty: exactly these two.
      PrepWeaponEntity(&g_testRifle, LocalPlayerObject());
      PrepWeaponEntity(&g_testPistol, LocalPlayerObject());
    });
    // The test's own weapons outlive the test: each test gets them as the world's build prepared them.
    Fresh(g_testRifle);
    Fresh(g_testPistol);
    // So does the view-model animation memory; it starts at 0 as at the library's start.
    SetPredicting(0);
    SendWeaponAnimation(0, 0, 0, 1);
    ASSERT_EQ(WeaponById(CTestRifle::kId), &g_testRifle);
    ASSERT_EQ(WeaponById(CTestPistol::kId), &g_testPistol);
  }
  virtual void BeforeWorld() {}

  // A new object of the class in the weapon's pool block, prepared again.
  template <class Weapon>
  static void Fresh(Weapon& weapon) {
    EntityVars* vars = weapon.vars;
    CBasePlayer* owner = weapon.owner;
    weapon.~Weapon();
    new (&weapon) Weapon();
    *vars = EntityVars{};
    weapon.vars = vars;
    weapon.LoadResources();
    weapon.Setup();
    weapon.owner = owner;
  }

  // One command as the engine runs it: the after-record starts as the movement left it (here: the before-record).
  PredictedState Run(const PredictedState& before, const MoveCommand& command, int predicting = 1, double time = 10.0,
                     uint32_t seed = 0) {
    PredictedState in = before;
    PredictedState out = before;
    MoveCommand c = command;
    HUD_PostRunCmd(&in, &out, &c, predicting, time, seed);
    return out;
  }

  CTestRifle& rifle = g_testRifle;
  CTestPistol& pistol = g_testPistol;
  CBasePlayer& player = *LocalPlayerObject();
};
