// Mover: the engine's player movement behind run-player-command, small enough to read: walking, gravity, jumps,
// ducking, steps, sliding, ladders and water.
#pragma once

#include <cstdint>

#include "engine/edict.h"
#include "tests/testengine/box_world.h"

namespace bot::test {

class CvarStore;

class Mover {
 public:
  static constexpr float kJumpSpeed = 268.0f;  // take-off speed: about 45 units under a gravity of 800

  // Off by default: tests of the binding see entities stay where they put them.
  bool enabled = false;
  int commands = 0;  // commands moved

  // One command: msec of movement with the view angles, speeds and buttons given. The entity's velocity, as the
  // plug-in may have set it, is the start.
  void Run(Edict* player, const float* angles, float forward, float side, float up, uint16_t buttons, uint8_t msec,
           const BoxWorld& world, CvarStore& cvars, Edict* world_entity);

 private:
  // Moves the hull along the velocity for dt, stepping up and sliding along what it meets.
  void Slide(EntityVars& v, float dt, int hull, const BoxWorld& world, float step, bool on_ground, Edict* world_entity);
};

}  // namespace bot::test
