// The message-of-the-day panel's frame: a laid-out page of 16 strips (no layout, no allocation per frame), the text
// version of a 64 KiB message, and the layout and upload of a 20000-pixel page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "extensions/motd_panel.h"
#include "fuzz/motd_page_fonts.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

const CQuietNative kNatives[] = {{"ORZA_Font_Get", reinterpret_cast<void*>(&MotdFilesFontGet)}};

// The quiet engine with textures and the engine's fonts, at client time 5, on a 620 x 852 screen (a 480-pixel
// content width, as the golden pages).
void Start() {
  QuietEngine_StartHud();
  static bool started = false;
  if (started) return;
  started = true;
  QuietEngine_Start(kQuietRender | kQuietMobile);
  CQuietEngine& e = QuietEngine();
  e.time = 5.0f;
  e.clock = &e.time;
  e.natives = kNatives;
  e.nativeCount = 1;
  g_client.screenInfo.width = 620;
  g_client.screenInfo.height = 852;
  g_client.screenInfo.charHeight = 12;
  g_client.hudScale = 1.0f;
}

// 20000 pixels of paragraphs: cut at 8192 rows, 16 strips of 512.
std::string TallPage() {
  std::string page = "<html><body>";
  while (page.size() < 60000)
    page += "<p>Rules of the server: no cheating, respect the other players, <b>have fun</b>.</p>";
  return page + "<div style=\"height:20000px\"></div></body></html>";
}

void BM_MotdFrameOf16Strips(benchmark::State& state) {
  Start();
  MotdPanel panel;
  panel.RegisterCvars();
  panel.Open(TallPage());
  panel.Draw();  // the one layout and upload
  panel.m_scroll = 3000.0f;
  panel.Draw();
  const uint32_t layouts = MotdNav().layoutCount;
  size_t allocations = 0;  // in the panel's frames only
  for (auto _ : state) {
    const size_t before = AllocationCount();
    panel.Draw();
    allocations += AllocationCount() - before;
    panel.m_scroll = panel.m_scroll > 6000.0f ? 0.0f : panel.m_scroll + 48.0f;
  }
  state.counters["strips"] = static_cast<double>(panel.m_strips.size());
  state.counters["layouts_per_frame"] =
      benchmark::Counter(static_cast<double>(MotdNav().layoutCount - layouts), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  panel.Shutdown();
}
BENCHMARK(BM_MotdFrameOf16Strips)->Unit(benchmark::kMicrosecond);

void BM_MotdTextFrameOf64KiB(benchmark::State& state) {
  Start();
  std::string text;
  while (text.size() < 65536) text += "Welcome to the server. Please read the rules and play fair.\n";
  MotdPanel panel;
  panel.RegisterCvars();
  panel.Open(text);
  panel.Draw();  // the one wrap
  panel.m_scroll = 2000.0f;
  panel.Draw();
  size_t allocations = 0;
  for (auto _ : state) {
    const size_t before = AllocationCount();
    panel.Draw();
    allocations += AllocationCount() - before;
  }
  state.counters["lines"] = static_cast<double>(panel.m_lines.size());
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  panel.Shutdown();
}
BENCHMARK(BM_MotdTextFrameOf64KiB)->Unit(benchmark::kMicrosecond);

void BM_MotdLayoutAndUploadOf20000Pixels(benchmark::State& state) {
  Start();
  MotdPanel panel;
  panel.RegisterCvars();
  panel.Open(TallPage());
  bool laidOut = false;
  for (auto _ : state) laidOut = panel.LayoutHtml(480);
  state.counters["laid_out"] = laidOut ? 1 : 0;
  state.counters["strips"] = static_cast<double>(panel.m_strips.size());
  state.counters["page_rows"] = panel.m_document ? panel.m_document->height : 0;
  panel.Shutdown();
  state.counters["textures_left"] = QuietEngine().texturesAlive;
}
BENCHMARK(BM_MotdLayoutAndUploadOf20000Pixels)->Unit(benchmark::kMillisecond);

}  // namespace
