// The extension layer's per-frame hook and a glyph-scaled 64-character line with every engine extension offered,
// counting lookups and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "extensions/client_ext.h"
#include "extensions/ext_lookup.h"
#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Measures the per-frame extension hook and the drawing of a scaled text line against stub engine
// functions that do almost no work. StartLayer installs the stub table, starts the layer once and
// runs one frame and one measurement, so one-time lookups happen before the timing. Each benchmark
// then notes the lookup and allocation counts, runs its loop and hands the differences to Report.
// The counters therefore show work that is repeated every frame.
void ConEndLine() {}
void SetClientVersion(const char*, const char*) {}
void SetClientBuildInfo(const char*, const char*, const char*, const char*) {}
void DPrintf(int, const char*, ...) {}
float TextScale(int) { return 1.5f; }
int SetElement(int element) { return element; }
// Drawing a character and measuring it at a scale both give 11, so the stubs agree on how far a
// character advances.
int DrawHudChar(int, int, int, int, int, int, float) { return 11; }
int HudCharWidthScaled(int, int, float) { return 11; }
int HudCharWidth(int) { return 8; }
int HudWidth(int) { return 12; }
int GameMenuOpen() { return 0; }
int GameMenuSwitches() { return 0; }
void MenuModelReset() {}
// This entry is data, not a function: the table hands out the address of the struct itself, which
// stays zero-filled.
ExtWindowInsets g_insets{};

// The engine's extension functions the layer looks up.
const CQuietNative kNatives[] = {
    {"Con_EndLine", reinterpret_cast<void*>(&ConEndLine)},
    {"ORZA_SetClientVersion", reinterpret_cast<void*>(&SetClientVersion)},
    {"ORZA_SetClientBuildInfo", reinterpret_cast<void*>(&SetClientBuildInfo)},
    {"ORZA_DPrintf", reinterpret_cast<void*>(&DPrintf)},
    {"ORZA_Glyphs_TextScale", reinterpret_cast<void*>(&TextScale)},
    {"ORZA_Glyphs_SetElement", reinterpret_cast<void*>(&SetElement)},
    {"ORZA_Glyphs_DrawHudChar", reinterpret_cast<void*>(&DrawHudChar)},
    {"ORZA_Glyphs_HudCharWidthScaled", reinterpret_cast<void*>(&HudCharWidthScaled)},
    {"ORZA_Glyphs_HudCharWidth", reinterpret_cast<void*>(&HudCharWidth)},
    {"ORZA_Glyphs_HudWidth", reinterpret_cast<void*>(&HudWidth)},
    {"ORZA_GameMenuOpen", reinterpret_cast<void*>(&GameMenuOpen)},
    {"ORZA_GameMenuSwitches", reinterpret_cast<void*>(&GameMenuSwitches)},
    {"ORZA_MenuModelReset", reinterpret_cast<void*>(&MenuModelReset)},
    {"WindowInsets", &g_insets},
};

// The quiet engine with the mobile interface and the engine's TrueType glyphs on.
void StartLayer() {
  // This runs on every call, while everything below the guard runs once per process, whichever
  // benchmark comes first.
  QuietEngine_StartHud();
  static bool started = false;
  if (started) return;
  started = true;
  QuietEngine_Start(kQuietMobile);
  CQuietEngine& e = QuietEngine();
  // The table and the cvar are set before ClientExt_Init and the first frame, so that lookups made
  // there can already find the stubs.
  e.natives = kNatives;
  e.nativeCount = static_cast<int>(sizeof kNatives / sizeof kNatives[0]);
  e.Cvar("orza_ttf_fonts", "1");
  ClientExt_Init("4034");
  HudExt_Frame();  // the first frame fills the caches
  // Uses the same 1.5 scale as the line benchmark, so the scaled text path has run once before it
  // is timed.
  HudTextWidth("warm", 1.5f);
}

// kAvgIterations divides each total by the iteration count: 14 lookups over 1000 iterations would
// show as 0.014, while one lookup in every frame shows as 1.
void Report(benchmark::State& state, long lookups, long allocations) {
  state.counters["lookups_per_frame"] =
      benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

void BM_HudExtFrame(benchmark::State& state) {
  StartLayer();
  // Read after StartLayer, so the lookups made during start-up are left out of the difference.
  long lookups = QuietEngine().nativeLookups;
  const size_t allocations = AllocationCount();
  for (auto _ : state) HudExt_Frame();
  Report(state, QuietEngine().nativeLookups - lookups, static_cast<long>(AllocationCount() - allocations));
}
BENCHMARK(BM_HudExtFrame);

// 64 characters drawn at scale 1.5 through the engine's TrueType glyphs, and measured.
void BM_GlyphScaledLine64(benchmark::State& state) {
  StartLayer();
  std::string line;
  while (line.size() < 64) line += "Glyphs at scale 1.5 ";
  // The phrase has 20 characters, so the loop stops at 80 and the line is cut to exactly 64.
  line.resize(64);
  long lookups = QuietEngine().nativeLookups;
  const size_t allocations = AllocationCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(HudDrawText(0, 0, 0, line.c_str(), 255, 255, 255, 1.5f));
    benchmark::DoNotOptimize(HudTextWidth(line.c_str(), 1.5f));
  }
  // One iteration both draws and measures the line, so the figures cover the pair.
  Report(state, QuietEngine().nativeLookups - lookups, static_cast<long>(AllocationCount() - allocations));
}
BENCHMARK(BM_GlyphScaledLine64);

}  // namespace
