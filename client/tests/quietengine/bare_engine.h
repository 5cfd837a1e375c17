// A quiet engine for the fuzz target and the benchmark: just enough of the engine and studio tables for a draw.
#pragma once

#include <vector>

#include "core/engine/engine.h"

struct BareStudioEngine {
  EntityRecord entity{};  // the entity being drawn
  EntityRecord viewModel{};
  EntityStateRecord playerStates[64]{};
  PlayerAnimRecord playerRecords[64]{};
  ModelRecord* playerModel = nullptr;  // every player's model
  ModelRecord* weapon = nullptr;       // model index 1
  int frameCount = 0;
  double currentTime = 1.0, previousTime = 0.99;
  int accelerated = 1;
  BoneMatrix bones[kStudioMaxBones]{}, light[kStudioMaxBones]{}, alias[1]{}, rotation[1]{};
  int drawn = 0, total = 0;
  int subModelsDrawn = 0;
  std::vector<void*> blocks;            // allocCleared's, freed by Clear
  void* groupData[kStudioMaxGroups]{};  // what the cache slots hold
};

// The one bare engine; Install copies its tables into the library's bridge.
BareStudioEngine& BareEngine();
void InstallBareEngine();
void ClearBareEngine();
