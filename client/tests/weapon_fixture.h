// The weapon prediction linked in, with the two test weapons filed over ids 28 and 26.
#pragma once

#include <gtest/gtest.h>

#include "core/pending.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "prediction/prediction_outputs.h"
#include "prediction/shared_random.h"
#include "prediction/weapon_world.h"
#include "tests/testengine/prediction_records.h"
#include "tests/unit_fixture.h"
#include "tests/weapon_test_classes.h"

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
    InitClientWeapons();
    // The pool keeps two blocks beyond the world's thirty: exactly these two.
    if (WeaponById(CTestRifle::kId) != &g_testRifle) PrepWeaponEntity(&g_testRifle, LocalPlayerObject());
    if (WeaponById(CTestPistol::kId) != &g_testPistol) PrepWeaponEntity(&g_testPistol, LocalPlayerObject());
    ASSERT_EQ(WeaponById(CTestRifle::kId), &g_testRifle);
    ASSERT_EQ(WeaponById(CTestPistol::kId), &g_testPistol);
  }
  virtual void BeforeWorld() {}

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
