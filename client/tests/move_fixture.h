// A box world with a floor, a player record over it and a host that keeps what the movement printed and played.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "prediction/move_internal.h"
#include "prediction/player_move.h"
#include "tests/boxworld/box_world.h"

// Movement tests build on this fixture: SetUp resets the module state and lays a floor whose top
// is at z = 0, Spawn creates and initialises a player record, and Run fills that record's command
// and executes it. Spawn has to come before Run and Look, which both dereference pm. The host
// serves files from a map and keeps sounds and prints for the test to inspect, and TearDown checks
// that loads and frees balance.
struct CHeardSound {
  std::string sample;
  float volume;
};

class CRecordingHost final : public IBoxWorldHost {
 public:
  uint8_t* LoadFile(const char* path, int* length) override {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    // The returned pointer leads into this one buffer, so a second load overwrites or moves what
    // the first one returned; one file can be in use at a time.
    loaded = it->second;
    *length = static_cast<int>(loaded.size());
    ++outstanding;
    return reinterpret_cast<uint8_t*>(loaded.data());
  }
  // The pointer is not looked at; a free only takes back the count that LoadFile raised.
  void FreeFile(void* data) override { --outstanding; }
  void Print(const char* entry, const char* text) override { prints.push_back(std::string(entry) + ": " + text); }
  void Sound(int channel, const char* sample, float volume, float attenuation, int flags, int pitch) override {
    // These four values are expected to be the same for each movement sound, so only sample and
    // volume are stored.
    EXPECT_EQ(channel, 4);
    EXPECT_FLOAT_EQ(attenuation, 0.8f);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(pitch, 100);
    sounds.push_back({sample, volume});
  }

  std::map<std::string, std::string> files;
  std::string loaded;
  int outstanding = 0;
  std::vector<std::string> prints;
  std::vector<CHeardSound> sounds;
};

class CMoveTest : public testing::Test {
 protected:
  static constexpr float kStand = 36.0f;  // standing origin height over a floor at 0

  void SetUp() override {
    PlayerMove_ResetModuleState();
    world.host = &host;
    world.time = 10.0;
    Box(-2048, -2048, -64, 2048, 2048, 0);
  }
  void TearDown() override { EXPECT_EQ(host.outstanding, 0); }

  int Box(float x0, float y0, float z0, float x1, float y1, float z1, int contents = kContentsSolid,
          const char* texture = "") {
    const float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    return world.AddBrush(mins, maxs, contents, texture);
  }
  void Spawn(float x, float y, float z) {
    const float origin[3] = {x, y, z};
    pm = world.NewPlayer(origin);
    PlayerMove_Init(pm.get());
  }
  // One command of `ms` milliseconds; the engine's clock moves on by the same time.
  void Run(int buttons = 0, float forward = 0, float side = 0, float up = 0, int ms = 10, int server = 0) {
    pm->command.buttons = static_cast<uint16_t>(buttons);
    pm->command.forwardMove = forward;
    pm->command.sideMove = side;
    pm->command.upMove = up;
    // Stored in a byte, so ms has to stay within 0..255; the clock below moves on by the full int.
    pm->command.durationMs = static_cast<uint8_t>(ms);
    PlayerMove_Run(pm.get(), server);
    // Moved on after the command, so the first default command runs at time 10.0 and leaves 10.01
    // for the next.
    world.time += ms * 0.001;
  }
  void Look(float pitch, float yaw) {
    pm->command.viewAngles[0] = pitch;
    pm->command.viewAngles[1] = yaw;
  }

  CBoxWorld world;
  CRecordingHost host;
  std::unique_ptr<PlayerMoveState> pm;
};
