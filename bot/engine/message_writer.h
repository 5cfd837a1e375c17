// MessageWriter: one engine message the plug-in writes itself, through the private table (never through its hooks).
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "engine/engine.h"

namespace bot {

// Engine message numbers the plug-in writes itself.
inline constexpr int kSvcTempEntity = 23;
inline constexpr int kMsgPvs = 4;  // everyone in the potentially visible set of the origin

class MessageWriter {
 public:
  MessageWriter() = default;
  MessageWriter(int destination, int type, const float* origin, Edict* target) {
    Start(destination, type, origin, target);
  }
  MessageWriter(const MessageWriter&) = delete;
  MessageWriter& operator=(const MessageWriter&) = delete;
  ~MessageWriter() { FinishMessage(); }

  // False when the engine cannot begin a message.
  bool Start(int destination, int type, const float* origin, Edict* target) {
    FinishMessage();
    if (!engine().has<EngineSlot::MessageBegin>()) return false;
    engine().call<EngineSlot::MessageBegin>(destination, type, origin, target);
    begun_ = true;
    return true;
  }
  void FinishMessage() {
    if (!begun_) return;
    begun_ = false;
    if (engine().has<EngineSlot::MessageEnd>()) engine().call<EngineSlot::MessageEnd>();
  }
  bool begun() const { return begun_; }

  MessageWriter& WriteByte(int value) { return Put<EngineSlot::WriteByte>(value); }
  MessageWriter& WriteChar(int value) { return Put<EngineSlot::WriteChar>(value); }
  MessageWriter& WriteShort(int value) { return Put<EngineSlot::WriteShort>(value); }
  MessageWriter& WriteLong(int value) { return Put<EngineSlot::WriteLong>(value); }
  MessageWriter& WriteCoord(float value) { return Put<EngineSlot::WriteCoord>(value); }
  MessageWriter& WriteString(const char* value) { return Put<EngineSlot::WriteString>(value != nullptr ? value : ""); }

 private:
  template <EngineSlot S, class V>
  MessageWriter& Put(V value) {
    if (begun_ && engine().has<S>()) engine().call<S>(value);
    return *this;
  }
  bool begun_ = false;
};

}  // namespace bot
