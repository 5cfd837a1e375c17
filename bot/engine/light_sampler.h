// LightSampler: the world model that light sampling reads, taken from the first player movement of a level.
#pragma once

namespace bot {

class LightSampler {
 public:
  static LightSampler& instance() {
    static LightSampler s;
    return s;
  }
  void* world_model = nullptr;

 private:
  LightSampler() = default;
};

inline LightSampler& light_sampler() { return LightSampler::instance(); }

}  // namespace bot
