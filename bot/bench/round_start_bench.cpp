// The round start on the two-site map: ten bots through the new-round reset and the whole buy chain, the worst
// plug-in frame of the round's first two seconds, with and without freeze time and the path matrix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/think_harness.h"
#include "console/config.h"
#include "console/weapon_table.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "graph/graph.h"
#include "graph/path_planner.h"
#include "tests/behaviour/two_site_map.h"

using namespace bot;
using bot::bench::ThinkHarness;
namespace two_site = bot::test::two_site;

namespace {

// Replays the opening of a round and keeps the slowest frame of each replay. RoundStart first sets
// up the freeze time, weapons, graph and matrix, then builds the harness; each iteration puts the
// bots back at their spawns, lets them settle, starts the round and times 200 frames. This empty
// function takes the bots' client commands, so they have no effect in a game. The convar binding
// and the link's tables are global and are released at the end.
void GameCommand(Edict*) {}

// The graph grid over the open floor of the map, linked to its four neighbours.
void LayGrid() {
  Graph& g = graph();
  g.nodes.clear();
  // Node number of each grid cell, or -1 where a block leaves no node; the linking pass below
  // looks neighbours up here.
  std::vector<std::vector<int32_t>> at;
  const float step = two_site::kGridStep;
  int columns = static_cast<int>((two_site::kFloor.maxs[0] - two_site::kFloor.mins[0]) / step);
  int rows = static_cast<int>((two_site::kFloor.maxs[1] - two_site::kFloor.mins[1]) / step);
  at.assign(static_cast<size_t>(columns), std::vector<int32_t>(static_cast<size_t>(rows), -1));
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      // Half a step puts the node in the middle of its cell.
      float x = two_site::kFloor.mins[0] + step * (static_cast<float>(i) + 0.5f);
      float y = two_site::kFloor.mins[1] + step * (static_cast<float>(j) + 0.5f);
      if (two_site::InsideBlock(x, y)) continue;
      Node n;
      // Taken before the push, so the number equals the node's index even when blocked cells are
      // skipped.
      n.number = static_cast<int32_t>(g.nodes.length());
      n.origin = tstd::Vec3D(x, y, 36.0f);
      n.radius = 32.0f;
      n.light = 9999999.0f;
      for (Link& l : n.links) l.index = -1;
      at[static_cast<size_t>(i)][static_cast<size_t>(j)] = n.number;
      (void)g.nodes.push(n);
    }
  }
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) {
      int32_t a = at[static_cast<size_t>(i)][static_cast<size_t>(j)];
      if (a < 0) continue;
      // Moves on only when a neighbour exists, so the links fill the slots from 0 without gaps; an
      // open corner cell with both neighbours uses slots 0 and 1.
      int slot = 0;
      const int di[4] = {1, -1, 0, 0}, dj[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        int ni = i + di[k], nj = j + dj[k];
        if (ni < 0 || nj < 0 || ni >= columns || nj >= rows) continue;
        int32_t b = at[static_cast<size_t>(ni)][static_cast<size_t>(nj)];
        if (b < 0) continue;
        Link& l = g.nodes[static_cast<size_t>(a)].links[slot++];
        // Link indices are 16-bit, so the grid must stay below 32,768 nodes.
        l.index = static_cast<int16_t>(b);
        l.distance = static_cast<int32_t>(step);
      }
    }
  }
  g.InitNodeLists();
  g.BumpGeneration();
}

// 10 bots at their spawns for two seconds of the round at 100 frames a second: worst and mean plug-in ms.
void RoundStart(benchmark::State& state, float freeze, bool matrix) {
  static EngineVariableRecord freeze_record{"mp_freezetime", "0", 0, 0.0f, nullptr, "", nullptr};
  freeze_record.value = freeze;
  // The text must agree with the value; "5" fits because 0 and 5 are the only lengths passed in.
  freeze_record.text = freeze > 0.0f ? "5" : "0";
  cv("mp_freezetime").bind(&freeze_record);
  GameLink& link = game_link();
  link.entity_api.set<EntitySlot::ClientCommand>(&GameCommand);
  link.tables = &link.own;
  FillBuiltinWeapons(config().weapons);
  config().ResetWeaponRules();
  LayGrid();
  if (matrix) {
    planner().matrix.Rebuild();
    planner().matrix.Poll();
  } else {
    // Benchmarks share the planner, so a matrix from an earlier one may still be there: stop any
    // rebuild first, then mark the result invalid.
    planner().matrix.Cancel();
    planner().matrix.valid = false;
  }
  std::vector<double> worst, worst_at, mean;
  ThinkHarness h(10);
  auto& side = ThinkHarness::side();
  // The harness's world outlives a single benchmark, so the walls go in once and not again for
  // each of the four variants.
  static bool walls = false;
  if (!walls) {
    for (const test::TwoSiteBox& w : two_site::kWalls)
      side.world.Add({{w.mins[0], w.mins[1], w.mins[2]}, {w.maxs[0], w.maxs[1], w.maxs[2]}});
    walls = true;
  }
  // Five terrorists and five counter-terrorists, as the game's team messages leave the client table.
  ClientTable& clients = ClientTable::instance();
  // Comes before the lookups, so that the bots just created can be found in the table.
  clients.Refresh();
  for (size_t i = 0; i < h.size(); ++i) {
    ClientEntry* entry = clients.find(h.bot(i).entity);
    if (entry != nullptr) entry->team = entry->compare_team = i < 5 ? 0 : 1;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < h.size(); ++i) {
      Edict* e = h.bot(i).entity;
      bool terrorist = i < 5;
      e->v.origin[0] = terrorist ? -two_site::kSpawnX : two_site::kSpawnX;
      e->v.origin[1] = two_site::kSpawnY[i % 5];
      e->v.origin[2] = two_site::kSpawnZ;
      // Drops the speed left over from the previous iteration's walk.
      e->v.velocity[0] = e->v.velocity[1] = 0.0f;
    }
    for (int i = 0; i < 20; ++i) h.Frame(0.01f);  // settled before the round
    // The round starts: the game's new round, spawns in the buy zones with money, held by the freeze time.
    GameState::instance().OnNewRound();
    // Follows the new-round call, so the reset can't overwrite the money, zone and equipment given
    // here.
    for (size_t i = 0; i < h.size(); ++i) {
      Bot& b = h.bot(i);
      b.money = 16000;
      b.inBuyZone = true;
      b.entity->v.maxspeed = freeze > 0.0f ? 1.0f : 250.0f;
      b.entity->v.weapons = (1 << 29) | (1 << (i < 5 ? 17 : 16));
      b.entity->v.armorvalue = 0.0f;
    }
    std::vector<double> ms;
    // Frame returns seconds, stored as milliseconds; 200 frames of 0.01 make the two seconds. The
    // settling frames are not among them.
    for (int i = 0; i < 200; ++i) ms.push_back(h.Frame(0.01f) * 1000.0);
    double sum = 0.0;
    for (double v : ms) sum += v;
    auto top = std::max_element(ms.begin(), ms.end());
    worst.push_back(*top);
    // The frame's index within the round: 12 means the worst frame came 0.12 seconds in.
    worst_at.push_back(static_cast<double>(top - ms.begin()));
    mean.push_back(sum / static_cast<double>(ms.size()));
    int bought = 0;
    // A buyState of 7 or more counts as done. The counter is overwritten each time, so the last
    // iteration's number is reported.
    for (size_t i = 0; i < h.size(); ++i) bought += h.bot(i).buyState >= 7 ? 1 : 0;
    state.counters["bots_done_buying"] = bought;
  }
  // Needs at least one iteration, which the fixed count of 20 at registration gives.
  state.counters["worst_frame_ms"] = *std::max_element(worst.begin(), worst.end());
  std::vector<double> sorted = worst;
  std::sort(sorted.begin(), sorted.end());
  // With 20 iterations this is index 10, the upper of the two middle values.
  state.counters["median_worst_ms"] = sorted[sorted.size() / 2];
  // First and last iteration side by side show whether the worst frame stays at the same point
  // once the process has warmed up.
  state.counters["first_worst_frame"] = worst_at.front();
  state.counters["last_worst_frame"] = worst_at.back();
  state.counters["mean_frame_ms"] = mean.empty() ? 0.0 : mean.back();
  state.counters["frame_budget_ms"] = 10.0;
  // Reports what the planner really had at the end, not what the variant asked for.
  state.counters["matrix"] = planner().MatrixUsable() ? 1 : 0;
  cv("mp_freezetime").bind(nullptr);
  link.tables = nullptr;
}

void BM_RoundStartFreeze0Matrix(benchmark::State& s) { RoundStart(s, 0.0f, true); }
void BM_RoundStartFreeze0NoMatrix(benchmark::State& s) { RoundStart(s, 0.0f, false); }
void BM_RoundStartFreeze5Matrix(benchmark::State& s) { RoundStart(s, 5.0f, true); }
void BM_RoundStartFreeze5NoMatrix(benchmark::State& s) { RoundStart(s, 5.0f, false); }
// No manual time is set, so the time column covers whole iterations, settling included; the
// per-frame results are in the counters.
BENCHMARK(BM_RoundStartFreeze0Matrix)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStartFreeze0NoMatrix)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStartFreeze5Matrix)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundStartFreeze5NoMatrix)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
