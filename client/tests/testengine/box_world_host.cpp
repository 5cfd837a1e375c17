// Connects the box world to the test engine: files from its game files, messages and sounds to its call log.
#include "tests/testengine/box_world_host.h"

uint8_t* CTestEngineBoxHost::LoadFile(const char* path, int* length) {
  engine_.log.Record("moveOps.loadFile", path);
  return engine_.files.Load(path, length);
}

void CTestEngineBoxHost::FreeFile(void* data) {
  engine_.log.Record("moveOps.freeFile", data);
  engine_.files.Free(data);
}

void CTestEngineBoxHost::Print(const char* entry, const char* text) { engine_.log.Record(entry, text); }

void CTestEngineBoxHost::Sound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) {
  engine_.log.Record("moveOps.playSound", channel, sample, volume, attenuation, flags, pitch);
}
