// The light-level query at a point and the light levels of every node, on the worker pool or inline.
#include <atomic>
#include <cmath>

#include "engine/convar.h"
#include "engine/game.h"
#include "engine/light_sampler.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "support/fatal.h"
#include "support/thread_pool.h"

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

// A light computation on a worker: it samples a copy of the origins into its own buffer, and the server thread
// takes the result only while the graph is still the one it was made for.
struct Graph::LightJob {
  uint32_t generation = 0;
  LightLevelInputs inputs;
  tstd::Array<tstd::Vec3D> points;
  tstd::Array<float> levels;
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::atomic<int32_t> owners{2};  // the graph and the worker; the last one out deletes it

  void Run() {
    for (size_t i = 0; i < points.length(); ++i) {
      if (cancel.load(std::memory_order_relaxed)) return;
      levels[i] = LightLevelAt(points[i], inputs);
    }
  }
  void Release() {
    if (owners.fetch_sub(1) == 1) delete this;
  }
};

void Graph::InitLightLevels(tstd::ThreadPool* pool) {
  PollLightLevels();
  bool idle = false;
  if (!lightQueued.compare_exchange_strong(idle, true)) return;
  LightLevelInputs inputs = LightLevelInputs::Capture();
  if (pool == nullptr || pool->worker_count() == 0) {
    ComputeLightLevels(inputs);
    return;
  }
  LightJob* job = new LightJob;
  job->generation = generation.load();
  job->inputs = inputs;
  if (!job->points.resize(nodes.length()) || !job->levels.resize(nodes.length()))
    tstd::fatal_error("Array: reserve failed");
  for (size_t i = 0; i < nodes.length(); ++i)
    job->points[i] = tstd::Vec3D(nodes[i].origin.x, nodes[i].origin.y, nodes[i].origin.z + 16.0f);
  lightJob_ = job;
  pool->enqueue([job] {
    job->Run();
    job->done.store(true, std::memory_order_release);
    job->Release();
  });
}

void Graph::PollLightLevels() {
  LightJob* job = lightJob_;
  if (job == nullptr || !job->done.load(std::memory_order_acquire)) return;
  if (!job->cancel.load() && job->generation == generation.load() && job->points.length() == nodes.length()) {
    for (size_t i = 0; i < nodes.length(); ++i) nodes[i].light = job->levels[i];
    lightReady.exchange(true);
    LightStyles::instance().capturing.store(false, std::memory_order_relaxed);
  }
  lightJob_ = nullptr;
  job->Release();
  lightQueued.store(false);
}

void Graph::CancelLightLevels() {
  LightJob* job = lightJob_;
  if (job == nullptr) return;
  // Marked stale and let go; the job checks the mark before each sample, and the level end waits (bounded) for the
  // pool before the engine frees the world it samples.
  job->cancel.store(true);
  lightJob_ = nullptr;
  job->Release();
  lightQueued.store(false);
}

void Graph::ComputeLightLevels() { ComputeLightLevels(LightLevelInputs::Capture()); }

void Graph::ComputeLightLevels(const LightLevelInputs& inputs) {
  for (Node& n : nodes) n.light = LightLevelAt(tstd::Vec3D(n.origin.x, n.origin.y, n.origin.z + 16.0f), inputs);
  lightReady.exchange(true);
  LightStyles::instance().capturing.store(false, std::memory_order_relaxed);
  lightQueued.store(false);
}

}  // namespace bot
