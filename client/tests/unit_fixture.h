// The library's code linked into the test, driven by a fresh test engine.
#pragma once

#include <gtest/gtest.h>

#include "core/entry_points.h"
#include "hud/hud.h"
#include "hud/spectator_state.h"
#include "tests/testengine/test_engine.h"

// What each frame brings (weapon and button bits, the intermission flag, the parsed HUD colour) stays from an
// earlier test's frames, and the spectator state, which a level change sets anew, from its level; a test starts
// before any frame, as at load.
inline void ForgetEarlierFrames() {
  g_hud.m_weaponBits = 0;
  g_hud.m_keyBits = 0;
  g_hud.m_intermission = 0;
  g_hud.m_hudColor = 0xFFA000;  // hud_color "255 160 0"
  SpectatorState = SpectatorStateRecord{};
}

class CUnitTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.Reset();
    ForgetEarlierFrames();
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
