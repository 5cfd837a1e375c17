// The input's own state, shared by its files: buttons, variables, accumulators and saved angles.
#pragma once

#include <cstdint>

#include "core/input.h"

struct InputButtons {
  KeyButton attack, jump, duck, forward, back, use, left, right, moveLeft, moveRight, attack2, reload, alt1, score;
  KeyButton moveUp, moveDown, lookUp, lookDown, strafe, speed, klook, mlook, jlook, graph, breakKey;
};
extern InputButtons g_buttons;

// The records of the registered variables; null until Input_Init.
struct InputCvars {
  CvarRecord* lookstrafe;
  CvarRecord* lookspring;
  CvarRecord* angleSpeedKey;
  CvarRecord* yawSpeed;
  CvarRecord* pitchSpeed;
  CvarRecord* upSpeed;
  CvarRecord* forwardSpeed;
  CvarRecord* backSpeed;
  CvarRecord* sideSpeed;
  CvarRecord* moveSpeedKey;
  CvarRecord* pitchUp;
  CvarRecord* pitchDown;
  CvarRecord* vSmoothing;
  CvarRecord* mPitch;
  CvarRecord* mYaw;
  CvarRecord* mForward;
  CvarRecord* mSide;
  CvarRecord* sensitivity;
  CvarRecord* joystick;
  CvarRecord* ladderMode;
};
extern InputCvars g_inputCvars;

// A variable's value, or its default while it is not registered.
inline float CvarValue(const CvarRecord* cvar, float fallback) { return cvar ? cvar->value : fallback; }

// Bits of InputState::stickMarks.
constexpr int kStickForward = 1;    // forward pressed by the stick
constexpr int kStickBack = 2;       // back pressed by the stick
constexpr int kStickMoveLeft = 4;   // move left pressed by the stick
constexpr int kStickMoveRight = 8;  // move right pressed by the stick
constexpr int kStickForwardIdle = 16;
constexpr int kStickSideIdle = 32;

struct InputState {
  int32_t impulse = 0;          // set by "impulse", consumed by the next command
  int32_t weaponSelection = 0;  // set by the weapon selection, consumed by the next command
  float yawDelta = 0.0f;        // look accumulators, degrees before scaling
  float pitchDelta = 0.0f;
  float forwardTotal = 0.0f;  // move accumulators
  float sideTotal = 0.0f;
  int32_t moveEvents = 0;
  int32_t stickMarks = kStickForwardIdle | kStickSideIdle;
  float commandAngles[3]{};  // the command's angles while alive
  float inputAngles[3]{};    // the view angles last applied
  int32_t mouseButtons = 0;  // previous IN_MouseEvent mask
};
extern InputState g_input;

// Registers sensitivity, joystick and cl_laddermode and clears the accumulators.
void Input_RegisterLookVars();
// Look and move events of this frame into the angles and the command.
void Input_ApplyLookAndMove(MoveCommand* command);
// Turning by the arrow and look keys.
void Input_TurnByKeys(float frameTime, float* angles);
// The message-of-the-day text page takes forward, back and look as scrolling.
bool Input_MotdTextPageActive();
bool Input_LocalPlayerDead();
// Entries of the named button list (for tests of its upkeep).
int Input_NamedButtonCount();
