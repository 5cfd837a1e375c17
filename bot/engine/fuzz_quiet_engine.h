// A quiet engine table for the fuzz targets: message writes that go nowhere, message ids counted up, a fixed
// entity array, no variables; and a little-endian byte reader over the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine.h"

namespace bot::fuzz {

template <int kEdicts>
struct QuietEngine {
  static inline Edict edicts[kEdicts];
  static inline EngineGlobals globals{};
  static inline EngineFunctions table{};
  static inline int nextId = 64;

  static void NoBegin(int, int, const float*, Edict*) {}
  static void NoEnd() {}
  static void NoInt(int) {}
  static void NoFloat(float) {}
  static void NoText(const char*) {}
  static int Reg(const char*, int) { return nextId++; }
  static Edict* EntityAt(int index) { return index >= 0 && index < kEdicts ? &edicts[index] : nullptr; }
  static EngineVariableRecord* NoVariable(const char*) { return nullptr; }
  static float NoFloatVariable(const char*) { return 0.0f; }

  // Fills the table; registered messages are numbered from firstId.
  static void Fill(int firstId) {
    nextId = firstId;
    table.set<EngineSlot::MessageBegin>(&NoBegin);
    table.set<EngineSlot::MessageEnd>(&NoEnd);
    table.set<EngineSlot::WriteByte>(&NoInt);
    table.set<EngineSlot::WriteChar>(&NoInt);
    table.set<EngineSlot::WriteShort>(&NoInt);
    table.set<EngineSlot::WriteLong>(&NoInt);
    table.set<EngineSlot::WriteAngle>(&NoFloat);
    table.set<EngineSlot::WriteCoord>(&NoFloat);
    table.set<EngineSlot::WriteString>(&NoText);
    table.set<EngineSlot::WriteEntity>(&NoInt);
    table.set<EngineSlot::RegUserMsg>(&Reg);
    table.set<EngineSlot::EntityOfEntIndex>(&EntityAt);
    table.set<EngineSlot::EngineFindVariable>(&NoVariable);
    table.set<EngineSlot::CvarGetFloat>(&NoFloatVariable);
  }
};

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
};

}  // namespace bot::fuzz
