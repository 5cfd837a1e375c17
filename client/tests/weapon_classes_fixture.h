// The 29 real weapon classes linked in, driven one command at a time through the per-command export.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/pending.h"
#include "hud/hud.h"
#include "prediction/weapon_world.h"
#include "tests/shared_random_reference.h"
#include "tests/testengine/call_log.h"
#include "tests/testengine/prediction_records.h"
#include "tests/unit_fixture.h"
#include "tests/weapon_world_events.h"

class CWeaponClassTest : public CUnitTest {
 protected:
  static constexpr float kDt = 0.1f;  // every command lasts 100 ms
  static constexpr double kTime = 10.0;

  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    g_hud.m_lastFov = 90.0f;
    LastView = LastViewRecord{};
    BuildWeaponWorld(engine);
    // Burst times live only in the objects: no test inherits a burst from the one before.
    for (int id = 0; id < kWeaponIds; ++id)
      if (CBasePlayerWeapon* w = WeaponById(id)) w->pistolBurstTime = w->rifleBurstTime = 0.0f;
    // Settle the remembered health so that no command below takes a weapon out by itself.
    PredictedState settle = CPredictedStateBuilder(28).Build();
    settle.client.viewModel = 0;
    Run(settle, MakeMoveCommand(100, 0));
  }

  PredictedState Run(const PredictedState& before, const MoveCommand& command, uint32_t seed = 0, double time = kTime) {
    PredictedState in = before;
    PredictedState out = before;
    MoveCommand c = command;
    HUD_PostRunCmd(&in, &out, &c, 1, time, seed);
    return out;
  }

  // The after-record's countdown of a timer set to `value` during the command.
  static float Counted(float value, float floor) { return std::max(value - kDt, floor); }

  // The event script each weapon fires (the Elite's first shot is the left pistol's).
  static const char* Script(int id) {
    static const char* const kScripts[kWeaponIds] = {nullptr,
                                                     "events/p228.sc",
                                                     nullptr,
                                                     "events/scout.sc",
                                                     nullptr,
                                                     "events/xm1014.sc",
                                                     nullptr,
                                                     "events/mac10.sc",
                                                     "events/aug.sc",
                                                     nullptr,
                                                     "events/elite_left.sc",
                                                     "events/fiveseven.sc",
                                                     "events/ump45.sc",
                                                     "events/sg550.sc",
                                                     "events/galil.sc",
                                                     "events/famas.sc",
                                                     "events/usp.sc",
                                                     "events/glock18.sc",
                                                     "events/awp.sc",
                                                     "events/mp5n.sc",
                                                     "events/m249.sc",
                                                     "events/m3.sc",
                                                     "events/m4a1.sc",
                                                     "events/tmp.sc",
                                                     "events/g3sg1.sc",
                                                     nullptr,
                                                     "events/deagle.sc",
                                                     "events/sg552.sc",
                                                     "events/ak47.sc",
                                                     nullptr,
                                                     "events/p90.sc",
                                                     nullptr};
    return id >= 0 && id < kWeaponIds && kScripts[id] ? kScripts[id] : "";
  }

  // "flags, index, delay, origin, angles, float 1, float 2, int 1, int 2, flag 1, flag 2" as the engine logs it,
  // for weapon id's event script.
  static std::string EventLine(int id, float f1, float f2, int i1, int i2, int b1, int b2) {
    return "1, " + Fmt(static_cast<int>(TestEngine().EventIndex(Script(id)))) + ", 0, (0 0 0), (0 0 0), " + Fmt(f1) +
           ", " + Fmt(f2) + ", " + Fmt(i1) + ", " + Fmt(i2) + ", " + Fmt(b1) + ", " + Fmt(b2);
  }

  static void Offset(uint32_t seed, float spread, float& x, float& y) {
    reference::Pair(seed, x, y);
    x *= spread;
    y *= spread;
  }

  CBasePlayerWeapon& W(int id) { return *WeaponById(id); }
  CBasePlayer& player = *LocalPlayerObject();
};
