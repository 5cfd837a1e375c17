// ThinkHarness: bots on a bare engine table in a box room, run frame by frame through the per-frame driver, with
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
#include "tests/testengine/box_world.h"

namespace bot::bench {

class ThinkHarness {
 public:
  static constexpr int kMaxBots = 32;

  // Engine time and calls, shared by the engine entries below.
  struct EngineSide {
    Edict edicts[128] = {};
    EngineGlobals globals{};
    EngineFunctions table{};
    test::BoxWorld world;
    double engine_seconds = 0.0;  // time spent inside engine entries
    long calls = 0;
    long traces = 0;
    long commands = 0;
  };
  static EngineSide& side() {
    static EngineSide s;
    return s;
  }

  // Times one engine entry, so its time can be taken off the plug-in's.
  struct Timed {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Timed() {
      side().engine_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++side().calls;
    }
  };

  static void TraceLine(const float* a, const float* b, int ignore, Edict* skip, TraceResult* out) {
    Timed t;
    ++side().traces;
    side().world.EngineTrace(a, b, 0, ignore, skip, &side().edicts[0], *out);
  }
  static void TraceHull(const float* a, const float* b, int ignore, int hull, Edict* skip, TraceResult* out) {
    Timed t;
    ++side().traces;
    side().world.EngineTrace(a, b, hull, ignore & 1, skip, &side().edicts[0], *out);
  }
  static Edict* EntityAt(int index) { return index >= 0 && index < 128 ? &side().edicts[index] : nullptr; }
  static int IndexOf(const Edict* e) { return e != nullptr ? static_cast<int>(e - side().edicts) : 0; }
  static EngineVariableRecord* NoVariable(const char*) { return nullptr; }
  static int Dedicated() { return 1; }
  // The command moves the player straight along its angles' yaw, inside the room.
  static void RunPlayerMove(Edict* e, const float* angles, float forward, float side_speed, float, uint16_t buttons,
                            uint8_t, uint8_t msec) {
    Timed t;
    ++side().commands;
    float dt = static_cast<float>(msec) * 0.001f;
    float yaw = angles[1] * 3.14159265f / 180.0f;
    float speed = std::fmin(std::fabs(forward), e->v.maxspeed) * (forward < 0.0f ? -1.0f : 1.0f);
    e->v.velocity[0] = std::cos(yaw) * speed + std::sin(yaw) * side_speed;
    e->v.velocity[1] = std::sin(yaw) * speed - std::cos(yaw) * side_speed;
    for (int i = 0; i < 2; ++i) {
      e->v.origin[i] += e->v.velocity[i] * dt;
      e->v.origin[i] = std::fmax(-900.0f, std::fmin(900.0f, e->v.origin[i]));
    }
    e->v.button = buttons;
  }

  // Bots standing in a 2048-unit room; none of them buys, each thinks at the default period.
  explicit ThinkHarness(int count) {
    EngineSide& s = side();
    EngineFunctions& t = s.table;
    t.set<EngineSlot::TraceLine>(&TraceLine);
    t.set<EngineSlot::TraceHull>(&TraceHull);
    t.set<EngineSlot::EntityOfEntIndex>(&EntityAt);
    t.set<EngineSlot::IndexOfEdict>(&IndexOf);
    t.set<EngineSlot::EngineFindVariable>(&NoVariable);
    t.set<EngineSlot::IsDedicatedServer>(&Dedicated);
    t.set<EngineSlot::RunPlayerMove>(&RunPlayerMove);
    s.globals.max_clients = 32;
    s.globals.max_entities = 128;
    s.globals.frame_time = 0.01f;
    s.globals.time = 10.0f;
    engine().take(&t, &s.globals);
    tstd::set_engine_time_source(&s.globals.time);
    game().world = &s.edicts[0];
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
    EngineSide& s = side();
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
