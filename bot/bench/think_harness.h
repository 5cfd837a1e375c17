// ThinkHarness: bots on the quiet engine in a box room, run frame by frame through the per-frame driver, with
// the time spent inside the engine's entries kept apart so that the plug-in's own cost can be read.
#pragma once

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "server/server.h"
#include "tests/testengine/quiet_engine.h"

namespace bot::bench {

class ThinkHarness {
 public:
  static constexpr int kMaxBots = 32;

  // The test world's quiet engine, its entries timed so that their time can be taken off the plug-in's.
  static test::QuietEngine& side() { return test::QuietEngine::instance(); }
  using Timed = test::QuietEngine::Timed;

  // Bots standing in a 2048-unit room; none of them buys, each thinks at the default period.
  explicit ThinkHarness(int count) {
    test::QuietEngine& s = side();
    s.timed = true;
    s.FillEntities();
    s.FillWorld();
    s.globals.max_clients = 32;
    s.globals.max_entities = test::QuietEngine::kEdicts;
    s.globals.frame_time = 0.01f;
    s.globals.time = 10.0f;
    s.Take();
    s.world.Add({{-1024, -1024, -16}, {1024, 1024, 0}});
    s.world.Add({{-1040, -1024, 0}, {-1024, 1024, 256}});
    s.world.Add({{1024, -1024, 0}, {1040, 1024, 256}});
    for (int i = 1; i <= count && i <= kMaxBots; ++i) {
      Edict& e = s.edicts[i];
      e.v.flags = kFlagFakeClient | kFlagClient;
      e.v.health = e.v.max_health = 100.0f;
      e.v.maxspeed = 250.0f;
      e.v.movetype = kMoveWalk;
      e.v.origin[0] = -800.0f + 50.0f * static_cast<float>(i);
      e.v.origin[2] = 36.0f;
      e.v.view_ofs[2] = 17.0f;
      bots_.push_back(std::make_unique<Bot>(&e, 3, 0, -1, 0, true));
      Bot& b = *bots_.back();
      b.joinPending = false;
      roster().bots.push_back(b.node);
      roster().slots[i - 1] = &b;
    }
  }
  ~ThinkHarness() {
    for (Bot*& slot : roster().slots) slot = nullptr;
  }
  ThinkHarness(const ThinkHarness&) = delete;
  ThinkHarness& operator=(const ThinkHarness&) = delete;

  void SetThinkPeriod(float period) {
    for (auto& b : bots_) {
      b->thinkPeriod = period;
      b->slowThinkPeriod = 4.0f * period;
    }
  }

  // One server frame; answers the plug-in's own seconds (the frame's time less the engine's).
  double Frame(float dt) {
    test::QuietEngine& s = side();
    clock_ += dt;
    s.globals.time = static_cast<float>(clock_);
    s.globals.frame_time = dt;
    double engine_before = s.engine_seconds;
    auto start = std::chrono::steady_clock::now();
    server().AfterFrame();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return all - (s.engine_seconds - engine_before);
  }

  Bot& bot(size_t i) { return *bots_[i]; }
  size_t size() const { return bots_.size(); }

 private:
  std::vector<std::unique_ptr<Bot>> bots_;
  double clock_ = 10.0;
};

}  // namespace bot::bench
