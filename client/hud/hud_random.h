// The process-wide pseudo-random generator behind the geiger clicks and the title flicker.
#pragma once

#include <cstdint>

// Seeded from the clock by the geiger element's Init; tests seed it themselves.
void HudRandomSeed(uint32_t seed);
// The next value, 0 to 32767.
int HudRandom();
