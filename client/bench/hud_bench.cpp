// HUD text of 255 characters both ways, and a 64-player scoreboard frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "hud/hud.h"
#include "hud/hud_text.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Times the drawing of a long text with colour codes, from the left and from the right, and a full
// scoreboard frame on the quiet engine. The text is built once and shared by both text benchmarks.
// The scoreboard benchmark writes its players and teams straight into the HUD's global state
// before its loop, so only Draw is timed.
const std::string kText = [] {
  std::string t;
  while (t.size() < 255) t += "^3Gold ^7and \\rred text ";
  // The phrase has 24 characters; eleven copies make 264, which are cut to 255.
  return t.substr(0, 255);
}();

void BM_HudDrawText255(benchmark::State& state) {
  QuietEngine_StartHud();
  for (auto _ : state) benchmark::DoNotOptimize(HudDrawText(0, 0, 0, kText.c_str(), 255, 255, 255, 0.0f));
}
BENCHMARK(BM_HudDrawText255);

void BM_HudDrawTextRight255(benchmark::State& state) {
  QuietEngine_StartHud();
  for (auto _ : state) benchmark::DoNotOptimize(HudDrawTextRight(4000, 0, 0, kText.c_str(), 255, 255, 255, 0.0f));
}
BENCHMARK(BM_HudDrawTextRight255);

// All 64 slots hold a player, on the two teams; argument 1 draws the team rows.
void BM_Scoreboard64PlayerFrame(benchmark::State& state) {
  QuietEngine_StartHud();
  QuietEngine().SetPlayers(true);
  CHudScoreboard& board = g_hud.m_scoreboard;
  g_client.screenInfo.height = 1200;
  g_hud.m_gameMode = state.range(0);
  for (int i = 1; i <= kMaxHudPlayers; ++i) {
    // Odd slots go to team 1 and even slots to team 2, so the 64 players split into 32 and 32.
    // Name and number must agree with the team entries filled in below.
    std::snprintf(g_hudPlayers[i].teamName, sizeof g_hudPlayers[i].teamName, "%s", i % 2 ? "TERRORIST" : "CT");
    g_hudPlayers[i].teamNumber = static_cast<int16_t>(i % 2 ? 1 : 2);
    // The product is taken before the remainder, so slot 4 gets 28 % 23 = 5. Only 23 different
    // values are possible, so 64 players include ties.
    g_hudPlayers[i].frags = static_cast<int16_t>(i * 7 % 23);
    g_hudPlayers[i].deaths = static_cast<int16_t>(i % 5);
    g_hudPlayers[i].health = 100;
    g_hudPlayers[i].account = 800 * i;
  }
  // Team entries are filled from index 1, like the player slots; index 0 is left alone.
  board.m_numTeams = 2;
  std::snprintf(board.m_teams[1].name, 16, "TERRORIST");
  board.m_teams[1].teamNumber = 1;
  std::snprintf(board.m_teams[2].name, 16, "CT");
  board.m_teams[2].teamNumber = 2;
  board.VidInit();
  board.m_keyHeld = 1;
  for (auto _ : state) board.Draw(1.0f);
}
BENCHMARK(BM_Scoreboard64PlayerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
