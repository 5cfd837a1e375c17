// Fuzz entry: the bytes as the map's overview file, loaded and drawn in the overview modes with an inset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/spectator_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  StartSpectatorHud();
  QuietEngine().SetFile(data, size);
  QuietEngine().mapImageFrames = size > 0 ? data[0] : 0;
  CHudSpectator& spec = g_hud.m_spectator;
  spec.LoadOverview();
  spec.LoadOverviewImage();
  if (spec.m_layout.layers < 0 || spec.m_layout.layers > 1) std::abort();
  if (!std::memchr(spec.m_layout.image, '\0', sizeof spec.m_layout.image)) std::abort();
  QuietEngine().Cvar("spec_pip_internal", "4");
  for (int mode : {5, 6}) {
    SpectatorState.mode = mode;
    SpectatorFrame(1.0f + static_cast<float>(mode));
  }
  return 0;
}
