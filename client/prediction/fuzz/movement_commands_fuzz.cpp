// Fuzzes the movement with any commands (angles, moves, durations, buttons, NaN and infinities) over the course.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/boxworld/course.h"

namespace {

// One command per 28 bytes: three angles, three moves, duration, buttons, and
// a byte that picks the movement type and a few player states.
constexpr size_t kCommandBytes = 28;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBoxWorld* world = [] {
    auto* w = new CBoxWorld();
    BuildCourse(*w);
    return w;
  }();
  static PlayerMoveState* pm = nullptr;
  float start[3];
  CourseStart(start);
  delete pm;
  pm = world->NewPlayer(start).release();
  PlayerMove_ResetModuleState();
  PlayerMove_Init(pm);
  world->randomLongs.clear();
  static const int32_t kTypes[8] = {0, 3, 5, 6, 7, 8, 10, 3};
  for (size_t at = 0; at + kCommandBytes <= size && at < 400 * kCommandBytes; at += kCommandBytes) {
    const uint8_t* c = data + at;
    MoveCommand& cmd = pm->command;
    std::memcpy(cmd.viewAngles, c, 12);
    std::memcpy(&cmd.forwardMove, c + 12, 4);
    std::memcpy(&cmd.sideMove, c + 16, 4);
    std::memcpy(&cmd.upMove, c + 20, 4);
    cmd.durationMs = c[24];
    cmd.buttons = static_cast<uint16_t>(c[25] | c[26] << 8);
    const uint8_t state = c[27];
    if (state & 0x80) {
      pm->moveType = kTypes[state & 7];
      pm->dead = (state >> 3) & 1;
      pm->spectator = (state >> 4) & 1;
      pm->iuser1 = (state >> 5) & 3;
    }
    PlayerMove_Run(pm, state & 0x40 ? 1 : 0);
    world->time += cmd.durationMs * 0.001;
  }
  return 0;
}
