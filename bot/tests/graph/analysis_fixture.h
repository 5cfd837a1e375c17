// AnalysisTest: the bot world with a game folder for the map "de_analyse", an analyser whose slice clock counts the
// box world's traces, and builders for rooms, spawn points and breakables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/config.h"
#include "console/control.h"
#include "engine/convar.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {

// Gives analysis tests a repeatable setting by resetting the graph, analyser, console and trace
// singletons before each test and putting the shared state back afterwards. The analyser takes its
// time from TraceCounter, so the traces it makes, not the speed of the machine, use up a frame's
// slice. Tests lay out geometry and entities with the builders, start a load or call the analyser
// directly, then read the console from a Mark. The builders act on the engine and graph that SetUp
// prepared, so they must run after it.
inline const std::string kAnalysisData = "dunmark/addons/trevin/data/";

class AnalysisTest : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    if (E().cvars.Find("sv_stepsize") == nullptr) E().cvars.Define("sv_stepsize", "18");
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kAnalysisData + "graph");
    folder_->MakeFolder(kAnalysisData + "train");
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc("de_analyse");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    Graph& g = graph();
    g.Reset();
    g.nodes.clear();
    g.silent = false;
    g.editor = nullptr;
    g.editFlags = 0;
    g.placingLadder = false;
    g.collectOnline = nullptr;
    GraphAnalyze& a = GraphAnalyze::instance();
    a.Reset();
    // Set before the counter is installed, because TraceCounter is static and reaches the box
    // world only through this pointer.
    engine_of_counter_ = &E();
    a.readCounter = &TraceCounter;
    // A billion ticks a second makes one tick a nanosecond. At 1000 per trace, a 1 ms slice lasts
    // 1000 traces.
    a.counterFrequency = 1000000000;
    nanos_per_trace_ = 1000;
    control().commandingClient = nullptr;
    control().queueReplies = false;
    control().replies.clear();
    control().replyDeadline = tstd::Deadline();  // an earlier test's pace must not hold these lines back
    E().world.Clear();
    // Cleared together with the world, so no cached trace can answer for boxes that are gone.
    TraceCache::instance().Clear();
    planner().pool = nullptr;
    SetVar("graph_auto_save_count", "0");
  }
  void TearDown() override {
    GraphAnalyze& a = GraphAnalyze::instance();
    a.Reset();
    a.checkBetweenProbes = true;
    // The analyser outlives the fixture. Left on TraceCounter, it would read a constant 0 once the
    // engine pointer is null, and no slice would run out.
    a.readCounter = &GraphAnalyze::SteadyCounter;
    graph().Reset();
    graph().silent = false;
    // A finished analysis can leave the table rebuilding, which must not carry over into the next
    // test.
    Vistable::instance().rebuilding = false;
    Vistable::instance().data.clear();
    Breakables::instance().Clear();
    control().queueReplies = false;
    E().world.Clear();
    TraceCache::instance().Clear();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    engine_of_counter_ = nullptr;
    BotWorldTest::TearDown();
  }

  // The slice clock: every trace the box world answered costs nanos_per_trace_.
  static int64_t TraceCounter() {
    return engine_of_counter_ == nullptr ? 0
                                         : static_cast<int64_t>(engine_of_counter_->world.traces) * nanos_per_trace_;
  }
  static void SetVar(const char* name, const char* text) { cv(name).set(text); }

  // A floor with its top at z, and walls around the square of the given half size, 200 high.
  void Room(float half, float z = 0.0f) {
    // Room(256) has inner faces at -256 and 256 and a floor reaching 306. The two x walls fill the
    // corners and the y walls fit between them, so the boxes touch without overlapping.
    BoxWorld& w = E().world;
    w.Add(Box{{-half - 50, -half - 50, z - 100}, {half + 50, half + 50, z}});
    w.Add(Box{{-half - 50, -half - 50, z}, {-half, half + 50, z + 200}});
    w.Add(Box{{half, -half - 50, z}, {half + 50, half + 50, z + 200}});
    w.Add(Box{{-half, -half - 50, z}, {half, -half, z + 200}});
    w.Add(Box{{-half, half, z}, {half, half + 50, z + 200}});
  }
  Edict* Point(const char* classname, float x, float y, float z) {
    Edict* e = Make(classname);
    e->v.origin[0] = x, e->v.origin[1] = y, e->v.origin[2] = z;
    return e;
  }
  Edict* Brush(const char* classname, const float (&mins)[3], const float (&maxs)[3]) {
    Edict* e = Make(classname);
    for (int i = 0; i < 3; ++i) {
      // Absolute and relative bounds get the same numbers, which agree only for an entity with its
      // origin at zero.
      e->v.absmin[i] = e->v.mins[i] = mins[i];
      e->v.absmax[i] = e->v.maxs[i] = maxs[i];
      e->v.size[i] = maxs[i] - mins[i];
    }
    return e;
  }
  // A breakable window the bots may shoot through, listed in the level's registry.
  Edict* Window(const Box& box, float health) {
    Edict* e = MakeBreakable();
    e->v.health = health;
    Box b = box;
    // The owner goes on a copy, leaving the caller's box unchanged.
    b.owner = e;
    E().world.AddEntity(e, b, EntityKind::Glass);
    Breakables& r = Breakables::instance();
    r.present = true;
    r.known.add(game().EntityIndex(e));
    return e;
  }
  int32_t AddNode(float x, float y, float z, int32_t flags = 0) {
    Graph& g = graph();
    // The number is the count before the push, so it equals the node's index.
    Node n = MakeNode(g.node_count(), x, y, z);
    n.flags = flags;
    g.nodes.push(n);
    return n.number;
  }
  std::string Console(size_t from) const { return engine_ptr_->log.ConsoleText(from); }
  size_t Mark() const { return engine_ptr_->log.Mark(); }

  std::unique_ptr<GameFolder> folder_;
  static inline ServerTestEngine* engine_of_counter_ = nullptr;
  // Static, so a test's value would persist; SetUp restores 1000 each time, and tests change it
  // afterwards.
  static inline int64_t nanos_per_trace_ = 1000;
};

}  // namespace bot::test
