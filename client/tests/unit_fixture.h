// The library's code linked into the test, driven by a fresh test engine.
#pragma once

#include <gtest/gtest.h>

#include "core/entry_points.h"
#include "hud/hud.h"
#include "tests/testengine/test_engine.h"

class CUnitTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.Reset();
    // The weapon and button bits come from the engine with each frame; no frame has run yet.
    g_hud.m_weaponBits = 0;
    g_hud.m_keyBits = 0;
  }

  void StartHud(bool vidInit = true) {
    ASSERT_EQ(Initialize(&engine.table, kEngineTableVersion), 1);
    ASSERT_EQ(HUD_GetRenderInterface(kRenderInterfaceVersion, &engine.render), 1);
    ASSERT_EQ(HUD_MobilityInterface(&engine.mobile), 0);
    HUD_Init();
    if (vidInit) HUD_VidInit();
  }

  CTestEngine& engine = TestEngine();
};
