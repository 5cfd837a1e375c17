// The light-level query at a point and the light levels of every node, on the worker pool or inline.
#include <cmath>

#include "console/convar.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "graph/graph.h"

namespace bot {

LightLevelInputs LightLevelInputs::Capture() {
  LightLevelInputs in;
  Game& g = game();
  in.flags = g.flags.word();
  in.enabled = cv("graph_light").value() > 0.0f;
  in.world = light_sampler().world_model.load();
  // The dedicated-server answer matters only to the first choice; asking it costs an engine call.
  in.dedicated = light_sampler().variant() == world::LightVariant::None && g.IsDedicatedServer();
  return in;
}

float LightLevelAt(const tstd::Vec3D& point) { return LightLevelAt(point, LightLevelInputs::Capture()); }

float LightLevelAt(const tstd::Vec3D& point, const LightLevelInputs& in) {
  if ((in.flags & static_cast<uint32_t>(GameFlag::Legacy)) != 0 || !in.enabled || in.world == nullptr)
    return kLightUnmeasured;
  if (world::ReadPointer(in.world, world::kLightData) == nullptr) return kLightNoData;
  tstd::Vec3D end(point.x, point.y, point.z - 2048.0f);
  LightSampler& sampler = light_sampler();
  world::LightVariant variant = sampler.EnsureVariant(LightEngineFacts{in.flags, in.dedicated});
  ColourSums sums;
  if (!LightSampler::SampleWorld(variant, in.world, point, end, sums)) return kLightUnmeasured;
  auto average = static_cast<int32_t>((static_cast<int64_t>(sums.red) + sums.green + sums.blue) / 3);
  // Light styles darker than black still read as black.
  if (average < 0) average = 0;
  if (average > 75) average = 75;
  return 100.0f * std::sqrt(static_cast<float>(average) / 75.0f);
}

void Graph::InitLightLevels(tstd::ThreadPool* pool) {
  bool idle = false;
  if (!lightQueued.compare_exchange_strong(idle, true)) return;
  LightLevelInputs inputs = LightLevelInputs::Capture();
  if (pool != nullptr && pool->worker_count() > 0) pool->enqueue([inputs] { graph().ComputeLightLevels(inputs); });
  else ComputeLightLevels(inputs);
}

void Graph::ComputeLightLevels() { ComputeLightLevels(LightLevelInputs::Capture()); }

void Graph::ComputeLightLevels(const LightLevelInputs& inputs) {
  for (Node& n : nodes) n.light = LightLevelAt(tstd::Vec3D(n.origin.x, n.origin.y, n.origin.z + 16.0f), inputs);
  lightReady.exchange(true);
  LightStyles::instance().capturing.store(false, std::memory_order_relaxed);
  lightQueued.store(false);
}

}  // namespace bot
