// Demo records: the field of view written while recording and read back in playback.
#pragma once

#include <cstdint>

constexpr int kDemoRecordFov = 1;

// Writes a record of the given type; only type 1 with 4 data bytes is known.
void Demo_WriteBuffer(int type, int size, const void* data);

extern float g_demoFov;  // the field of view read back from the demo
