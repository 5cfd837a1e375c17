// Connects the box world to the test engine: files from its game files, messages and sounds to its call log.
#pragma once

#include "tests/boxworld/box_world.h"
#include "tests/testengine/test_engine.h"

class CTestEngineBoxHost final : public IBoxWorldHost {
 public:
  explicit CTestEngineBoxHost(CTestEngine& engine) : engine_(engine) {}
  uint8_t* LoadFile(const char* path, int* length) override;
  void FreeFile(void* data) override;
  void Print(const char* entry, const char* text) override;
  void Sound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) override;

 private:
  CTestEngine& engine_;
};
