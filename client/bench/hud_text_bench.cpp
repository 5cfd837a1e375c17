// One HUD frame of sixteen scanning titles and five coloured chat lines, with its heap allocations counted.
#include <benchmark/benchmark.h>

#include <string>

#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Times drawing title and chat text at one fixed moment. Setup fills both HUD parts at client time
// 10.0, then the clock moves to 10.5 and each part is drawn once outside the loop, so work done by
// a first draw is neither timed nor counted. The loop repeats the same two draws, and the growth
// in the allocation count is divided by the iterations.
void BM_SixteenTitlesAndFiveChatLines(benchmark::State& state) {
  QuietEngine_StartHud();
  CHud& h = g_hud;
  // The library may call this function several times while it settles the iteration count, so Init
  // runs once per process while the refill below runs on each call.
  static bool started = false;
  if (!started) {
    started = true;
    h.m_message.Init();
    h.m_sayText.Init();
  }
  g_client.time = 10.0f;
  h.m_message.Reset();
  h.m_sayText.OnInitHUD();
  static HudTitleMessage titles[16];
  static std::string texts[16];
  for (int i = 0; i < 16; ++i) {
    texts[i] = "scanning title " + std::to_string(i) + "\nits second line";
    titles[i] = HudTitleMessage{};
    titles[i].effect = 2;
    titles[i].color1[0] = titles[i].color1[1] = 200;
    titles[i].color2[2] = 255;
    titles[i].x = -1.0f;
    titles[i].y = 0.05f * static_cast<float>(i);
    titles[i].fadeIn = 0.02f;
    titles[i].fadeOut = 1.0f;
    titles[i].holdTime = 5.0f;
    titles[i].fxTime = 0.25f;
    titles[i].name = "Director";
    titles[i].text = texts[i].c_str();
    h.m_message.AddRecord(&titles[i]);
  }
  for (int i = 0; i < 5; ++i) {
    // A hex escape takes in all hex digits that follow it, so the letter after each control byte
    // must not be one; P and s are not.
    const std::string line = "\x03Player " + std::to_string(i) + " : \x01said \x04something";
    h.m_sayText.PrintLine(line.c_str(), static_cast<int>(line.size()), 2);
  }
  // Half a second in: the first line's characters are settled, the second line's still flash.
  const float t = 10.5f;
  g_client.time = t;
  h.m_message.Draw(t);
  h.m_sayText.Draw(t);
  const size_t before = AllocationCount();
  for (auto _ : state) {
    h.m_message.Draw(t);
    h.m_sayText.Draw(t);
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SixteenTitlesAndFiveChatLines)->Unit(benchmark::kMicrosecond);

}  // namespace
