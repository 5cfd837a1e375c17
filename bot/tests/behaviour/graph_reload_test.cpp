// A graph reloaded from disk while bots walk it: "tn g load" puts a larger and then a smaller graph under bots
// that keep their node numbers, and they walk on, each to an end of the graph now loaded.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graph/data_store.h"
#include "graph/vistable.h"
#include "tests/behaviour/navigation_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {
namespace {

const std::string kGraphFile = "dunmark/addons/trevin/data/graph/de_reload.graph";

// The corridor's two legs with nodes every `spacing` units, chained both ways, as the data file holds them.
std::vector<TestNode> CorridorFile(float spacing) {
  std::vector<tstd::Vec3D> points;
  for (float x = 0.0f; x < 640.0f; x += spacing) points.emplace_back(x, 0.0f, 36.0f);
  for (float y = 0.0f; y <= 768.0f; y += spacing) points.emplace_back(640.0f, y, 36.0f);
  std::vector<TestNode> nodes(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    TestNode& n = nodes[i];
    n.number = static_cast<int32_t>(i);
    n.origin[0] = points[i].x;
    n.origin[1] = points[i].y;
    n.origin[2] = points[i].z;
    n.light = 50.0f;
    int slot = 0;
    for (size_t j : {i - 1, i + 1})
      if (j < points.size())
        n.links[slot++] = TestLink{static_cast<int16_t>(j), static_cast<int32_t>(points[i].distance(points[j])), 0, {}};
  }
  return nodes;
}

// The test's task: walk to one end of whatever graph is loaded, then to the other, planning at each end.
std::map<const Bot*, int> g_arrivals;

void Patrol(Bot& b) {
  Graph& g = graph();
  const int32_t last = g.node_count() - 1;
  Task& task = b.GetCurrentTask();
  const int32_t goal = task.data == 0 ? 0 : last;
  if (WalkPathTo(b, goal)) {
    ++g_arrivals[&b];
    task.data = goal == 0 ? last : 0;
    b.ClearPath();
  }
  FacePoint(b, b.destination);
}

class GraphReload : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder("dunmark/addons/trevin/data/graph");
    folder_->MakeFolder("dunmark/addons/trevin/data/train");
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc("de_reload");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    g_arrivals.clear();
    normal_ = ReplaceTaskHandler(kTaskNormal, &Patrol);
  }
  void TearDown() override {
    ReplaceTaskHandler(kTaskNormal, normal_);
    g_arrivals.clear();
    Vistable::instance().rebuilding = false;
    graph().Reset();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    NavigationTest::TearDown();
  }
  // The file on disk replaced and loaded at the server console; answers the console's reply.
  std::string Reload(float spacing) {
    folder_->Write(kGraphFile, BuildFile(GraphFile(CorridorFile(spacing))));
    const size_t mark = E().log.Mark();
    TypeAtConsole("tn g load");
    Tick(0.01);
    std::string replies;
    for (const std::string& a : E().log.Args("ServerPrint", mark)) replies += a;
    return replies;
  }
  // Every bot reaches an end of the graph now loaded at least once more within the time.
  bool EveryBotArrivesAgain(const std::vector<Bot*>& bots, double seconds) {
    std::map<const Bot*, int> before = g_arrivals;
    return TickUntil(
        [&] {
          for (Bot* b : bots)
            if (g_arrivals[b] <= before[b]) return false;
          return true;
        },
        seconds);
  }

  std::unique_ptr<GameFolder> folder_;
  TaskHandler normal_ = nullptr;
};

TEST_F(GraphReload, BotsWalkingTheGraphWalkOnWhenALargerAndThenASmallerOneIsLoaded) {
  LayMap(kCorridorMap);
  Lay(CorridorNodes());
  std::vector<Bot*> bots;
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {384.0f, 0.0f}, {640.0f, 512.0f}}) {
    Bot* b = Placed(("Walker" + std::to_string(bots.size())).c_str(), x, y, 36);
    ASSERT_NE(b, nullptr);
    b->roundStartTime.stamp = E().globals()->time - 10.0f;  // past the darkness check's first seconds
    bots.push_back(b);
  }
  Ticks(100, 0.01);
  for (Bot* b : bots) ASSERT_TRUE(graph().in_range(b->currentNode)) << "walking the hand graph";

  for (float spacing : {32.0f, 160.0f}) {
    SCOPED_TRACE(testing::Message() << "nodes every " << spacing << " units");
    // The darkness check is due at the first think after the load: it reads the current node's light.
    for (Bot* b : bots) b->darknessCheckTimer.clear();
    const std::string reply = Reload(spacing);
    EXPECT_NE(reply.find("Graph successfully loaded."), std::string::npos) << reply;
    ASSERT_EQ(graph().node_count(), static_cast<int>(CorridorFile(spacing).size()));
    EXPECT_TRUE(EveryBotArrivesAgain(bots, 12.0)) << "bots walk on over the graph now loaded";
    for (Bot* b : bots) {
      EXPECT_TRUE(graph().in_range(b->currentNode)) << b->currentNode;
      EXPECT_LT(b->origin().distance(graph().node(b->currentNode).origin), 400.0f);
    }
  }
}

}  // namespace
}  // namespace bot::test
