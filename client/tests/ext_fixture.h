// A test engine with the extension service, the library's code linked in, started with or without the mobile interface.
#pragma once

#include <gtest/gtest.h>

#include "core/bridge.h"
#include "core/entry_points.h"
#include "tests/testengine/test_engine.h"
#include "tests/unit_fixture.h"

class CExtTest : public testing::Test {
 protected:
  void SetUp() override {
    engine.Reset();
    // The bridge outlives a test: each starts as a fresh engine would.
    g_bridge.mobileFlag = 0;
    g_bridge.gameMenu = nullptr;
    ForgetEarlierFrames();
  }

  void Start(bool mobile) {
    ASSERT_EQ(Initialize(&engine.table, kEngineTableVersion), 1);
    ASSERT_EQ(HUD_GetRenderInterface(kRenderInterfaceVersion, &engine.render), 1);
    if (mobile) HandOverMobile();
    HUD_Init();
    HUD_VidInit();
  }
  void HandOverMobile() { ASSERT_EQ(HUD_MobilityInterface(&engine.mobile), 0); }

  CTestEngine& engine = TestEngine();
};
