// The studio engine's state in the test engine: models, the entity being drawn, player records, times,
// the engine's matrices, and what each draw handed over.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"

// A model the engine knows, with its file's bytes.
struct CTestModel {
  ModelRecord record{};
  std::vector<uint8_t> data;  // aligned storage for the file
};

// What one drawSubModel saw.
struct CDrawnSubModel {
  int bodyPart = -1;
  int faceFlags = 0;
  int renderMode = 0;
  int renderAmount = 0;
  std::vector<std::array<float, 12>> bones;  // the engine's bone matrices of that moment, row by row
  std::vector<std::array<float, 12>> light;
};

struct CDrawnShadow {
  int sprite = 0;
  float corners[4][3]{};
};

class CStudioWorld {
 public:
  CStudioWorld();
  void Reset();

  // A studio model under a model index (0: none) and its name; loadModel and modelByName find it by name.
  ModelRecord* AddModel(int index, const std::string& name, const std::vector<uint8_t>& file);
  CTestModel* Find(const ModelRecord* model);

  // Scripted state.
  EntityRecord* current = nullptr;  // currentEntity
  PlayerAnimRecord playerRecords[64]{};
  EntityStateRecord playerStates[64]{};
  ModelRecord* playerModels[64]{};
  int frameCount = 0;
  double currentTime = 0.0, previousTime = 0.0;
  float viewOrigin[3]{}, viewUp[3]{0, 0, 1}, viewRight[3]{0, -1, 0}, viewForward[3]{1, 0, 0};
  int accelerated = 1;                   // isAccelerated
  int boundsVisible = 1;                 // boundsVisible
  int faceFlags = 0;                     // what setFaceFlags forced last
  int renderMode = 0, renderAmount = 0;  // setRenderMode, setRenderAmount
  int drawnCounter = 0, totalCounter = 0;
  ModelRecord shellSprite{};
  bool recordDraws = true;       // off: drawSubModel keeps nothing (no allocation)
  std::function<void()> onDraw;  // runs inside each drawSubModel

  // The engine's storage.
  BoneMatrix bones[kStudioMaxBones]{};
  BoneMatrix light[kStudioMaxBones]{};
  BoneMatrix alias[1]{};
  BoneMatrix rotation[1]{};
  StudioHeader* header = nullptr;      // setHeader
  ModelRecord* renderModel = nullptr;  // setRenderModel
  StudioBodyPart bodyPart{};
  StudioSubModel subModel{};

  // Cache slots filled by loadIntoCache from the game files, and allocCleared's blocks.
  std::map<void*, std::vector<uint8_t>> cache;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  int loads = 0;

  // What the draws handed over.
  std::vector<CDrawnSubModel> draws;
  std::vector<CDrawnShadow> shadows;

  std::map<int, std::unique_ptr<CTestModel>> models;
  std::map<std::string, CTestModel*> byName;
};
