// The event handlers linked in, over the test engine with a box world, its temporary entities and the materials.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pending.h"
#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "hud/hud.h"
#include "hud/weapon_registry.h"
#include "prediction/player_move.h"
#include "prediction/weapon_event_handlers.h"
#include "prediction/weapon_events.h"
#include "tests/testengine/box_world_host.h"
#include "tests/unit_fixture.h"

class CEventTest : public CUnitTest {
 protected:
  static constexpr int kLocal = 1;   // the local player's entity
  static constexpr int kRemote = 2;  // another player's

  void SetUp() override {
    CUnitTest::SetUp();
    engine.files.Add(
        "sound/materials.txt",
        "M METAL\nD DIRT\nV VENT\nG GRATE\nT TILE\nS SLOSH\nN SNOW\nW WOOD\nP GLASS\nY GLASSY\nC CONCRETE\n");
    world.host = &host;
    const float far[3] = {0, 0, 0};
    move = world.NewPlayer(far);
    PlayerMove_Init(move.get());  // the materials the surface sounds are looked up in
    StartHud();
    engine.world = &world;
    engine.cvars.Register("r_decals", "4096", 0);  // the engine's own
    engine.localPlayerIndex = kLocal;
    engine.localViewOffset[2] = 20.0f;  // the predicted view height, told apart from 17 and 12
    engine.time = 100.0f;
    g_client.time = 100.0f;
    SpectatorState = SpectatorStateRecord{};
    PredictionOutputs = PredictionOutputsRecord{};
    g_weaponRegistry.shotCounter = 0;
    WeaponEvents_NewLevel();  // each test is a level of its own: no decal reset or corpse from the one before
    g_client.rifleShell = engine.AddModel("models/rshell.mdl");
    g_client.pistolShell = engine.AddModel("models/pshell.mdl");
    g_client.shotgunShell = engine.AddModel("models/shotgunshell.mdl");
    for (const char* puff : {"sprites/wall_puff1.spr", "sprites/wall_puff2.spr", "sprites/wall_puff3.spr",
                             "sprites/wall_puff4.spr", "sprites/black_smoke1.spr", "sprites/black_smoke2.spr",
                             "sprites/black_smoke3.spr", "sprites/black_smoke4.spr"})
      engine.AddModel(puff, 4);
  }

  // A world brush between x0 and x1 across the line of fire.
  void Board(float x0, float x1, const char* texture) {
    const float mins[3] = {x0, -256, -256}, maxs[3] = {x1, 256, 256};
    world.AddBrush(mins, maxs, kContentsSolid, texture);
  }

  // A shooter's event at the origin looking along +x.
  static EventArgs Args(int shooter) {
    EventArgs a{};
    a.entityIndex = shooter;
    return a;
  }

  int Count(const char* entry) const { return engine.log.Count(entry, mark); }
  std::vector<std::string> Calls(const char* entry) const { return engine.log.Args(entry, mark); }
  void Mark() { mark = engine.log.Mark(); }

  CTestEngineBoxHost host{engine};
  CBoxWorld world;
  std::unique_ptr<PlayerMoveState> move;
  size_t mark = 0;
};
