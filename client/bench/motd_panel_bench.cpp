// The message-of-the-day panel's frame: a laid-out page of 16 strips (no layout, no allocation per frame), the text
// version of a 64 KiB message, and the layout and upload of a 20000-pixel page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/bridge.h"
#include "extensions/motd_panel.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/motd_page_fonts.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

int g_textures = 0;  // alive
int g_nextTexture = 1;

int CreateTexture(const char*, int, int, const void*, int) {
  ++g_textures;
  return g_nextTexture++;
}
void FreeTexture(unsigned) { --g_textures; }
void BindTexture(int, int) {}
void SelectTextureUnit(int) {}
void SelectRenderMode(int) {}
void SetBrightness(float) {}
void SetCulling(int) {}
void SetColorBytes(uint8_t, uint8_t, uint8_t, uint8_t) {}
void FillRect(int, int, int, int, int, int, int, int) {}
float ClientTime() { return 5.0f; }
int AddCommand(const char*, CommandHandlerFn) { return 1; }
void* NativeObject(const char* name) {
  return name && std::strcmp(name, "ORZA_Font_Get") == 0 ? reinterpret_cast<void*>(&MotdFilesFontGet) : nullptr;
}

// The fuzz engine plus textures, the page's drawing entries and the engine's fonts, on a 620 x 852 screen
// (a 480-pixel content width, as the golden pages).
void Start() {
  FuzzEngine_Start();
  static bool started = false;
  if (started) return;
  started = true;
  EngineFuncTable& e = g_bridge.engine;
  e.fillRect = FillRect;
  e.clientTime = ClientTime;
  e.addCommand = AddCommand;
  TriangleApi& tri = *e.triangleApi;
  tri.selectRenderMode = SelectRenderMode;
  tri.setBrightness = SetBrightness;
  tri.setCulling = SetCulling;
  tri.setColorBytes = SetColorBytes;
  g_bridge.render.createTexture = CreateTexture;
  g_bridge.render.freeTexture = FreeTexture;
  g_bridge.render.bindTexture = BindTexture;
  g_bridge.render.selectTextureUnit = SelectTextureUnit;
  g_bridge.renderHeld = true;
  g_bridge.mobile.getNativeObject = NativeObject;
  g_bridge.mobileFlag = kMobileInterfaceVersion;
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
  state.counters["textures_left"] = g_textures;
}
BENCHMARK(BM_MotdLayoutAndUploadOf20000Pixels)->Unit(benchmark::kMillisecond);

}  // namespace
