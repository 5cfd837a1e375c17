// The editor's per-frame queries at the graph's full size: the faced node (a cone test over every node and a line
// trace for each candidate), the nearest node within the editor radius, and the whole display step at the largest
// draw distance, in a box world with pillars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/convar.h"
#include "engine/edict.h"
#include "engine/engine.h"
#include "engine/engine_api.h"
#include "engine/game.h"
#include "graph/graph.h"
#include "support/timers.h"
#include "tests/testengine/quiet_engine.h"

namespace {

constexpr int kSide = 64;  // 64 x 64 = 4096 nodes
constexpr float kSpacing = 48.0f;

// Messages are counted, not kept: the display's beams and panels cost what building them costs.
bot::test::QuietEngine& q = bot::test::QuietEngine::instance();
const char g_strings[] = "\0Editor";

struct EditorPose {
  float x, y, yaw;
};

// The full graph on a grid, its buckets filled as a load leaves them, and the editor's poses across it.
const std::vector<EditorPose>& SetUp() {
  static std::vector<EditorPose> poses = [] {
    for (int x = 0; x < kSide * 48; x += 384)
      for (int y = 0; y < kSide * 48; y += 384)
        q.world.Add({{static_cast<float>(x) + 100, static_cast<float>(y) + 100, -40},
                     {static_cast<float>(x) + 116, static_cast<float>(y) + 116, 128}});
    q.FillMessages(64);
    q.table.set<bot::EngineSlot::TraceLine>(&bot::test::QuietEngine::TraceLine);
    q.table.set<bot::EngineSlot::IndexOfEdict>(&bot::test::QuietEngine::IndexOf);
    q.globals.string_base = g_strings;
    q.globals.max_entities = 4;
    q.globals.time = 10.0f;
    q.Take();
    bot::Graph& g = bot::graph();
    g.nodes.clear();
    for (int i = 0; i < kSide * kSide; ++i) {
      bot::Node n{};
      n.number = i;
      n.origin = tstd::Vec3D(kSpacing * static_cast<float>(i % kSide), kSpacing * static_cast<float>(i / kSide), 0);
      for (bot::Link& l : n.links) l.index = -1;
      g.nodes.push(n);
    }
    g.FillBuckets();
    bot::Edict* editor = &q.edicts[1];
    editor->v.view_ofs[2] = 17.0f;
    editor->v.netname = 1;
    editor->v.flags = bot::kFlagClient;
    editor->v.health = 100.0f;
    g.editor = editor;
    g.editFlags = bot::kEditFlagEditor;
    std::vector<EditorPose> out;
    uint32_t seed = 41;
    for (int i = 0; i < 512; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float x = static_cast<float>(seed % 3000);
      seed = seed * 1664525u + 1013904223u;
      const float y = static_cast<float>(seed % 3000);
      seed = seed * 1664525u + 1013904223u;
      out.push_back({x, y, static_cast<float>(seed % 360) - 180.0f});
    }
    return out;
  }();
  return poses;
}

void Place(const EditorPose& p) {
  bot::Edict* editor = bot::graph().editor;
  editor->v.origin[0] = p.x;
  editor->v.origin[1] = p.y;
  editor->v.origin[2] = 0.0f;
  editor->v.v_angle[1] = p.yaw;
  // Each frame is a new engine time, so the trace memo holds only this frame's answers.
  q.globals.time += 0.2f;
}

void BM_GetFacingNode4096(benchmark::State& state) {
  const std::vector<EditorPose>& poses = SetUp();
  size_t i = 0;
  for (auto _ : state) {
    Place(poses[i++ & 511]);
    benchmark::DoNotOptimize(bot::graph().GetFacingNode());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetFacingNode4096)->Unit(benchmark::kMicrosecond);

void BM_GetEditorNearestNode4096(benchmark::State& state) {
  const std::vector<EditorPose>& poses = SetUp();
  size_t i = 0;
  for (auto _ : state) {
    Place(poses[i++ & 511]);
    benchmark::DoNotOptimize(bot::graph().GetEditorNearestNode(50.0f));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEditorNearestNode4096)->Unit(benchmark::kMicrosecond);

// One display step of a living editor on foot at draw distance 3072: every node in range is traced for its
// visibility, the beams go out once a second per node, the details every 0.96 s.
void BM_DrawEditor3072(benchmark::State& state) {
  const std::vector<EditorPose>& poses = SetUp();
  // No engine holds the variable here: the display reads this record instead.
  static bot::EngineVariableRecord distance{"tn_graph_draw_distance", "3072", 0, 3072.0f, nullptr, "", nullptr};
  bot::ConVar& variable = bot::cv("graph_draw_distance");
  bot::EngineVariableRecord* bound = variable.engine_record();
  variable.bind(&distance);
  bot::Graph& g = bot::graph();
  size_t i = 0;
  const int64_t traces = q.world.traces, messages = q.messages;
  for (auto _ : state) {
    Place(poses[i++ & 511]);
    g.DrawEditor();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["traces_per_frame"] = static_cast<double>(q.world.traces - traces) / frames;
  state.counters["messages_per_frame"] = static_cast<double>(q.messages - messages) / frames;
  variable.bind(bound);
}
BENCHMARK(BM_DrawEditor3072)->Unit(benchmark::kMillisecond);

}  // namespace
