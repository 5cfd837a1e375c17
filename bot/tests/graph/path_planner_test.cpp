// The path matrix against the plain triple loop and Dijkstra, the method choice, the worker hand-over, the cached
// file, mode walls and the walks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/mode_walls.h"
#include "graph/path_planner.h"
#include "support/logger.h"
#include "support/thread_pool.h"
#include "tests/graph/graph_builders.h"
#include "tests/graph/matrix_reference.h"
#include "tests/pool_gate.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

const std::string kData = "dunmark/addons/trevin/data/";
// The base name is the map name that SetUp assigns, so the two must stay in step or the checks for
// the file look in the wrong place.
const std::string kMatrixFile = kData + "train/de_test.pmx";

// Recipe for one random test graph. The link counts are numbers of draws, and a draw may hit the
// same slot twice, so fewer distinct links can end up changed.
struct GraphShape {
  const char* name;
  int nodes;
  uint32_t seed;
  int longLinks;  // links set above 32765
  int selfLinks;  // links of a node to itself
  int zeroLinks;  // links of length 0
  bool split;     // two halves with no link between them
};

// Builds the graph from the seed alone, so a failing shape comes back the same on the next run.
// The steps run in order and a later one may overwrite what an earlier one set.
void Shape(Graph& g, const GraphShape& s) {
  RandomGeometricGraph(g, s.nodes, s.seed, 3000.0f);
  std::mt19937 rng(s.seed * 7 + 1);
  auto pick = [&] { return static_cast<int>(rng() % static_cast<uint32_t>(s.nodes)); };
  // Lengths run from 32760 to 72759, so they fall on both sides of the 32765 cap.
  for (int i = 0; i < s.longLinks; ++i)
    g.nodes[pick()].links[rng() % 8].distance = 32760 + static_cast<int>(rng() % 40000);
  for (int i = 0; i < s.selfLinks; ++i) {
    int v = pick();
    // Replaces whatever link was in that slot, so the node may lose a real neighbour. The length
    // is 0 to 49.
    g.nodes[v].links[rng() % 8] = Link{{}, static_cast<int32_t>(rng() % 50), 0, static_cast<int16_t>(v)};
  }
  for (int i = 0; i < s.zeroLinks; ++i) g.nodes[pick()].links[rng() % 8].distance = 0;
  // The cut comes last so that it sees the final links. With 97 nodes the halves are 0 to 47 and
  // 48 to 96; links from a node to itself never cross and stay.
  if (s.split)
    for (int i = 0; i < s.nodes; ++i)
      for (Link& l : g.nodes[i].links)
        if (l.index >= 0 && (l.index < s.nodes / 2) != (i < s.nodes / 2)) l.index = -1;
}

// Fixture for a planner, graph, walls and data folder that are shared by the whole process. Both
// SetUp and TearDown reset them, so no test depends on what ran before it.
class PathMatrix : public BindingUnitTest {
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
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    graph().Reset();
    ModeWalls::instance().Reset();
    // Without a pool, Rebuild does its work on the calling thread, and a test can use the matrix
    // on the next line. Tests of the hand-over set a pool of their own.
    planner().pool = nullptr;
  }
  void TearDown() override {
    graph().Reset();
    // The pools are locals of the tests, so a pointer left by a test that ended early must not
    // reach the next one.
    planner().pool = nullptr;
    ModeWalls::instance().Reset();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }
  void SetVar(const char* name, float value) { ConVarRegistry::instance().Find(name)->set(value); }
  // Collects the nodes in the order the walk hands them over, start included. The callback returns
  // true to keep going; ok receives the walk's own result, which can be false although some nodes
  // were seen.
  std::vector<int> Walk(int a, int b, bool* ok = nullptr) {
    std::vector<int> seen;
    bool r = planner().WalkShortestPath(a, b, [&](int32_t node) {
      seen.push_back(node);
      return true;
    });
    if (ok != nullptr) *ok = r;
    return seen;
  }
  std::unique_ptr<GameFolder> folder_;
};

TEST_F(PathMatrix, EntriesEqualTheTripleLoopAndDistancesEqualDijkstra) {
  const GraphShape shapes[] = {
      {"plain", 60, 1, 0, 0, 0, false},           {"long links", 70, 2, 40, 0, 0, false},
      {"self and zero", 64, 3, 0, 12, 20, false}, {"two parts", 80, 4, 0, 3, 3, true},
      {"everything", 97, 5, 30, 9, 15, true},
  };
  for (const GraphShape& s : shapes) {
    SCOPED_TRACE(s.name);
    Shape(graph(), s);
    std::vector<int32_t> expected = ReferenceMatrix(graph());
    const int n = s.nodes;
    std::vector<int32_t> got(static_cast<size_t>(n) * n);
    std::vector<MatrixLink> links(static_cast<size_t>(n) * 8);
    // Flattens the links to 8 slots per node, so slot k of node i is at i * 8 + k. Slots without a
    // neighbour keep their index of -1.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 8; ++k)
        links[i * 8 + k] = {graph().node(i).links[k].index, graph().node(i).links[k].distance};
    ASSERT_TRUE(ComputeMatrix(links.data(), n, got.data(), nullptr));
    ASSERT_EQ(got, expected);
    // The shapes differ in node count, so the search is sized anew for each before it is asked for
    // distances.
    planner().dijkstra.Resize(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        int32_t d = planner().dijkstra.Distance(i, j);
        // An entry holds the distance in its upper 16 bits and the next node in its lower 16.
        int32_t m = got[i * n + j] >> 16;
        // Capping long links only lowers a sum, and a capped link alone reaches 32765.
        if (d < 32765) {
          // A path shorter than 32765 cannot contain a capped link, so both methods must agree
          // exactly.
          ASSERT_EQ(m, d) << i << "→" << j;
        }
        if (m < kMatrixUnreachable) {
          // A single link of 40000 counts as 32765 in the matrix and 40000 in the search, so here
          // the matrix may be lower but never higher.
          ASSERT_LE(m, d) << i << "→" << j;
        }
      }
  }
}

TEST_F(PathMatrix, SumsReachingTheCapStayUnconnectedWhileDijkstraFindsThem) {
  CorridorGraph(graph(), 3, 64.0f);
  graph().nodes[0].links[0].distance = 20000;         // 0 → 1
  graph().nodes[1].links[0].distance = 12766;         // 1 → 2: the sum is 32766
  graph().nodes[2].links[0] = Link{{}, 40000, 0, 0};  // 2 → 0 enters as 32765
  planner().matrix.Rebuild();
  ASSERT_TRUE(planner().MatrixUsable());
  const tstd::Array<int32_t>& e = planner().matrix.entries;
  // Entries are indexed from * n + to. The sum 20000 + 12766 is one above the highest distance a
  // link can enter with, and the pair is stored as having no path.
  EXPECT_EQ(e[0 * 3 + 2], kMatrixNoPath);
  EXPECT_EQ(e[2 * 3 + 0], static_cast<int32_t>((32765u << 16) | 0u));
  EXPECT_EQ(e[0 * 3 + 1], static_cast<int32_t>((20000u << 16) | 1u));
  EXPECT_EQ(planner().GetPathDistance(0, 2), 32766.0f);
  EXPECT_EQ(planner().dijkstra.Distance(0, 2), 32766);
  bool ok = false;
  // The start is handed over before the next node is looked up, so the failed walk still yields
  // one node.
  EXPECT_EQ(Walk(0, 2, &ok), std::vector<int>{0});  // the matrix has no next node
  EXPECT_FALSE(ok);
}

// The connected cases sit on either side of 6 MiB, which is 6291456 bytes: 1254 * 1254 entries of
// 4 bytes take 6290064, and 1255 * 1255 take 6300100. The loose cases switch later: 1536 nodes
// take exactly 9 MiB, half as much again, and 1537 go over it. A limit of 0 leaves no room even
// for 10 nodes.
TEST_F(PathMatrix, TheMemoryLimitPicksTheMethod) {
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  struct Case {
    int nodes;
    bool linked;  // a corridor passes the check; loose nodes fail it
    float limit;
    bool dijkstra, shortest;
  };
  const Case cases[] = {
      {1254, true, 6, false, false}, {1255, true, 6, true, false}, {1536, false, 6, false, true},
      {1537, false, 6, true, true},  {10, true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    // Set before Rebuild, which is where the method is chosen.
    SetVar("path_floyd_memory_limit", c.limit);
    if (c.linked) CorridorGraph(graph(), c.nodes, 32.0f);
    else {
      graph().nodes.clear();
      for (int i = 0; i < c.nodes; ++i) graph().nodes.push(MakeNode(i, 32.0f * i, 0, 0));
    }
    planner().matrix.Rebuild();
    EXPECT_EQ(planner().useDijkstra, c.dijkstra);
    EXPECT_EQ(planner().useShortestPath, c.shortest);
    // The search is sized for the graph in every case, including those that pick the matrix, since
    // it has to answer until the matrix is ready.
    EXPECT_EQ(planner().dijkstra.nodeCount, c.nodes);
    // The shortest-path flag is asked first: 1255 linked nodes set useDijkstra and are still named
    // astar.
    EXPECT_STREQ(planner().PathfinderName(), !c.shortest ? "astar" : c.dijkstra ? "dijkstra" : "floyd");
    graph().Reset();  // lets go of a running computation
    EXPECT_FALSE(planner().matrix.busy.load());
  }
  planner().pool = nullptr;
}

TEST_F(PathMatrix, WhileBusyQueriesUseStraightLinesAndDijkstraThenTheResultIsPublishedAndCached) {
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  GridGraph(graph(), 20, 20, 100.0f);
  // Hold the only worker so the computation waits behind it.
  std::atomic<bool> release{false};
  pool.enqueue([&] {
    while (!release.load()) std::this_thread::yield();
  });
  planner().matrix.Rebuild();
  EXPECT_TRUE(planner().matrix.busy.load());
  EXPECT_FALSE(planner().MatrixUsable());
  // Node 21 is one column and one row from node 0, so the straight line is about 141.4.
  EXPECT_FLOAT_EQ(planner().GetPathDistance(0, 21), std::sqrt(2.0f) * 100.0f);
  // A simple distance of 0 turns the straight-line answer off. The grid has no diagonal links, so
  // the real way is two steps of 100.
  SetVar("path_dijkstra_simple_distance", 0);
  EXPECT_FLOAT_EQ(planner().GetPathDistance(0, 21), 200.0f);
  EXPECT_EQ(Walk(0, 2), (std::vector<int>{0, 1, 2}));
  DistanceRow row;
  ASSERT_TRUE(planner().GetMatrixRow(0, row, false));
  // A row is given in one of two forms: packed matrix entries or plain distances. The other
  // pointer is null, so a reader must check which one it got.
  EXPECT_EQ(row.matrixRow, nullptr);
  ASSERT_NE(row.distances, nullptr);
  // Node 399 is the opposite corner of the 20 by 20 grid: 19 + 19 steps of 100.
  EXPECT_EQ(row.distances[399], 3800);
  release.store(true);
  // Polls for about a minute at the least before giving up, so a slow machine does not fail the
  // test.
  for (int i = 0; i < 60000 && !planner().MatrixUsable(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(planner().MatrixUsable());
  EXPECT_FLOAT_EQ(planner().GetPathDistance(0, 399), 3800.0f);
  ASSERT_TRUE(planner().GetMatrixRow(0, row, true));
  ASSERT_NE(row.matrixRow, nullptr);
  EXPECT_EQ(row.distances, nullptr);
  EXPECT_EQ(row.count, 400);
  EXPECT_EQ(row.matrixRow[399] >> 16, 3800);
  std::vector<int32_t> computed(planner().matrix.entries.data(), planner().matrix.entries.data() + 400 * 400);
  EXPECT_EQ(computed, ReferenceMatrix(graph()));
  pool.shutdown();  // the file is written before busy clears
  ASSERT_TRUE(std::filesystem::exists(folder_->Path(kMatrixFile)));
  planner().pool = nullptr;
  // Emptied so that the comparison below cannot pass on entries still in memory.
  planner().matrix.entries.clear();
  planner().matrix.Rebuild();  // loads the cached file
  ASSERT_TRUE(planner().MatrixUsable());
  std::vector<int32_t> loaded(planner().matrix.entries.data(), planner().matrix.entries.data() + 400 * 400);
  EXPECT_EQ(loaded, computed);
}

TEST_F(PathMatrix, AStaleOrShortResultIsNeitherPublishedNorSaved) {
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  GridGraph(graph(), 10, 10, 100.0f);
  std::atomic<bool> release{false};
  pool.enqueue([&] {
    while (!release.load()) std::this_thread::yield();
  });
  planner().matrix.Rebuild();
  // Moves the graph on from the state the queued job was started for, which makes its result
  // stale.
  graph().BumpGeneration();  // an edit while the worker waits
  release.store(true);
  // Once the pool is down no worker can publish or write, so the two negative checks that follow
  // are final.
  pool.shutdown();
  EXPECT_FALSE(planner().MatrixUsable());
  EXPECT_FALSE(std::filesystem::exists(folder_->Path(kMatrixFile)));
  // Only the length is checked, because going by node 1 or by node 10 is equally short.
  EXPECT_EQ(Walk(0, 11).size(), 3u);  // Dijkstra answers meanwhile
  // A file made for this node count whose body is short is recomputed.
  tstd::Array<int32_t> shortBody;
  for (int i = 0; i < 50; ++i) shortBody.push(0);
  // 50 entries under a header for 100 nodes, which need 10000.
  ASSERT_TRUE(DataStore::instance().SavePathmatrix(shortBody, 100));
  planner().pool = nullptr;
  planner().matrix.Rebuild();
  ASSERT_TRUE(planner().MatrixUsable());
  EXPECT_EQ(planner().matrix.entries.length(), 10000u);
  // 9 + 9 steps of 100. Had the zeros from the short file been taken, this would be 0.
  EXPECT_FLOAT_EQ(planner().GetPathDistance(0, 99), 1800.0f);
}

TEST_F(PathMatrix, ResetAndRebuildReturnWhileTheWorkerIsHeldAndTheStaleJobIsDropped) {
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  PoolGate gate;
  ASSERT_TRUE(gate.Hold(pool));
  GridGraph(graph(), 10, 10, 100.0f);
  planner().matrix.Rebuild();  // queued behind the gate
  EXPECT_TRUE(planner().matrix.busy.load());
  graph().Reset();
  EXPECT_TRUE(gate.StillHeld()) << "the reset waited for the worker";
  // Reset clears busy itself and does not leave that to the job, which is still queued.
  EXPECT_FALSE(planner().matrix.busy.load());
  // A graph of the same size with other distances: a stale result or file would show.
  GridGraph(graph(), 10, 10, 50.0f);
  planner().matrix.Rebuild();
  EXPECT_TRUE(gate.StillHeld()) << "the rebuild waited for the worker";
  EXPECT_FALSE(planner().MatrixUsable());
  // The dropped job and the current one both waited behind the gate, so the worker meets the stale
  // one first.
  gate.Open();
  ASSERT_TRUE(PoolGate::Until([] { return planner().MatrixUsable(); }));
  const std::vector<int32_t> expected = ReferenceMatrix(graph());
  EXPECT_EQ(std::vector<int32_t>(planner().matrix.entries.begin(), planner().matrix.entries.end()), expected);
  pool.shutdown();
  planner().pool = nullptr;
  planner().matrix.entries.clear();
  planner().matrix.Rebuild();  // from the file, which is the current graph's
  ASSERT_TRUE(planner().MatrixUsable());
  EXPECT_EQ(std::vector<int32_t>(planner().matrix.entries.begin(), planner().matrix.entries.end()), expected);
}

TEST_F(PathMatrix, AWorkersSaveIsReportedOnTheServerThread) {
  SetVar("debug", 1.0f);
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  GridGraph(graph(), 5, 5, 100.0f);
  // Marked before the rebuild, so only text printed from here on is counted.
  const size_t mark = engine_->log.Mark();
  planner().matrix.Rebuild();
  ASSERT_TRUE(PoolGate::Until([] { return planner().MatrixUsable(); }));
  pool.shutdown();
  planner().pool = nullptr;
  const std::string said = engine_->log.ConsoleText(mark);
  const std::string line = "Successfully saved Bots Pathmatrix data.";
  const size_t first = said.find(line);
  EXPECT_NE(first, std::string::npos) << said;
  // If the line was not found at all, first + 1 wraps to 0 and this searches from the start, so
  // only the check above fails.
  EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "once";
  SetVar("debug", 0.0f);
}

TEST_F(PathMatrix, AMatrixRowCountsTheEntriesItHolds) {
  CorridorGraph(graph(), 8, 50.0f);
  planner().matrix.Rebuild();
  ASSERT_TRUE(planner().MatrixUsable());
  graph().nodes.push(MakeNode(8, 999, 0, 0));  // the editor adds a node; the matrix stays until the next rebuild
  DistanceRow row;
  ASSERT_TRUE(planner().GetMatrixRow(7, row, false));
  ASSERT_NE(row.matrixRow, nullptr);
  // The graph now has 9 nodes but the row has 8 entries. Loops over a row must stop at count, not
  // at the graph's node count.
  EXPECT_EQ(row.count, 8);
}

TEST_F(PathMatrix, ModeWallsSendEveryQueryToDijkstraAroundTheWall) {
  GridGraph(graph(), 3, 3, 100.0f);
  planner().matrix.Rebuild();
  ASSERT_TRUE(planner().MatrixUsable());
  EXPECT_EQ(Walk(0, 2), (std::vector<int>{0, 1, 2}));
  // A wall across the link 0 – 1 and 1 – 2 on the bottom row: the way goes over the middle row.
  const ModeWalls::Box walls[] = {{{40, -10, -10}, {60, 10, 10}}, {{140, -10, -10}, {160, 10, 10}}};
  // The walls take effect without a rebuild. The matrix was computed without them, so its entries
  // would lead straight through.
  ModeWalls::instance().Assign(walls, 2);
  // The way is 0, 3, 4, 5, 2: four links of 100 instead of two.
  EXPECT_EQ(planner().GetPathDistance(0, 2), 400.0f);
  std::vector<int> way = Walk(0, 2);
  ASSERT_EQ(way.size(), 5u);
  EXPECT_EQ(way.front(), 0);
  EXPECT_EQ(way[1], 3);
  EXPECT_EQ(way.back(), 2);
  DistanceRow row;
  ASSERT_TRUE(planner().GetMatrixRow(0, row, false));
  EXPECT_EQ(row.matrixRow, nullptr);
  EXPECT_EQ(row.distances[1], 300);  // by 3 and 4
}

TEST_F(PathMatrix, WalksAndRowsAtTheirEdges) {
  CorridorGraph(graph(), 4, 50.0f);
  graph().nodes.push(MakeNode(4, 999, 0, 0));  // unreachable
  planner().matrix.Rebuild();
  bool ok = false;
  // A walk from a node to itself hands over that node once and succeeds.
  EXPECT_EQ(Walk(2, 2, &ok), std::vector<int>{2});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Walk(0, 3, &ok), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(ok);
  // A goal outside the graph fails before the callback is called, unlike a missing path, where the
  // start is still seen.
  EXPECT_TRUE(Walk(0, 9, &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(planner().GetPathDistance(-1, 0), 9999999.0f);
  // An early stop is still a success.
  int calls = 0;
  // The callback returns false on its second call, which ends the walk before nodes 2 and 3.
  EXPECT_TRUE(planner().WalkShortestPath(0, 3, [&](int32_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  // Dijkstra with a goal it cannot reach hands over the goal alone.
  std::vector<int> seen;
  NodeCallback cb = [&](int32_t v) {
    seen.push_back(v);
    return true;
  };
  int32_t d = 0;
  EXPECT_FALSE(planner().dijkstra.Search(0, 4, &cb, &d));
  EXPECT_EQ(seen, std::vector<int>{4});
  EXPECT_EQ(d, kDijkstraUnreachable);
  // Two row slots live side by side.
  DistanceRow r0, r1;
  ASSERT_TRUE(planner().dijkstra.Run(0, r0, false));
  // The last argument picks the slot. Using the other one keeps the distances of r0 readable after
  // this second search.
  ASSERT_TRUE(planner().dijkstra.Run(3, r1, true));
  EXPECT_EQ(r0.distances[3], 150);
  EXPECT_EQ(r1.distances[0], 150);
  EXPECT_EQ(r0.distances[4], kDijkstraUnreachable);
  // The graph has nodes 0 to 4, so 5 is the first start that is out of range.
  EXPECT_FALSE(planner().dijkstra.Run(5, r0, false));
  // A damaged matrix whose next nodes circle: the walk stops after n steps and the matrix is dropped.
  tstd::Array<int32_t>& e = planner().matrix.entries;
  // Towards goal 3, node 0 now points to 1 and node 1 back to 0.
  e[0 * 5 + 3] = static_cast<int32_t>((100u << 16) | 1u);
  e[1 * 5 + 3] = static_cast<int32_t>((100u << 16) | 0u);
  // The start plus 5 steps, one for each node in the graph: 0, 1, 0, 1, 0, 1.
  EXPECT_EQ(Walk(0, 3, &ok).size(), 6u);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(planner().MatrixUsable());
  EXPECT_EQ(Walk(0, 3, &ok), (std::vector<int>{0, 1, 2, 3}));  // Dijkstra from now on
}

}  // namespace
}  // namespace bot::test
