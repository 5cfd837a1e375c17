// CL_CreateMove once a frame: every button held, with and without look and move events.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/entry_points.h"
#include "core/input.h"

namespace {

// Just the engine services the input uses, answering at once.
struct BenchEngine {
  std::vector<std::pair<std::string, CommandHandlerFn>> commands;
  std::vector<CvarRecord> cvars = std::vector<CvarRecord>(64);
  std::vector<std::string> texts = std::vector<std::string>(64);
  size_t cvarCount = 0;
  float angles[3]{};
  EngineFuncTable table{};
};
BenchEngine g_engine;

CvarRecord* RegisterCvar(const char* name, const char* text, int flags) {
  for (size_t i = 0; i < g_engine.cvarCount; ++i)
    if (std::strcmp(g_engine.cvars[i].name, name) == 0) return &g_engine.cvars[i];
  size_t i = g_engine.cvarCount++;
  g_engine.texts[i] = text;
  g_engine.cvars[i] = CvarRecord{name, g_engine.texts[i].data(), flags, std::strtof(text, nullptr), nullptr};
  return &g_engine.cvars[i];
}
int AddCommand(const char* name, CommandHandlerFn handler) {
  g_engine.commands.emplace_back(name, handler);
  return 1;
}
const char* CmdArgv(int index) { return index == 1 ? "1" : ""; }
void GetViewAngles(float* angles) { std::memcpy(angles, g_engine.angles, sizeof g_engine.angles); }
void SetViewAngles(float* angles) { std::memcpy(g_engine.angles, angles, sizeof g_engine.angles); }
float ClientMaxSpeed() { return 250.0f; }
EntityRecord* LocalPlayer() { return nullptr; }
void ConDevPrintf(const char*, ...) {}

void StartInput() {
  static bool started = false;
  if (started) return;
  started = true;
  EngineFuncTable& t = g_engine.table;
  t.registerCvar = RegisterCvar;
  t.addCommand = AddCommand;
  t.cmdArgv = CmdArgv;
  t.getViewAngles = GetViewAngles;
  t.setViewAngles = SetViewAngles;
  t.clientMaxSpeed = ClientMaxSpeed;
  t.localPlayer = LocalPlayer;
  t.conDevPrintf = ConDevPrintf;
  t.cvarString = [](const char*) -> const char* { return "4554"; };
  Initialize(&t, kEngineTableVersion);
  Input_Init();
  for (auto& [name, handler] : g_engine.commands)
    if (name[0] == '+') handler();
}

void BM_CreateMoveEveryButtonHeld(benchmark::State& state) {
  StartInput();
  MoveCommand command{};
  for (auto _ : state) {
    CL_CreateMove(0.01f, &command, 1);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_CreateMoveEveryButtonHeld);

void BM_CreateMoveWithLookAndMoveEvents(benchmark::State& state) {
  StartInput();
  MoveCommand command{};
  for (auto _ : state) {
    IN_ClientLookEvent(0.5f, -0.25f);
    IN_ClientMoveEvent(0.8f, -0.95f);
    CL_CreateMove(0.01f, &command, 1);
    benchmark::DoNotOptimize(command);
  }
}
BENCHMARK(BM_CreateMoveWithLookAndMoveEvents);

}  // namespace
