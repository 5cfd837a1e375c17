// LightSampler: the light styles the engine sets and the world model that light sampling reads.
#pragma once

#include <cstdint>

namespace bot {

struct LightStyleEntry {
  int32_t length = 0;
  char pattern[64] = {};
};

class LightSampler {
 public:
  static LightSampler& instance() {
    static LightSampler s;
    return s;
  }
  // Stores a style the engine sets while capture is enabled.
  void CaptureStyle(int style, const char* pattern);
  // Advances the style values to the engine time.
  void AnimateLightStyles() {}

  bool capture = false;  // off at load: the first level's styles come before the plug-in looks
  LightStyleEntry styles[64];
  void* world_model = nullptr;

 private:
  LightSampler() = default;
};

inline LightSampler& light_sampler() { return LightSampler::instance(); }

}  // namespace bot
