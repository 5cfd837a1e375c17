// The test engine's frame driver.
#include "tests/testengine/frame_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// Copies through memcpy because a command's bytes carry no alignment guarantee for a float, and a
// cast pointer would break the aliasing rules.
float FloatAt(const uint8_t* bytes, int offset) {
  float value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}
}  // namespace

// The caller must pass at least 52 readable bytes, as the whole record is copied before single
// fields are decoded.
CDecodedMove DecodeMoveCommand(const uint8_t* bytes) {
  CDecodedMove m;
  std::memcpy(m.bytes.data(), bytes, m.bytes.size());
  m.durationMs = bytes[2];
  for (int i = 0; i < 3; ++i) m.angles[i] = FloatAt(bytes, 4 + 4 * i);
  m.forward = FloatAt(bytes, 16);
  m.side = FloatAt(bytes, 20);
  m.up = FloatAt(bytes, 24);
  // Low byte first: bytes 0x01, 0x02 decode to 0x0201.
  m.buttons = static_cast<uint16_t>(bytes[30] | bytes[31] << 8);
  m.impulse = bytes[32];
  m.weaponSelect = bytes[33];
  return m;
}

CDecodedMove CFrameDriver::Frame(const std::vector<CInputStep>& steps, float frameTime, int active) {
  for (const CInputStep& step : steps) {
    switch (step.kind) {
      case CInputStep::kLine:
        EXPECT_TRUE(engine_.commands.Run(step.line)) << "no command for \"" << step.line << "\"";
        break;
      // Look and move steps call their entry without a null check, so a test using them must set
      // it.
      case CInputStep::kLook: entries_.look(step.a, step.b); break;
      case CInputStep::kMove: entries_.move(step.a, step.b); break;
    }
  }
  // Without createMove the fill stays in place, and the duration decodes as 205.
  uint8_t raw[sizeof(MoveCommand)];
  std::memset(raw, kFill, sizeof raw);
  std::memcpy(&command_, raw, sizeof raw);
  if (entries_.createMove) {
    entries_.createMove(frameTime, &command_, active);
    // Stamped after createMove, so it replaces whatever the client wrote there. 0.01 s gives 10,
    // 0.3 s is capped at 255, and a negative time gives 0.
    long ms = std::lround(frameTime * 1000.0f);
    command_.durationMs = static_cast<uint8_t>(ms < 0 ? 0 : ms > 255 ? 255 : ms);
  }
  // Downloads complete on the client thread, between input and drawing.
  engine_.http.Deliver();
  if (entries_.redraw) entries_.redraw(engine_.time, 0);
  engine_.time += frameTime;
  std::memcpy(raw, &command_, sizeof raw);
  return DecodeMoveCommand(raw);
}

void SetLocalMoveType(CTestEngine& engine, int moveType) {
  // Index 0 counts as unset; the slot chosen here stays set for later calls.
  if (engine.localPlayerIndex == 0) engine.localPlayerIndex = 1;
  engine.Entity(engine.localPlayerIndex)->curState.moveType = moveType;
}
