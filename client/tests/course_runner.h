// Runs the movement course through a movement entry point and checks what the movement rules make of it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/boxworld/box_world.h"
#include "tests/boxworld/course.h"

struct CCourseFrame {
  float origin[3], velocity[3], punch[3];
  int flags, hull, moveType, waterLevel, ground, stepSoundTime;
  float view;
  std::string sounds;  // "sample@volume" joined by spaces
};

using CourseMoveFn = void (*)(PlayerMoveState* move, int server);
using CourseInitFn = void (*)(PlayerMoveState* move);

inline std::vector<CCourseFrame> RunCourse(CBoxWorld& world, PlayerMoveState& pm, CourseInitFn init, CourseMoveFn run) {
  init(&pm);
  std::vector<CCourseFrame> frames;
  frames.reserve(kCourseCommands);
  for (int i = 0; i < kCourseCommands; ++i) {
    CourseCommand(i, pm.command);
    const int before = world.soundCount;
    run(&pm, 0);
    world.time += kCourseMs * 0.001;
    CCourseFrame f{};
    for (int a = 0; a < 3; ++a) {
      f.origin[a] = pm.origin[a];
      f.velocity[a] = pm.velocity[a];
      f.punch[a] = pm.punchAngle[a];
    }
    f.flags = pm.flags;
    f.hull = pm.hull;
    f.moveType = pm.moveType;
    f.waterLevel = pm.waterLevel;
    f.ground = pm.groundEntity;
    f.stepSoundTime = pm.stepSoundTime;
    f.view = pm.viewOffset[2];
    for (int s = before; s < world.soundCount; ++s) {
      const CBoxSound& sound = world.sounds[s % CBoxWorld::kMaxSounds];
      char text[64];
      std::snprintf(text, sizeof text, "%s%s@%.3g", f.sounds.empty() ? "" : " ", sound.sample, sound.volume);
      f.sounds += text;
    }
    frames.push_back(f);
  }
  return frames;
}

// One line per command: origin, velocity, flags, hull, view height and sounds.
inline std::string CourseLog(const std::vector<CCourseFrame>& frames) {
  std::string log;
  char line[256];
  for (size_t i = 0; i < frames.size(); ++i) {
    const CCourseFrame& f = frames[i];
    std::snprintf(line, sizeof line,
                  "%3zu o=(%.3f %.3f %.3f) v=(%.3f %.3f %.3f) fl=%d hull=%d view=%.2f mt=%d wl=%d %s\n", i, f.origin[0],
                  f.origin[1], f.origin[2], f.velocity[0], f.velocity[1], f.velocity[2], f.flags, f.hull, f.view,
                  f.moveType, f.waterLevel, f.sounds.c_str());
    log += line;
  }
  return log;
}

// What the movement rules make of the course, worked out from the rules themselves.
inline void CheckCourse(const std::vector<CCourseFrame>& frames) {
  using L = CourseLayout;
  ASSERT_EQ(frames.size(), static_cast<size_t>(kCourseCommands));
  const float gap = CBoxWorld::kSurfaceGap;
  auto near = [](float a, float b, float eps) { return std::fabs(a - b) <= eps; };

  // Stairs: each step of 16 is climbed in turn, up to the platform (64 + 36).
  const float grounds[] = {36, 52, 68, 84, 100};
  for (float z : grounds) {
    bool seen = false;
    for (int i = 0; i < 180 && !seen; ++i) seen = frames[i].ground == 0 && near(frames[i].origin[2], z, gap + 0.01f);
    EXPECT_TRUE(seen) << "never stood at height " << z;
  }
  // Footsteps on the stairs are dirt (0.55), on the platform metal (0.5).
  bool dirt = false, metal = false;
  for (int i = 0; i < 180; ++i) {
    dirt |= frames[i].sounds.find("player/pl_dirt") != std::string::npos;
    metal |= frames[i].sounds.find("player/pl_metal") != std::string::npos;
  }
  EXPECT_TRUE(dirt);
  EXPECT_TRUE(metal);

  // The ledge: a fall of 64 reaches about sqrt(2 x 800 x 64) = 320 > 290: a concrete
  // footstep at 0.85 and a roll of 320 x 0.013, about 4.2.
  int landing = -1;
  for (int i = 0; i < 180 && landing < 0; ++i)
    if (frames[i].origin[0] > L::kPlatformEnd && frames[i].sounds.find("@0.85") != std::string::npos) landing = i;
  ASSERT_GE(landing, 0) << "no landing after the ledge";
  EXPECT_NE(frames[landing].sounds.find("player/pl_step"), std::string::npos) << frames[landing].sounds;
  EXPECT_GT(frames[landing].punch[2], 3.9f);
  EXPECT_LT(frames[landing].punch[2], 4.4f);
  EXPECT_NEAR(frames[landing].origin[2], 36.0f, gap + 0.01f);

  // Into the pool: one wade sound when the water level leaves 0 (randomLong gives its low bound).
  int entered = -1;
  for (int i = 1; i < 240 && entered < 0; ++i)
    if (frames[i].waterLevel > 0 && frames[i - 1].waterLevel == 0) entered = i;
  ASSERT_GE(entered, 0) << "never reached the water";
  EXPECT_NE(frames[entered].sounds.find("player/pl_wade1.wav@1"), std::string::npos) << frames[entered].sounds;
  EXPECT_GT(frames[entered].origin[0], L::kPoolStart + 16.0f);

  // Sinking without input: the wish is 60 down x 0.8 = 48, which the speed settles at.
  EXPECT_EQ(frames[239].waterLevel, 3);
  const float* sink = frames[239].velocity;
  EXPECT_NEAR(std::sqrt(sink[0] * sink[0] + sink[1] * sink[1] + sink[2] * sink[2]), 48.0f, 0.5f);
  EXPECT_LT(sink[2], -40.0f);
  EXPECT_LT(frames[239].origin[2], frames[200].origin[2]);

  // Out over the far wall with a water jump, then standing on the tiles.
  int waterJump = -1;
  for (int i = 240; i < 340 && waterJump < 0; ++i)
    if (frames[i].flags & kFlWaterJump) waterJump = i;
  ASSERT_GE(waterJump, 0) << "no water jump at the far wall";
  EXPECT_EQ(frames[waterJump].waterLevel, 2);
  bool onTiles = false;
  for (int i = waterJump; i < 400 && !onTiles; ++i)
    onTiles = frames[i].ground == 0 && frames[i].origin[0] > L::kPoolEnd - 16 && near(frames[i].origin[2], 36, 0.05f);
  EXPECT_TRUE(onTiles);

  // The ladder: facing it with forward held the climb is straight up at min(250, 200).
  int climbing = 0;
  bool ladderStep = false;
  for (int i = 340; i < 520; ++i) {
    if (frames[i].moveType == kMoveFly) {
      ++climbing;
      EXPECT_NEAR(frames[i].velocity[2], 200.0f, 1e-3f) << i;
      EXPECT_NEAR(frames[i].velocity[0], 0.0f, 1e-3f) << i;
    }
    if (frames[i].sounds.find("player/pl_ladder") != std::string::npos) {
      ladderStep = true;
      EXPECT_NE(frames[i].sounds.find("@0.35"), std::string::npos);
      EXPECT_EQ(frames[i].stepSoundTime, 450);
    }
  }
  EXPECT_GT(climbing, 60) << "300 units at 200 a second take 94 commands";
  EXPECT_TRUE(ladderStep);

  // On top of the wall, grate footsteps.
  EXPECT_NEAR(frames[519].origin[2], L::kWallTop + 36.0f, gap + 0.01f);
  EXPECT_EQ(frames[519].ground, 0);
  bool grate = false;
  for (int i = 400; i < 550; ++i) grate |= frames[i].sounds.find("player/pl_grate") != std::string::npos;
  EXPECT_TRUE(grate);

  // Crouch held from 520: complete after 400 ms (the 26th command of 16 ms), feet kept.
  EXPECT_EQ(frames[544].hull, 0);
  EXPECT_EQ(frames[545].hull, 1);
  EXPECT_FLOAT_EQ(frames[545].view, 12.0f);
  EXPECT_NEAR(frames[545].origin[2], L::kWallTop + 18.0f, gap + 0.01f);
  // The crouched jump: sqrt(72000) less two gravity halves of 800 x 0.016 / 2.
  EXPECT_EQ(frames[550].ground, -1);
  EXPECT_NEAR(frames[550].velocity[2], std::sqrt(72000.0f) - 12.8f, 0.01f);
  EXPECT_EQ(frames[550].hull, 1);
  // Released in the air at 570: standing, view 17.
  EXPECT_EQ(frames[570].hull, 0);
  EXPECT_FLOAT_EQ(frames[570].view, 17.0f);
  // The second jump comes while the slow-down timer still runs: damped, at most to 75%.
  EXPECT_EQ(frames[594].ground, 0) << "landed before the second jump";
  EXPECT_EQ(frames[595].ground, -1);
  EXPECT_LT(frames[595].velocity[2], std::sqrt(72000.0f) - 12.8f - 1.0f);
  EXPECT_GT(frames[595].velocity[2], std::sqrt(72000.0f) * 0.75f - 12.8f);
}
