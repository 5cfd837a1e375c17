// LightSampler: the world model of the level and the lightmap colour where a segment first meets a lit surface.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/world_model.h"
#include "support/vector.h"

namespace bot {

// Red, green and blue of one lightmap sample, summed over its light styles and shifted right by 8.
struct ColourSums {
  int32_t red = 0, green = 0, blue = 0;
};

// What the variant choice needs of the game, taken on the server thread.
struct LightEngineFacts {
  uint32_t flags = 0;      // GameFlags word
  bool dedicated = false;  // Game::IsDedicatedServer
};

class LightSampler {
 public:
  // A BSP walk never goes deeper, nor visits more nodes than the array holds; a damaged or misread tree (a loop,
  // a node shared by two parents) ends its branch there.
  static constexpr int kMaxDepth = 1024;

  static LightSampler& instance();

  // Follows the segment through the chosen variant's BSP; true when a lit surface was met (the sums then hold its
  // light). False without a world model, a variant, or a lit surface; the sums are then unchanged.
  bool Sample(const tstd::Vec3D& start, const tstd::Vec3D& end);
  // The same for any variant and world, with the sums written to `out`; reentrant.
  static bool SampleWorld(world::LightVariant variant, const void* world, const tstd::Vec3D& start,
                          const tstd::Vec3D& end, ColourSums& out);
  // The first rule of the choice that applies, for a world model and the game's facts.
  static world::LightVariant ChooseVariant(const void* world, const LightEngineFacts& facts);
  // Chooses once per process; later calls give the first answer.
  world::LightVariant EnsureVariant(const LightEngineFacts& facts);
  world::LightVariant variant() const { return static_cast<world::LightVariant>(variant_.load()); }
  // Tests and benchmarks choose again.
  void ForgetVariant() { variant_.store(static_cast<int32_t>(world::LightVariant::None)); }

  // The engine's world model of the level: set by the first player movement, forgotten at level start.
  std::atomic<void*> world_model{nullptr};
  ColourSums sums;  // the last hit's light

 private:
  LightSampler() = default;
  std::atomic<int32_t> variant_{static_cast<int32_t>(world::LightVariant::None)};
};

inline LightSampler& light_sampler() { return LightSampler::instance(); }

}  // namespace bot
