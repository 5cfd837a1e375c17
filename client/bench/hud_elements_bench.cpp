// One frame of four status icons, the status line (rebuilt), a ten-line menu, money, the round timer and a bar,
// counting engine calls and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "hud/hud.h"
#include "tests/boxworld/alloc_counter.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Little-endian message bytes.
struct Message {
  std::vector<uint8_t> bytes;
  Message& Byte(int v) {
    // Only the low eight bits are kept, so callers can pass any int: -1 is stored as 0xFF.
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // The low byte goes first: 600 is 0x0258 and is stored as 0x58, 0x02.
  Message& Short(int v) { return Byte(v & 0xFF).Byte((v >> 8) & 0xFF); }
  // The low half goes first: 123456 is 0x0001E240 and is stored as 40 E2 01 00. The masks also cut
  // off the sign bits that a right shift of a negative value brings in.
  Message& Long(int32_t v) { return Short(v & 0xFFFF).Short((v >> 16) & 0xFFFF); }
  Message& Text(const std::string& t) {
    for (char c : t) Byte(static_cast<unsigned char>(c));
    // The closing zero ends the string, so more fields can follow it in the same message.
    return Byte(0);
  }
  int Size() const { return static_cast<int>(bytes.size()); }
  void* Data() { return bytes.data(); }
};

// Only player 2, "Mate", is on the server.
void Setup() {
  QuietEngine_StartHud();
  CQuietEngine& e = QuietEngine();
  // The benchmark reports a difference of the engine's call counter, so counting is switched on
  // before anything is drawn.
  e.countCalls = true;
  // The loop variable is a reference to the pointer; a copy would leave the old names in the
  // table.
  for (const char*& name : e.playerNames) name = nullptr;
  e.playerNames[2] = "Mate";

  // A HUD sprite table of its own; the HUD frees it as it frees the one it loads.
  CHud& h = g_hud;
  const char* names[] = {"dollar", "plus", "minus", "stopwatch", "c4", "dmg_concuss", "defuser", "buyzone"};
  const int count = 8;
  h.m_hudSpriteCount = count;
  h.m_spriteHandles = new SpriteHandle[count];
  h.m_spriteRects = new HudSpriteRect[count];
  h.m_spriteNames = new char[count][kSpriteNameChars];
  for (int i = 0; i < count; ++i) {
    // Handles run from 1 to 8, so no sprite in the table has handle 0.
    h.m_spriteHandles[i] = i + 1;
    h.m_spriteRects[i] = HudSpriteRect{0, 18, 0, 24};
    std::snprintf(h.m_spriteNames[i], kSpriteNameChars, "%s", names[i]);
  }
  h.m_weaponBits = static_cast<int>(1u << 31);
  g_client.frameTime = 0.01;
  g_client.time = 10.0f;
  // The benchmark library may call the benchmark function more than once, so the elements are
  // reset before the messages below fill them again.
  h.m_statusIcons.Reset();
  h.m_statusBar.Reset();
  h.m_progressBar.Reset();
  h.m_menu.OnInitHUD();
  h.m_money.VidInit();
  h.m_timer.VidInit();
  g_hudPlayers[2].teamNumber = 2;

  // Indexes 4 to 7 pick the last four names of the table, "c4" to "buyzone", so each icon message
  // names a sprite that exists.
  for (int i = 4; i < 8; ++i) {
    Message m;
    m.Byte(1).Text(names[i]).Byte(0).Byte(160).Byte(0);
    h.m_statusIcons.OnStatusIcon("StatusIcon", m.Size(), m.Data());
  }
  std::string menu = "Buy an item";
  // The title and nine numbered items make the ten lines of the menu.
  for (int i = 1; i <= 9; ++i) menu += "\n" + std::to_string(i) + ". Item number " + std::to_string(i);
  Message show;
  show.Short(0x3FF).Byte(0).Byte(0).Text(menu);
  h.m_menu.HandleShowMenuMsg("ShowMenu", show.Size(), show.Data());
  Message text;
  text.Byte(0).Text("1 %c1: %p2\n2  %h: %i3%%");
  h.m_statusBar.OnStatusText("StatusText", text.Size(), text.Data());
  // Each pair is sent as a byte and a short. The second pair carries 2, the index of the one
  // player with a name, and the third carries 87.
  const int values[][2] = {{1, 1}, {2, 2}, {3, 87}};
  for (const auto& v : values) {
    Message m;
    m.Byte(v[0]).Short(v[1]);
    h.m_statusBar.OnStatusValue("StatusValue", m.Size(), m.Data());
  }
  Message money, round, bar;
  money.Long(123456);
  h.m_money.HandleMoneyMsg("Money", money.Size(), money.Data());
  round.Short(15);
  h.m_timer.HandleRoundTimeMsg("RoundTime", round.Size(), round.Data());
  bar.Short(600);
  h.m_progressBar.HandleBarTimeMsg("BarTime", bar.Size(), bar.Data());
}

void Frame() {
  CHud& h = g_hud;
  // Set again in each frame so that the status line is parsed and rebuilt every time; otherwise
  // the loop could measure the drawing of an already built line.
  h.m_statusBar.m_reparse = 1;
  h.m_statusIcons.Draw(g_client.time);
  h.m_statusBar.Draw(g_client.time);
  h.m_menu.Draw(g_client.time);
  h.m_money.Draw(g_client.time);
  h.m_timer.Draw(g_client.time);
  // The bar is drawn for one second later than the rest, at 11 instead of 10. The clock never
  // advances, so every frame draws from the same times.
  h.m_progressBar.Draw(g_client.time + 1.0f);
}

void BM_MenuStatusMoneyTimerBarFrame(benchmark::State& state) {
  Setup();
  Frame();  // the extension lookups fill their caches
  // Both baselines are taken after the warm-up frame, so the work of Setup and of the first frame
  // does not count towards the averages.
  const long calls = QuietEngine().calls;
  const size_t allocations = AllocationCount();
  for (auto _ : state) Frame();
  state.counters["engine_calls_per_frame"] =
      benchmark::Counter(static_cast<double>(QuietEngine().calls - calls), benchmark::Counter::kAvgIterations);
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MenuStatusMoneyTimerBarFrame);

}  // namespace
