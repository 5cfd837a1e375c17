// LevelDriver: drives a level through the game's entity functions as the engine does.
#pragma once

#include <string>
#include <vector>

#include "tests/testengine/server_test_engine.h"

namespace bot::test {

class BOT_TEST_EXPORT LevelDriver {
 public:
  struct Spawn {
    std::string classname;
    float origin[3];
  };

  explicit LevelDriver(ServerTestEngine& engine) : engine_(engine) {}

  // The world, then each entity through KeyValue ("classname") and Spawn;
  // then ServerActivate. On a listen server the host connects from
  // "loopback" once the level is active.
  void Start(const std::string& map, const std::vector<Spawn>& entities);
  // Frames of StartFrame, the engine time advancing by frame_time; the
  // console queue runs before each.
  void Frames(int count, float frame_time = 0.05f);
  void End();
  Edict* host() const { return host_; }

 private:
  ServerTestEngine& engine_;
  Edict* host_ = nullptr;  // the listen server's own player
};

}  // namespace bot::test
