// The process-wide pseudo-random generator behind the geiger clicks and the title flicker.
#include "hud/hud_random.h"

namespace {
uint32_t g_state = 1;
}

void HudRandomSeed(uint32_t seed) { g_state = seed; }

int HudRandom() {
  g_state = g_state * 1103515245u + 12345u;
  return static_cast<int>((g_state >> 16) & 0x7FFF);
}
