// Demo records of the field of view.
#include "core/demo.h"

#include <cstring>

#include "core/bridge.h"

// Packs the field of view into an 8-byte demo record, a 32-bit type followed by the 4-byte value,
// and unpacks it in playback into g_demoFov.
float g_demoFov = 0.0f;

void Demo_WriteBuffer(int type, int size, const void* data) {
  if (type != kDemoRecordFov || size != 4) {
    Engine().conDevPrintf("%s: unexpected demo buffer type %i, skipping.\n", "Demo_WriteBuffer", type);
    return;
  }
  uint8_t record[8];
  int32_t t = type;
  std::memcpy(record, &t, 4);
  std::memcpy(record + 4, data, 4);
  // Without a demo interface the record is dropped silently.
  if (DemoApi* demo = Engine().demoApi) demo->writeBuffer(sizeof record, record);
}

DM_EXPORT void Demo_ReadBuffer(int size, uint8_t* data) {
  if (!g_bridge.engineHeld) return;
  if (size != 8) {
    Engine().conDevPrintf("%s: unexpected size %d\n", "Demo_ReadBuffer", size);
    return;
  }
  int32_t type;
  if (!data) return;
  // Copied bytewise because the buffer need not be aligned for an int32_t.
  std::memcpy(&type, data, 4);
  if (type != kDemoRecordFov) {
    Engine().conDevPrintf("%s: unexpected demo buffer type %i, skipping.\n", "Demo_ReadBuffer", type);
    return;
  }
  std::memcpy(&g_demoFov, data + 4, 4);
}
