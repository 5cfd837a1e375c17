// What the spectator fuzz targets share: the spectator HUD started once, and one frame of it.
#pragma once

#include "core/bridge.h"
#include "core/director_camera.h"
#include "core/engine/engine.h"
#include "core/pending.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "tests/quietengine/quiet_engine.h"

// The spectator HUD and its two neighbours start once; each input then begins from a fresh spectator state.
inline void StartSpectatorHud() {
  static const bool started = [] {
    g_hud.m_spectator.Init();
    g_hud.m_spectator.VidInit();
    g_hud.m_scenario.Init();
    return true;
  }();
  (void)started;
  SpectatorState = SpectatorStateRecord{};
  DirectorCamera = DirectorCameraRecord{};
}

// A frame: players and objects handed over, both view passes' triangles, then the HUD elements' drawing.
inline void SpectatorFrame(float time) {
  g_client.time = time;
  for (int i = 1; i <= 32; ++i) {
    EntityRecord* e = Engine().entityByIndex(i);
    if (!e) continue;
    e->player = i % 4 != 0;
    e->curState.solid = static_cast<int16_t>(i % 3);
    e->origin[0] = static_cast<float>(i * 97 % 2000) - 1000.0f;
    e->origin[1] = static_cast<float>(i * 53 % 2000) - 1000.0f;
    TrackOverviewEntity(e->player ? 1 : 0, e, i % 2 ? "models/w_c4.mdl" : "models/hostage.mdl");
  }
  for (int pass = 0; pass < 2; ++pass) {
    OverviewViewPass = pass;
    DrawOverviewScene();
  }
  g_hud.m_spectator.Draw(time);
  g_hud.m_spectatorGui.Draw(time);
  g_hud.m_scenario.Draw(time);
}
