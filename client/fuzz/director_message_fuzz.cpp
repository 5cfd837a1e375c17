// Fuzz entry: director messages (or, by the first byte, the Scenario and SpecHealth messages), then frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/spectator_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  if (size < 1) return 0;
  StartSpectatorHud();
  const uint8_t control = data[0];
  QuietEngine().spectatorOnly = control & 0x10 ? 1 : 0;
  QuietEngine().mapImageFrames = control & 0x20 ? 48 : 0;
  QuietEngine().Cvar("spec_autodirector_internal", control & 0x40 ? "1" : "0");
  QuietEngine().Cvar("spec_pip_internal", control & 0x80 ? "4" : "0");
  SpectatorState.mode = 1 + control % 6;
  SpectatorState.target = 2;

  // The message in a buffer of exactly its size, so a read past it is caught.
  const size_t n = size - 1;
  std::unique_ptr<uint8_t[]> message(new uint8_t[n ? n : 1]);
  if (n) std::memcpy(message.get(), data + 1, n);
  const int length = static_cast<int>(n);
  CHud& h = g_hud;
  switch (control % 4) {
    case 0:
    case 1: SpectatorDirectorMessage(length, message.get()); break;
    case 2:
      if (h.m_scenario.HandleScenarioMsg("Scenario", length, message.get()) != 1) std::abort();
      break;
    default:
      if (h.m_spectatorGui.HandleSpecHealthMsg("SpecHealth", length, message.get()) != 1 ||
          h.m_spectatorGui.HandleSpecHealth2Msg("SpecHealth2", length, message.get()) != 1)
        std::abort();
      break;
  }
  h.m_weaponBits = static_cast<int>(1u << 31);
  for (float t = 1.0f; t < 2.0f; t += 0.25f) SpectatorFrame(t);
  return 0;
}
