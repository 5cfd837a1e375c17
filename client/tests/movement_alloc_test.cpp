// The movement allocates nothing per command.
#include <gtest/gtest.h>

#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/boxworld/course.h"

namespace {

// Reads the allocation counter before and after the whole course and expects no difference; world,
// player and init come before the first reading, so their allocations do not count. The second
// test shows that the counter reacts to an allocation, without which a zero here would prove
// nothing.
TEST(MovementAllocations, NoneAcrossTheWholeCourse) {
  PlayerMove_ResetModuleState();
  CBoxWorld world;  // no host: sounds and messages stay in the world's fixed records
  BuildCourse(world);
  float start[3];
  CourseStart(start);
  auto pm = world.NewPlayer(start);
  PlayerMove_Init(pm.get());
  const size_t before = AllocationCount();
  for (int i = 0; i < kCourseCommands; ++i) {
    CourseCommand(i, pm->command);
    // The last argument alternates between 0 and 1, so both values are covered.
    PlayerMove_Run(pm.get(), i % 2);
    world.time += kCourseMs * 0.001;
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
  EXPECT_GT(world.soundCount, 10) << "the course did play its sounds";
  // More than one trace per command on average shows that the movement did real work.
  EXPECT_GT(world.traceCount, kCourseCommands);
}

TEST(MovementAllocations, TheCounterCounts) {
  const size_t before = AllocationCount();
  auto p = std::make_unique<int>(3);
  EXPECT_EQ(AllocationCount() - before, 1u);
}

}  // namespace
