// The movement course: stairs, a ledge, a pool, a ladder and crouch-jumps, with its scripted commands.
#include "tests/boxworld/course.h"

#include <cstring>

namespace {

// Lays a straight run of boxes along x into a CBoxWorld and produces the fixed input that drives a
// walker through it. BuildCourse places the brushes through Box and adds the ladder, and
// CourseStart gives the point to start from. CourseCommand then works out each command from its
// index alone, so two runs over the same world get identical input.
void Box(CBoxWorld& world, float x0, float y0, float z0, float x1, float y1, float z1, int contents,
         const char* texture) {
  const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
  world.AddBrush(mins, maxs, contents, texture);
}

}  // namespace

void BuildCourse(CBoxWorld& world, bool pillars) {
  using L = CourseLayout;
  const int solid = kContentsSolid;
  Box(world, -256, -256, -192, L::kPoolStart, 256, 0, solid, "CONCRETE");
  Box(world, 128, -256, 0, 160, 256, 16, solid, "+0STAIR");
  Box(world, 160, -256, 0, 192, 256, 32, solid, "+0STAIR");
  Box(world, 192, -256, 0, 224, 256, 48, solid, "+0STAIR");
  Box(world, 224, -256, 0, L::kPlatformEnd, 256, L::kPlatformTop, solid, "METAL_PLATE");
  Box(world, L::kPoolStart, -256, -192, L::kPoolEnd, 256, L::kPoolBottom, solid, "MUD");
  Box(world, L::kPoolStart, -256, L::kPoolBottom, L::kPoolEnd, 256, L::kWaterTop, kContentsWater, "");
  Box(world, L::kPoolEnd, -256, -192, 1000, 256, 0, solid, "{TILE1");
  Box(world, 1000, -256, -192, 1400, 256, L::kWallTop, solid, "GRATE");
  const float ladderMins[3] = {L::kLadderFace, -32, 0}, ladderMaxs[3] = {1000, 32, L::kWallTop};
  world.AddLadder(ladderMins, ladderMaxs);
  if (!pillars) return;
  // Columns alternate between y -200 and 200, from x 100 to 1270. With a half width of 8 they stay
  // at least 192 away from the path along y 0.
  for (int i = 0; i < 10; ++i) {
    const float x = 100.0f + 130.0f * i, y = i % 2 ? 200.0f : -200.0f;
    Box(world, x - 8, y - 8, -192, x + 8, y + 8, 400, solid, "CONCRETE");
  }
}

const char* CourseMaterials() {
  return "// course materials\n"
         "D STAIR\n"
         "M METAL_PLATE\n"
         "D MUD\n"
         "T TILE1\n"
         "G GRATE\n";
}

void CourseStart(float* origin) {
  origin[0] = 0;
  origin[1] = 0;
  origin[2] = 36;
}

// 0..179 walk: stairs, platform, ledge, into the pool; 180..239 sink; 240..339
// swim to the far wall and out; 340..519 walk to the ladder and climb it;
// 520..599 crouch-jumps on the wall's top.
void CourseCommand(int index, MoveCommand& command) {
  // Fields not assigned below stay zero.
  std::memset(&command, 0, sizeof command);
  command.durationMs = kCourseMs;
  float forward = 250, up = 0;
  int buttons = 0;
  if (index >= 180 && index < 240) forward = 0;
  if (index >= 240 && index < 340) up = 120;
  // Duck is held for 520 to 569, so the jump at 550 happens with duck held and the one at 595
  // without it.
  if (index >= 520 && index < 570) buttons |= kInDuck;
  if (index == 550 || index == 595) buttons |= kInJump;
  if (forward > 0) buttons |= kInForward;
  command.forwardMove = forward;
  command.upMove = up;
  command.buttons = static_cast<uint16_t>(buttons);
}
