// End to end through the frame driver: a level starts with a 300-node graph in a box world; the visibility table is
// rebuilt over frames, the path matrix computed on a worker, both saved; bots plan with every path type; practice
// data ages at a round start and is saved at the level end; the next level start reloads all three from their files;
// a graph that fails its check leaves only the shortest-path service; save and reload give equal nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "behaviour/bot.h"
#include "engine/game_flags.h"
#include "graph/data_store.h"
#include "graph/path_heuristics.h"
#include "graph/path_planner.h"
#include "graph/practice.h"
#include "graph/vistable.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/graph/matrix_reference.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;
const std::string kData = "dunmark/addons/trevin/data/";
const int kWide = 20, kHigh = 15;  // 300 nodes, 64 units apart

// The grid with its four-neighbour links; without the way into the last node when broken.
std::vector<TestNode> GridNodes(bool broken) {
  std::vector<TestNode> nodes(kWide * kHigh);
  for (int y = 0; y < kHigh; ++y)
    for (int x = 0; x < kWide; ++x) {
      TestNode& n = nodes[y * kWide + x];
      n.number = y * kWide + x;
      n.origin[0] = 64.0f * x;
      n.origin[1] = 64.0f * y;
      n.light = 50.0f;
      n.radius = 16.0f;
      int slot = 0;
      auto link = [&](int nx, int ny) {
        if (nx < 0 || ny < 0 || nx >= kWide || ny >= kHigh) return;
        const int to = ny * kWide + nx;
        if (broken && to == kWide * kHigh - 1) return;
        n.links[slot++] = TestLink{static_cast<int16_t>(to), 64, 0, {0, 0, 0}};
      };
      link(x + 1, y), link(x - 1, y), link(x, y + 1), link(x, y - 1);
    }
  return nodes;
}

class LevelScenario : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc("de_scene");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    graph().Reset();
    E().log.Mute("TraceLine");
    // A wall through the middle and a low wall: origins behind it hidden, eyes seen.
    E().world.Add(Box{{600, 100, -100}, {620, 500, 200}});
    E().world.Add(Box{{-100, 700, -100}, {1400, 720, 10}});
  }
  void TearDown() override {
    server().LevelEnd();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    BotWorldTest::TearDown();
  }
  void WriteGraph(bool broken) {
    folder_->Write(kData + "graph/de_scene.graph", BuildFile(GraphFile(GridNodes(broken))));
  }
  void Start() { server().LevelStart(E().edicts.base(), E().edicts.count(), 32); }
  // Frames until the condition holds; false after a generous limit.
  template <class F>
  bool FramesUntil(F done, int* frames = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int count = 0;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      Advance(0.02f);
      server().BeforeFrame();
      ++count;
      if (count % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (frames != nullptr) *frames = count;
    return true;
  }
  bool Clear(const tstd::Vec3D& a, const tstd::Vec3D& b) {
    TraceResult tr{};
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    E().world.Trace(from, to, 0, E().edicts.At(0), tr);
    return tr.fraction == 1.0f;
  }
  // Every pair, as the table defines it, over the same box world.
  std::vector<int> Oracle() {
    const int n = graph().node_count();
    std::vector<int> out(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        tstd::Vec3D es, ec, ts, tc;
        Vistable::Eyes(i, es, ec);
        Vistable::Eyes(j, ts, tc);
        const tstd::Vec3D t = graph().node(j).origin;
        int v = (Clear(ec, t) ? 0 : 2) + (Clear(es, t) ? 0 : 1);
        if (v != 0) v = (Clear(ec, ts) ? 0 : 2) + (Clear(es, ts) ? 0 : 1);
        out[static_cast<size_t>(i) * n + j] = v;
      }
    return out;
  }
  // A planned path runs from the source to the goal over links.
  static void ExpectWalkable(const Bot* b, int32_t source, int32_t goal) {
    ASSERT_GT(b->path.length, 0);
    EXPECT_EQ(b->path.nodes[0], source);
    EXPECT_EQ(b->path.nodes[static_cast<size_t>(b->path.length - 1)], goal);
    for (int32_t i = 0; i + 1 < b->path.length; ++i) {
      const int32_t from = b->path.nodes[static_cast<size_t>(i)], to = b->path.nodes[static_cast<size_t>(i + 1)];
      EXPECT_TRUE(graph().FindLink(from, to)) << from << " -> " << to;
    }
  }
  std::unique_ptr<GameFolder> folder_;
};

TEST_F(LevelScenario, ALevelBuildsItsTablesOnceAndReloadsThemNextTime) {
  WriteGraph(false);
  Start();
  Graph& g = graph();
  ASSERT_EQ(g.node_count(), 300);
  Vistable& v = Vistable::instance();
  PathPlanner& p = planner();
  ASSERT_NE(p.pool, nullptr);
  ASSERT_GT(p.pool->worker_count(), 0u);
  EXPECT_TRUE(v.rebuilding);
  EXPECT_TRUE(p.matrix.busy.load()) << "the matrix is computed on a worker";
  EXPECT_FALSE(p.useShortestPath);

  // The table is rebuilt over frames, then saved; the matrix is published and cached.
  int frames = 0;
  ASSERT_TRUE(FramesUntil([&] { return !v.rebuilding && p.MatrixUsable(); }, &frames));
  EXPECT_GE(frames, 300);  // every row takes a slice of its own: 300 targets, 250 to 400 a frame
  EXPECT_LE(frames, 600);
  const std::vector<int> expected = Oracle();
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 300; ++j) ASSERT_EQ(v.Entry(i, j), expected[static_cast<size_t>(i) * 300 + j]) << i << "," << j;
  EXPECT_EQ(v.Entry(0, 19), 0) << "the first row sees along itself";
  EXPECT_EQ(v.Entry(49, 51), 3) << "the wall stands between them";
  EXPECT_EQ(v.Entry(0, 299), 3) << "the wall, then the low wall";
  EXPECT_NE(E().log.ConsoleText().find("Rebuilding vistable... 100% done."), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_->Path(kData + "train/de_scene.vis")));
  EXPECT_TRUE(fs::exists(folder_->Path(kData + "train/de_scene.pmx")));
  const std::vector<int32_t> reference = ReferenceMatrix(g);
  ASSERT_EQ(p.matrix.entries.length(), reference.size());
  EXPECT_EQ(std::memcmp(p.matrix.entries.data(), reference.data(), reference.size() * 4), 0);
  std::vector<uint8_t> table(v.data.data(), v.data.data() + v.data.length());
  std::vector<int16_t> stand;
  for (const Node& n : g.nodes) stand.push_back(n.visibleStand);

  // Five bots find their paths with each path type; one leads hostages on a hostage map.
  game().map_flags = MapHostage;
  const int32_t types[] = {kPathFast, kPathOptimal, kPathSafe, kPathDiversity, kPathFast};
  const PlannerHeuristic* chosen[] = {&Heuristics::fast, &Heuristics::optimal, &Heuristics::safe,
                                      &Heuristics::diversity, &Heuristics::fastHostage};
  const char* names[] = {"Ann", "Bea", "Cid", "Dee", "Eve"};
  std::vector<Bot*> bots;
  for (int i = 0; i < 5; ++i) {
    Bot* b = AddBot(names[i], i % 2);
    ASSERT_NE(b, nullptr);
    b->hasHostages = i == 4;
    bots.push_back(b);
  }
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    const int32_t source = 21 * i, goal = 299 - 13 * i;
    bots[i]->FindPath(source, goal, types[i]);
    EXPECT_EQ(bots[i]->planner.heuristic, chosen[i]);
    ExpectWalkable(bots[i], source, goal);
  }
  game().map_flags = 0;

  // Damage on pairs that see each other ages at the round start and is saved at the level end.
  Practice& pr = practice();
  pr.SetDamage(0, 0, 1, 3000);
  pr.SetDamage(0, 2, 3, 1500);
  pr.highestDamage[0] = 3000;
  roster().OnNewRound();
  EXPECT_EQ(pr.GetDamage(0, 0, 1), 1980);
  EXPECT_EQ(pr.GetDamage(0, 2, 3), 480);
  EXPECT_EQ(pr.GetDangerNode(0, 0, 0), 1);
  EXPECT_EQ(pr.highestDamage[0], 1980);
  server().LevelEnd();
  EXPECT_TRUE(fs::exists(folder_->Path(kData + "train/de_scene.prc")));

  // The next level start reloads all three.
  g.nodes.clear();
  Start();
  ASSERT_EQ(g.node_count(), 300);
  EXPECT_FALSE(v.rebuilding) << "the table came from its file";
  EXPECT_EQ(std::vector<uint8_t>(v.data.data(), v.data.data() + v.data.length()), table);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(g.node(i).visibleStand, stand[static_cast<size_t>(i)]);
  EXPECT_FALSE(p.matrix.busy.load()) << "the matrix came from its file";
  ASSERT_TRUE(p.MatrixUsable());
  EXPECT_EQ(std::memcmp(p.matrix.entries.data(), reference.data(), reference.size() * 4), 0);
  EXPECT_EQ(pr.GetDamage(0, 0, 1), 1980);
  EXPECT_EQ(pr.GetDamage(0, 2, 3), 480);
  EXPECT_EQ(pr.GetDangerNode(0, 0, 0), 1);

  // Save and reload give the same nodes, but for the light the save measured again (this world has no lightmaps).
  std::vector<Node> before(g.nodes.begin(), g.nodes.end());
  for (Node& n : before) n.light = 9999999.0f;
  ASSERT_TRUE(g.SaveGraphData());
  ASSERT_TRUE(g.LoadGraphData());
  ASSERT_EQ(g.nodes.length(), before.size());
  EXPECT_EQ(std::memcmp(g.nodes.data(), before.data(), before.size() * sizeof(Node)), 0);
}

TEST_F(LevelScenario, AGraphThatFailsItsCheckLeavesOnlyTheShortestPathService) {
  WriteGraph(true);
  Start();
  ASSERT_EQ(graph().node_count(), 300);
  PathPlanner& p = planner();
  EXPECT_TRUE(p.useShortestPath);
  EXPECT_NE(E().log.ConsoleText().find("Warning: Graph data has failed sanity check."), std::string::npos);
  ASSERT_TRUE(FramesUntil([&] { return p.MatrixUsable(); }));
  Bot* b = AddBot("Ann", 0);
  ASSERT_NE(b, nullptr);
  for (int32_t type : {kPathFast, kPathOptimal, kPathSafe, kPathDiversity}) {
    Advance(0.11f);
    b->FindPath(0, 250, type);
    EXPECT_EQ(b->planner.heuristic, nullptr) << "A* is never asked";
    ExpectWalkable(b, 0, 250);
  }
  // The unreachable node cannot be a goal: the bot gives it up.
  Advance(0.11f);
  b->FindPath(0, 299, kPathFast);
  EXPECT_EQ(b->path.length, 0);
  EXPECT_EQ(b->goalNode, -1);
}

}  // namespace
}  // namespace bot::test
