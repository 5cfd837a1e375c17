// QuietEngine: the server test world's engine table for the fuzz targets and the benchmarks. It records nothing and
// allocates nothing per call: message writes go nowhere, message numbers count up, there are no variables, and
// traces and player moves run over the test world's box world, with the time spent in them kept apart.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/edict.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "support/timers.h"
#include "tests/testengine/box_world.h"

namespace bot::test {

class QuietEngine {
 public:
  static constexpr int kEdicts = 128;

  // One per process, like the engine it stands for.
  static QuietEngine& instance() {
    static QuietEngine e;
    return e;
  }

  Edict edicts[kEdicts] = {};  // the world first, then the clients
  EngineGlobals globals{};
  EngineFunctions table{};
  BoxWorld world;
  int entity_count = kEdicts;  // entities the engine answers by index
  int next_message = 64;       // the number the next registered message gets
  // With timed set, the traces, contents and moves keep their own time, so a benchmark can take it off its own.
  bool timed = false;
  double engine_seconds = 0.0;  // time spent inside timed entries
  long calls = 0;               // timed entries run
  long traces = 0;
  long commands = 0;  // player moves run
  long messages = 0;  // messages begun

  // Times one engine entry while timed is set.
  class Timed {
   public:
    Timed() : on_(instance().timed) {
      if (on_) start_ = std::chrono::steady_clock::now();
    }
    ~Timed() {
      if (!on_) return;
      QuietEngine& e = instance();
      e.engine_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
      ++e.calls;
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

   private:
    bool on_;
    std::chrono::steady_clock::time_point start_{};
  };

  // ---- the entries ----
  static void Begin(int, int, const float*, Edict*) { ++instance().messages; }
  static void NoEnd() {}
  static void NoInt(int) {}
  static void NoFloat(float) {}
  static void NoText(const char*) {}
  static int RegisterMessage(const char*, int) { return instance().next_message++; }
  static Edict* EntityAt(int index) {
    QuietEngine& e = instance();
    return index >= 0 && index < e.entity_count ? &e.edicts[index] : nullptr;
  }
  static int IndexOf(const Edict* entity) {
    return entity != nullptr ? static_cast<int>(entity - instance().edicts) : 0;
  }
  static EngineVariableRecord* NoVariable(const char*) { return nullptr; }
  static float NoFloatVariable(const char*) { return 0.0f; }
  static int Dedicated() { return 1; }
  static void TraceLine(const float* a, const float* b, int ignore, Edict* skip, TraceResult* out) {
    Timed t;
    QuietEngine& e = instance();
    ++e.traces;
    e.world.EngineTrace(a, b, 0, ignore, skip, &e.edicts[0], *out);
  }
  static void TraceHull(const float* a, const float* b, int ignore, int hull, Edict* skip, TraceResult* out) {
    Timed t;
    QuietEngine& e = instance();
    ++e.traces;
    e.world.EngineTrace(a, b, hull, ignore & 1, skip, &e.edicts[0], *out);
  }
  static int PointContents(const float* point) {
    Timed t;
    return instance().world.PointContents(point);
  }
  // The command moves the player straight along its angles' yaw, inside a room of 1800 units.
  static void RunPlayerMove(Edict* player, const float* angles, float forward, float side, float, uint16_t buttons,
                            uint8_t, uint8_t msec) {
    Timed t;
    ++instance().commands;
    const float dt = static_cast<float>(msec) * 0.001f;
    const float yaw = angles[1] * 3.14159265f / 180.0f;
    const float speed = std::fmin(std::fabs(forward), player->v.maxspeed) * (forward < 0.0f ? -1.0f : 1.0f);
    player->v.velocity[0] = std::cos(yaw) * speed + std::sin(yaw) * side;
    player->v.velocity[1] = std::sin(yaw) * speed - std::cos(yaw) * side;
    for (int i = 0; i < 2; ++i) {
      player->v.origin[i] += player->v.velocity[i] * dt;
      player->v.origin[i] = std::fmax(-900.0f, std::fmin(900.0f, player->v.origin[i]));
    }
    player->v.button = buttons;
  }

  // ---- filling the table; a slot left empty stays empty ----
  // Message writes that go nowhere, the messages counted; registered messages are numbered from first_id.
  void FillMessages(int first_id) {
    next_message = first_id;
    table.set<EngineSlot::MessageBegin>(&Begin);
    table.set<EngineSlot::MessageEnd>(&NoEnd);
    table.set<EngineSlot::WriteByte>(&NoInt);
    table.set<EngineSlot::WriteChar>(&NoInt);
    table.set<EngineSlot::WriteShort>(&NoInt);
    table.set<EngineSlot::WriteLong>(&NoInt);
    table.set<EngineSlot::WriteAngle>(&NoFloat);
    table.set<EngineSlot::WriteCoord>(&NoFloat);
    table.set<EngineSlot::WriteString>(&NoText);
    table.set<EngineSlot::WriteEntity>(&NoInt);
    table.set<EngineSlot::RegUserMsg>(&RegisterMessage);
  }
  // The first count entities by index, and no variables.
  void FillEntities(int count = kEdicts) {
    entity_count = count < kEdicts ? count : kEdicts;
    table.set<EngineSlot::EntityOfEntIndex>(&EntityAt);
    table.set<EngineSlot::IndexOfEdict>(&IndexOf);
    table.set<EngineSlot::EngineFindVariable>(&NoVariable);
    table.set<EngineSlot::CvarGetFloat>(&NoFloatVariable);
  }
  // Line and hull traces and point contents over the box world.
  void FillTraces() {
    table.set<EngineSlot::TraceLine>(&TraceLine);
    table.set<EngineSlot::TraceHull>(&TraceHull);
    table.set<EngineSlot::PointContents>(&PointContents);
  }
  // A dedicated server whose traces and player moves run over the box world (point contents left empty).
  void FillWorld() {
    table.set<EngineSlot::TraceLine>(&TraceLine);
    table.set<EngineSlot::TraceHull>(&TraceHull);
    table.set<EngineSlot::IsDedicatedServer>(&Dedicated);
    table.set<EngineSlot::RunPlayerMove>(&RunPlayerMove);
  }
  // Hands the table to the plug-in, as the engine does at load, with the engine's clock and world entity.
  void Take() {
    engine().take(&table, &globals);
    tstd::set_engine_time_source(&globals.time);
    game().world = &edicts[0];
  }

 private:
  QuietEngine() = default;
};

}  // namespace bot::test
