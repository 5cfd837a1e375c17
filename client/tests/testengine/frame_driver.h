// The test engine's frame: a frame's console lines and events, then CL_CreateMove, and the command decoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/client_table.h"
#include "core/engine/engine.h"
#include "tests/testengine/test_engine.h"

// One thing that happens during a frame, before the command is built.
struct CInputStep {
  enum Kind { kLine, kLook, kMove };
  Kind kind = kLine;
  std::string line;  // kLine: run through the command registry as the console would
  float a = 0.0f;    // kLook: yaw delta, kMove: forward
  float b = 0.0f;    // kLook: pitch delta, kMove: side

  static CInputStep Line(std::string text) { return {kLine, std::move(text), 0.0f, 0.0f}; }
  static CInputStep Look(float yaw, float pitch) { return {kLook, {}, yaw, pitch}; }
  static CInputStep Move(float forward, float side) { return {kMove, {}, forward, side}; }
};

// The 52-byte command read back by its byte offsets.
struct CDecodedMove {
  uint8_t durationMs = 0;    // 2
  float angles[3]{};         // 4, 8, 12
  float forward = 0.0f;      // 16
  float side = 0.0f;         // 20
  float up = 0.0f;           // 24
  uint16_t buttons = 0;      // 30
  uint8_t impulse = 0;       // 32
  uint8_t weaponSelect = 0;  // 33
  std::array<uint8_t, 52> bytes{};
};
CDecodedMove DecodeMoveCommand(const uint8_t* bytes);

// The entry points a frame calls: linked in, or looked up in the loaded library. Without
// createMove a frame builds no command; without redraw it draws no HUD.
struct CInputEntries {
  ClCreateMoveFn createMove = nullptr;
  InClientLookEventFn look = nullptr;
  InClientMoveEventFn move = nullptr;
  HudRedrawFn redraw = nullptr;
};

class CFrameDriver {
 public:
  // Every byte of a command starts as this, so untouched bytes show.
  static constexpr uint8_t kFill = 0xCD;

  CFrameDriver(CTestEngine& engine, CInputEntries entries) : engine_(engine), entries_(entries) {}

  // Runs the steps in order, then the command of the frame, as the engine does; the
  // engine then stamps the frame's duration at offset 2, answers the HTTP downloads that
  // are due, redraws the HUD, and the clock moves on.
  CDecodedMove Frame(const std::vector<CInputStep>& steps, float frameTime = 0.01f, int active = 1);
  // The record the last frame built, for handing on to the movement.
  MoveCommand& LastCommand() { return command_; }

 private:
  CTestEngine& engine_;
  CInputEntries entries_;
  MoveCommand command_{};
};

// The local player's entity (slot 1 unless one is set) with this movement type.
void SetLocalMoveType(CTestEngine& engine, int moveType);
