// The studio renderer linked into the test, with the HUD started and the studio interface exchanged.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/studio/studio_renderer.h"
#include "tests/quietengine/model_builder.h"
#include "tests/unit_fixture.h"

constexpr float kHalfPi = 1.5707963f;

class CStudioTest : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    StartHud();
    ASSERT_EQ(HUD_GetStudioModelInterface(kStudioInterfaceVersion, &client, &engine.studio), 1);
    entity = engine.Entity(5);
    world().current = entity;
    world().currentTime = 10.0;
    world().previousTime = 9.9;
  }

  CStudioWorld& world() { return engine.studioWorld; }
  CGameStudioModelRenderer& renderer() { return g_studioRenderer; }

  // Puts the model on the entity and under model index `index`.
  ModelRecord* Give(const CModelBuilder& builder, int index = 10) {
    ModelRecord* model = world().AddModel(index, builder.name, builder.Build());
    entity->model = model;
    return model;
  }

  // A header of the renderer's own for calling single operations.
  StudioHeader* UseHeader(ModelRecord* model) {
    StudioHeader* header = reinterpret_cast<StudioHeader*>(world().Find(model)->data.data());
    renderer().m_header = header;
    renderer().m_renderModel = model;
    renderer().m_entity = entity;
    renderer().m_currentTime = world().currentTime;
    renderer().m_previousTime = world().previousTime;
    renderer().BuildEntityTransform();
    return header;
  }

  // The pose of sequence 0 at frame f for the model on the entity.
  BonePose PoseAt(ModelRecord* model, float f, int sequence = 0) {
    StudioHeader* h = UseHeader(model);
    auto* seq =
        reinterpret_cast<const StudioSequence*>(reinterpret_cast<const uint8_t*>(h) + h->sequenceIndex) + sequence;
    BonePose pose{};
    renderer().ComputeSequencePose(pose, seq, renderer().FindSequenceAnim(model, seq), f);
    return pose;
  }

  // Entries from a mark on whose names start with one of the prefixes.
  std::vector<std::string> Calls(size_t mark, std::vector<std::string> prefixes = {"studioApi."}) {
    std::vector<std::string> out;
    for (const std::string& entry : engine.log.Entries(mark)) {
      for (const std::string& p : prefixes) {
        if (entry.rfind(p, 0) == 0) {
          out.push_back(entry);
          break;
        }
      }
    }
    return out;
  }

  ClientStudioInterface* client = nullptr;
  EntityRecord* entity = nullptr;
};

// A bone matrix as 12 floats, row by row.
inline std::array<float, 12> Rows(std::initializer_list<float> values) {
  std::array<float, 12> out{};
  size_t i = 0;
  for (float v : values) out[i++] = v;
  return out;
}

inline void ExpectMatrix(const std::array<float, 12>& actual, const std::array<float, 12>& expected,
                         const std::string& what, float tolerance = 1e-4f) {
  for (int i = 0; i < 12; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " entry [" << i / 4 << "][" << i % 4 << "]";
  }
}
