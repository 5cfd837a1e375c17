// The extension layer with the studio interface, the two model extensions and weapon replacement on: a level
// whose world is model 1, the local player 1 alive in team 1, and the standard models the engine can load.
#pragma once

#include <string>
#include <vector>

#include "core/prediction_outputs.h"
#include "core/spectator_state.h"
#include "extensions/minmodels.h"
#include "hud/hud.h"
#include "hud/weapon_registry.h"
#include "tests/ext_fixture.h"
#include "tests/quietengine/model_builder.h"

class CMinModelsTest : public CExtTest {
 protected:
  void SetUp() override {
    CExtTest::SetUp();
    SpectatorState = SpectatorStateRecord{};
    PredictionOutputs = PredictionOutputsRecord{};
    g_weaponRegistry = HudWeaponRegistry{};
    for (int i = 1; i <= kMaxHudPlayers; ++i) g_hudPlayers[i] = HudPlayerRecord{};
    engine.ext.Offer({"ORZA_ModelOriginalName", "ORZA_FS_IsDownloaded"});
    Start(true);
    ClientStudioInterface* client = nullptr;
    ASSERT_EQ(HUD_GetStudioModelInterface(kStudioInterfaceVersion, &client, &engine.studio), 1);
    engine.cvars.Set("orza_minmodels_weapons", "1");
    engine.localPlayerIndex = 1;
    g_hud.m_health.m_iHealth = 100;
    World("maps/de_dust2.bsp");
  }

  ModelRecord* World(const std::string& name) { return engine.studioWorld.AddModel(1, name, {}); }
  // A studio model under an index (0: known by name only) whose file names only what it is given.
  ModelRecord* Model(int index, const std::string& name, const std::string& internal = "model",
                     const std::vector<ModelBodyPart>& parts = {}, const std::vector<std::string>& textures = {}) {
    return engine.studioWorld.AddModel(index, name, CModelBuilder::NamesOnly(internal, parts, textures));
  }
  ModelRecord* Standard(const std::string& path) { return Model(0, path, path); }
  void Downloaded(const std::string& path) { engine.ext.downloadedPaths.insert(path); }

  // A player entity carrying a weapon model, at a position.
  EntityRecord* Player(int index, int weaponModel, float x) {
    EntityRecord* e = engine.Entity(index);
    e->player = 1;
    e->curState.weaponModel = weaponModel;
    e->origin[0] = x;
    return e;
  }
  // A world entity showing a model.
  EntityRecord* Thing(int index, ModelRecord* model, int modelIndex, float x) {
    EntityRecord* e = engine.Entity(index);
    e->player = 0;
    e->model = model;
    e->curState.modelIndex = modelIndex;
    e->origin[0] = x;
    return e;
  }
  void Frame(float time) {
    engine.time = time;
    MinModels_Frame();
  }
};
