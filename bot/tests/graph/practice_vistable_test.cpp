// The practice store and the visibility table: cell rules, the round-start update, the files, and the rebuild against
// a brute-force oracle over the same box traces.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/mode_walls.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;
const std::string kData = "dunmark/addons/trevin/data/";
const std::string kPracticeFile = kData + "train/de_test.prc";
const std::string kVistableFile = kData + "train/de_test.vis";

class TrainFiles : public BindingUnitTest {
 protected:
  void SetUp() override {
    ServerTestEngine& e = MakeEngine();
    e.cvars.Define("developer", "0");
    RewindVariables();
    ConVarRegistry::instance().RegisterWithEngine(0);
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    engine_->globals()->map_name = engine_->strings.Alloc("de_test");
    engine_->globals()->time = 10.0f;
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    graph().Reset();
    Vistable::instance().rebuilding = false;
    Vistable::instance().data.clear();
  }
  void TearDown() override {
    Vistable& v = Vistable::instance();
    v.traceSeam = nullptr;
    v.rebuilding = false;
    v.data.clear();
    graph().Reset();
    practice().Reset();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }
  // A table of n nodes where every pair has the given entry.
  void FillTable(int n, int entry) {
    Vistable& v = Vistable::instance();
    v.nodeCount = n;
    v.rowBytes = (n + 3) / 4;
    v.data.clear();
    uint8_t byte = static_cast<uint8_t>(entry * 0x55);
    for (int64_t i = 0; i < v.rowBytes * n; ++i) v.data.push(byte);
    v.rebuilding = false;
  }
  std::string Console() const { return engine_->log.ConsoleText(); }
  std::unique_ptr<GameFolder> folder_;
};

// ---- visibility ----

TEST_F(TrainFiles, TableLayoutAndModes) {
  CorridorGraph(graph(), 5, 50.0f);
  FillTable(5, 0);
  Vistable& v = Vistable::instance();
  ASSERT_EQ(v.rowBytes, 2);
  ASSERT_EQ(v.data.length(), 10u);
  v.data[9] = 0x01;       // (4, 4) lies in byte 9 at bits 0 and 1: blocked standing, clear crouching
  v.data[0] = 0x03 << 2;  // (0, 1) seen at neither height
  struct Case {
    int from, to, mode;
    bool seen;
  };
  const Case cases[] = {{4, 4, 3, true}, {4, 4, 1, false}, {4, 4, 2, true},   {0, 1, 3, false}, {0, 1, 2, false},
                        {0, 2, 1, true}, {5, 0, 1, false}, {-1, 0, 3, false}, {0, 7, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(v.CanSee(c.from, c.to, static_cast<int16_t>(c.mode)), c.seen)
        << c.from << "," << c.to << " mode " << c.mode;
  EXPECT_FALSE(v.CanSeeMutual(1, 0, 3));
  EXPECT_TRUE(v.CanSeeMutual(1, 2, 3));
  v.data.clear();  // an entry beyond the data
  EXPECT_FALSE(v.CanSee(0, 1, 3));
}

TEST_F(TrainFiles, TheRebuildEqualsTheOracleIsSavedAndLoadsNextTime) {
  // Two rooms of nodes, a closed room, a low wall in front of some nodes' origins, crouch nodes.
  Graph& g = graph();
  g.nodes.clear();
  int id = 0;
  auto add = [&](float x, float y, float z, int flags) {
    Node n = MakeNode(id++, x, y, z);
    n.flags = flags;
    g.nodes.push(n);
  };
  for (int i = 0; i < 320; ++i)
    add(static_cast<float>((i % 20) * 64), static_cast<float>((i / 20) * 64), 0, i % 7 == 0 ? Crouch : 0);
  for (int i = 0; i < 4; ++i) add(2000.0f + i * 10, 2000.0f, 0, 0);  // the closed room
  BoxWorld& world = engine_->world;
  world.Add(Box{{600, -100, -100}, {620, 500, 200}});    // a wall through the middle
  world.Add(Box{{-100, 700, -100}, {1400, 720, 10}});    // a low wall: origins hidden, eyes seen
  world.Add(Box{{1950, 1950, -50}, {1960, 2050, 200}});  // the room's four walls
  world.Add(Box{{2050, 1950, -50}, {2060, 2050, 200}});
  world.Add(Box{{1950, 1950, -50}, {2060, 1960, 200}});
  world.Add(Box{{1950, 2040, -50}, {2060, 2050, 200}});
  engine_->log.Mute("TraceLine");
  Vistable& v = Vistable::instance();
  v.random.seed(5);

  const int n = g.node_count();
  // The oracle: every pair through the same traces.
  std::vector<int> expected(static_cast<size_t>(n) * n);
  std::vector<int> stand(n), crouch(n);
  // The engine's own line trace, as the rebuild calls it.
  auto clear = [&](const tstd::Vec3D& a, const tstd::Vec3D& b) {
    TraceResult tr{};
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    world.Trace(from, to, 0, engine_->edicts.At(0), tr);
    return tr.fraction == 1.0f;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      tstd::Vec3D es, ec, ts, tc;
      Vistable::Eyes(i, es, ec);
      Vistable::Eyes(j, ts, tc);
      int e = (clear(ec, g.node(j).origin) ? 0 : 2) + (clear(es, g.node(j).origin) ? 0 : 1);
      if (e != 0) e = (clear(ec, ts) ? 0 : 2) + (clear(es, ts) ? 0 : 1);
      expected[i * n + j] = e;
      stand[i] += (e == 0 || e == 2), crouch[i] += (e == 0 || e == 1);
    }
  // The low wall shows the second trace: node 220 (y 704) behind it is seen from node 240 (y 768).
  tstd::Vec3D es, ec;
  Vistable::Eyes(300, es, ec);
  ASSERT_FALSE(clear(es, g.node(200).origin));
  ASSERT_EQ(expected[300 * n + 200], 0);
  EXPECT_EQ(expected[0 * n + 321], 3);

  v.Prepare();  // no file: rebuild
  ASSERT_TRUE(v.rebuilding);
  int frames = 0;
  g.changed = true;
  v.RebuildStep();
  EXPECT_EQ(v.tracesLastStep, 0);  // paused while the graph is changed
  g.changed = false;
  while (v.rebuilding && frames < 100000) {
    v.RebuildStep();
    ++frames;
    ASSERT_LE(v.tracesLastStep, 1600);
    engine_->globals()->time += 0.05f;
  }
  ASSERT_FALSE(v.rebuilding);
  // Rows of 324 targets take one or two slices of 250 to 400.
  EXPECT_GE(frames, n);
  EXPECT_LE(frames, 2 * n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) ASSERT_EQ(v.Entry(i, j), expected[i * n + j]) << i << "," << j;
    ASSERT_EQ(g.node(i).visibleStand, stand[i]) << i;
    ASSERT_EQ(g.node(i).visibleCrouch, crouch[i]) << i;
  }
  EXPECT_NE(Console().find("Rebuilding vistable... 100% done."), std::string::npos);
  EXPECT_EQ(Console().find("Rebuilding vistable... 50% done."), std::string::npos);  // only with tn_debug
  ASSERT_TRUE(fs::exists(folder_->Path(kVistableFile)));
  std::vector<uint8_t> built(v.data.data(), v.data.data() + v.data.length());
  for (Node& node : g.nodes) node.visibleStand = node.visibleCrouch = 0;
  v.data.clear();
  v.Prepare();
  EXPECT_FALSE(v.rebuilding);
  EXPECT_EQ(std::vector<uint8_t>(v.data.data(), v.data.data() + v.data.length()), built);
  EXPECT_EQ(g.node(7).visibleStand, stand[7]);
  // Another node count: the file does not fit, the rebuild starts again from the first row.
  g.nodes.push(MakeNode(n, 0, 0, 0));
  v.Prepare();
  EXPECT_TRUE(v.rebuilding);
  v.RebuildStep();
  EXPECT_GT(v.row * (n + 1) + v.col, 0);
  EXPECT_LE(v.row * (n + 1) + v.col, 400);
  g.nodes.push(MakeNode(n + 1, 0, 0, 0));
  v.RebuildStep();
  EXPECT_EQ(v.data.length(), static_cast<size_t>((n + 2 + 3) / 4 * (n + 2)));
}

// ---- practice ----

TEST_F(TrainFiles, CellRulesAndTheRebuildingTable) {
  CorridorGraph(graph(), 10, 50.0f);
  Practice& p = practice();
  p.Reset();
  p.SetDamage(0, 1, 2, 300);
  p.SetValue(1, 3, 3, 70000);
  EXPECT_EQ(p.GetDamage(0, 1, 2), 300);
  EXPECT_EQ(p.GetValue(1, 3, 3), 70000 & 0xFFFF);
  EXPECT_EQ(p.pairs.count(), 1u);
  p.SetDamage(0, 1, 2, 0);  // the emptied pair disappears
  EXPECT_EQ(p.pairs.count(), 0u);
  EXPECT_EQ(p.GetDamage(0, 1, 2), 0);
  for (int bad : {-1, 2}) {
    p.SetDamage(bad, 1, 2, 5);
    EXPECT_EQ(p.GetDamage(bad, 1, 2), 0);
    EXPECT_EQ(p.GetDangerNode(bad, 1, 1), -1);
  }
  p.SetDamage(0, 10, 2, 5);
  EXPECT_EQ(p.pairs.count(), 0u);
  p.SetDamage(0, 4, 5, 40);
  Vistable::instance().rebuilding = true;
  p.SetDamage(0, 4, 5, 99);
  EXPECT_EQ(p.GetDamage(0, 4, 5), 0);
  p.SetValue(0, 4, 5, 8);
  EXPECT_EQ(p.GetValue(0, 4, 5), 8);
  Vistable::instance().rebuilding = false;
  EXPECT_EQ(p.GetDamage(0, 4, 5), 40);
}

TEST_F(TrainFiles, TheUpdatePicksVisibleDangerNodesAndAges) {
  CorridorGraph(graph(), 10, 50.0f);
  Practice& p = practice();
  struct Case {
    const char* name;
    int entry;  // the table's entry for every pair
    bool aged;
  };
  for (const Case c : {Case{"seen", 0, true}, Case{"seen crouching only", 1, true}, Case{"never seen", 3, false}}) {
    SCOPED_TRACE(c.name);
    FillTable(10, c.entry);
    p.Reset();
    p.highestDamage[0] = 500, p.highestDamage[1] = 4000;
    p.SetDamage(0, 1, 2, 2041);
    p.SetDamage(0, 1, 3, 1500);
    p.SetDamage(1, 4, 5, 3500);
    p.SetDamage(1, 6, 7, 900);
    p.SetDamage(0, 8, 8, 1500);
    p.SetValue(1, 6, 8, 3);
    p.Update();
    EXPECT_EQ(p.highestDamage[0], 1);
    EXPECT_EQ(p.highestDamage[1], 2040);
    if (c.aged) {
      EXPECT_EQ(p.GetDangerNode(0, 1, 1), 2);
      EXPECT_EQ(p.GetDangerNode(1, 4, 4), 5);
      EXPECT_EQ(p.GetDamage(0, 1, 2), 1021);
      EXPECT_EQ(p.GetDamage(0, 1, 3), 480);
      EXPECT_EQ(p.GetDamage(1, 4, 5), 2040);
      EXPECT_EQ(p.GetDamage(1, 6, 7), 0);
      EXPECT_EQ(p.GetDamage(0, 8, 8), 480);
      EXPECT_EQ(p.pairs.count(), 4u);  // (1, 6, 7) went, (1, 6, 8) keeps its value
    } else {
      EXPECT_EQ(p.GetDangerNode(0, 1, 1), -1);
      EXPECT_EQ(p.GetDamage(0, 1, 3), 1500);
      EXPECT_EQ(p.pairs.count(), 5u);
    }
  }
  // No update while the graph is changed.
  p.SetDamage(0, 1, 2, 4000);
  graph().changed = true;
  p.Update();
  EXPECT_EQ(p.GetDamage(0, 1, 2), 4000);
  graph().changed = false;
}

TEST_F(TrainFiles, SaveOrderLoadSkipsAndAnEmptyStoreDeletesTheFile) {
  CorridorGraph(graph(), 10, 50.0f);  // the loader wants 8 nodes at least
  Practice& p = practice();
  p.Reset();
  p.SetDamage(1, 2, 2, 7);
  p.SetDamage(0, 5, 5, 9);
  p.SetDamage(0, 1, 4, 30);
  p.Save();
  ASSERT_TRUE(fs::exists(folder_->Path(kPracticeFile)));
  tstd::Array<PracticeEntry> saved;
  ASSERT_TRUE(DataStore::instance().LoadPractice(saved)) << Console();
  ASSERT_EQ(saved.length(), 3u);
  EXPECT_EQ(saved[0].team, 0);  // the diagonal first, team 0 then 1, then the pairs
  EXPECT_EQ(saved[0].start, 5);
  EXPECT_EQ(saved[1].team, 1);
  EXPECT_EQ(saved[1].start, 2);
  EXPECT_EQ(saved[2].goal, 4);
  EXPECT_EQ(saved[2].damage, 30);
  // Entries with team 2 or a start at the node count are skipped.
  saved.push(PracticeEntry{2, 1, 2, 50, 0, 0xFFFF});
  saved.push(PracticeEntry{0, 10, 2, 50, 0, 0xFFFF});
  ASSERT_TRUE(DataStore::instance().SavePractice(saved, 10));
  p.Load();
  EXPECT_EQ(p.GetDamage(0, 1, 4), 30);
  EXPECT_EQ(p.GetDamage(1, 2, 2), 7);
  EXPECT_EQ(p.pairs.count(), 1u);
  // While the graph is changed, or for another node count, nothing is saved.
  p.SetDamage(0, 1, 4, 0);
  graph().changed = true;
  p.Save();
  EXPECT_TRUE(fs::exists(folder_->Path(kPracticeFile)));
  graph().changed = false;
  p.SetDamage(1, 2, 2, 0);
  p.SetDamage(0, 5, 5, 0);
  p.Save();
  EXPECT_FALSE(fs::exists(folder_->Path(kPracticeFile)));
}

}  // namespace
}  // namespace bot::test
