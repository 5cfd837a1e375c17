// Fuzz entry: the bytes as the map's entity text, searched for each camera spot class.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/spectator_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietEngine_StartHud();
  // The engine hands the text over zero-terminated.
  const std::string text(reinterpret_cast<const char*>(data), size);
  QuietEngine().SetMapEntities(text.c_str());
  for (const char* name : {"trigger_camera", "info_player_start", "info_player_deathmatch", "info_player_coop"}) {
    float origin[3] = {0, 0, 0}, angles[3] = {0, 0, 0};
    UTIL_FindEntityInMap(name, origin, angles);
  }
  QuietEngine().SetMapEntities(nullptr);
  return 0;
}
