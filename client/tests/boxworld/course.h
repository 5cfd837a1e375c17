// The movement course: stairs, a ledge, a pool, a ladder and crouch-jumps, with its scripted commands.
#pragma once

#include "core/engine/movement_records.h"
#include "tests/boxworld/box_world.h"

constexpr int kCourseCommands = 600;
constexpr int kCourseMs = 16;

// Heights and places the course is built from.
struct CourseLayout {
  static constexpr float kPlatformTop = 64;   // reached by four steps of 16
  static constexpr float kPlatformEnd = 448;  // the ledge
  static constexpr float kPoolStart = 640;    // the floor ends here
  static constexpr float kPoolEnd = 832;      // the far wall
  static constexpr float kWaterTop = -8;
  static constexpr float kPoolBottom = -128;
  static constexpr float kLadderFace = 990;  // the ladder stands in front of the wall at 1000
  static constexpr float kWallTop = 256;
};

// The course's brushes, its ladder and, with pillars, ten columns beside the path: 20 brushes.
void BuildCourse(CBoxWorld& world, bool pillars = true);
// The materials file the course's textures are listed in.
const char* CourseMaterials();
// The start of the course (standing on the floor).
void CourseStart(float* origin);
// The command of one step of the script (0 <= index < kCourseCommands).
void CourseCommand(int index, MoveCommand& command);
