// The graph load and save through real files: indexes, author texts, the map and sanity warnings, the variable reset,
// the collection pass, the missing-graph path with the text-graph hint, and the saved options and author block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "support/thread_pool.h"
#include "support/timers.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;
const std::string kData = "dunmark/addons/trevin/data/";
const std::string kGraphFile = kData + "graph/de_test.graph";

// Eight nodes in a ring, every one reachable from node 0.
std::vector<TestNode> Ring() {
  // Starts from the chain, in which the last node has slot 0 free.
  std::vector<TestNode> nodes = LineOfNodes(8);
  // The closing link is as long as the way back from node 7 at x = 448 to node 0 at x = 0.
  nodes[7].links[0] = TestLink{0, 448, 0, {0, 0, 0}};
  return nodes;
}

class GraphFiles : public BindingUnitTest {
 protected:
  void SetUp() override {
    EngineProfile profile;
    // Read here, so a derived fixture has to set dedicated_ before it calls this SetUp.
    profile.dedicated = dedicated_;
    ServerTestEngine& e = MakeEngine(profile);
    e.cvars.Define("developer", "0");
    RewindVariables();
    ConVarRegistry::instance().RegisterWithEngine(0);
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->MakeFolder("dunmark/maps");
    folder_->Enter();
    e.globals()->map_name = e.strings.Alloc("de_test");
    // A fixed start time, so tests can state the exact time of a scheduled step.
    e.globals()->time = 10.0f;
    // The timers keep a pointer into this engine's globals; TearDown takes it away before the base
    // fixture finishes.
    tstd::set_engine_time_source(&e.globals()->time);
    game().world = e.edicts.At(0);
    game().world->free = 0;
    game().ForgetEngineAnswers();
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    // The graph, the analysis and the planner are shared by the whole process, so state from an
    // earlier test is cleared here as well as in TearDown.
    graph().Reset();
    // Without a callback no load starts a collection pass; the test about the pass sets its own.
    graph().collectOnline = nullptr;
    graph().editor = nullptr;
    GraphAnalyze::instance().Reset();
    // No pool means that work a load would hand over runs on the calling thread.
    planner().pool = nullptr;
  }
  void TearDown() override {
    graph().Reset();
    graph().collectOnline = nullptr;
    graph().editor = nullptr;
    graph().collectBusy.store(false);
    GraphAnalyze::instance().Reset();
    // A load can leave the table in the middle of rebuilding, sized for this test's nodes.
    Vistable::instance().rebuilding = false;
    Vistable::instance().data.clear();
    planner().pool = nullptr;
    game().world = nullptr;
    game().ForgetEngineAnswers();
    DataFolder::instance().ForgetFolders();
    tstd::set_engine_time_source(nullptr);
    // The process leaves the folder before the object that owns it is destroyed.
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }
  void WriteGraph(const std::vector<TestNode>& nodes, int32_t options, const std::string& author,
                  const std::string& modified, int32_t mapSize = 0) {
    FileParts p = GraphFile(nodes);
    p.options = options;
    // The author, the modifier and the map size reach the file only with OptionAuthored; without
    // it these arguments have no effect.
    if ((options & OptionAuthored) != 0) p.tail = AuthorBytes(author, mapSize, modified);
    folder_->Write(kGraphFile, BuildFile(p));
  }
  std::string Console(size_t from = 0) const { return engine_->log.ConsoleText(from); }
  std::string ReadFile(const std::string& path) const {
    std::ifstream in(folder_->Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The options follow the 4-byte magic and the 4-byte version, hence offset 8. A missing or
  // shorter file gives 0.
  int32_t SavedOptions() const {
    const std::string f = ReadFile(kGraphFile);
    int32_t v = 0;
    if (f.size() >= 12) std::memcpy(&v, f.data() + 8, 4);
    return v;
  }
  // The author block at the end of the saved file.
  AuthorBlock SavedBlock() const {
    const std::string f = ReadFile(kGraphFile);
    AuthorBlock b{};
    // Found by counting back from the end, so it works for any node count but means something only
    // for a file saved with a block. A file that is too short gives a zeroed block.
    if (f.size() >= sizeof b) std::memcpy(&b, f.data() + f.size() - sizeof b, sizeof b);
    return b;
  }
  bool dedicated_ = true;
  std::unique_ptr<GameFolder> folder_;
};

TEST_F(GraphFiles, AuthorTextsFollowTheirRules) {
  struct Case {
    const char* author;
    int32_t extra;
    const char* modified;
    const char* expectAuthor;
    const char* expectModified;
  };
  // An author starting with "official", or one of a single letter, becomes the product name, and
  // so does any author of a graph marked official. The modifier is kept in that case, and "(none)"
  // reads as empty.
  const Case cases[] = {
      {"official maps team", 0, "", "Trevin", ""}, {"X", 0, "", "Trevin", ""},
      {"Alice", 0, "Bob", "Alice", "Bob"},         {"Alice", OptionOfficial, "Bob", "Trevin", "Bob"},
      {"Alice", 0, "(none)", "Alice", ""},         {"Alice", 0, "", "Alice", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.author + std::string(" / ") + c.modified);
    WriteGraph(Ring(), OptionGraph | OptionAuthored | c.extra, c.author, c.modified);
    ASSERT_TRUE(graph().LoadGraphData());
    EXPECT_STREQ(graph().author.c_str(), c.expectAuthor);
    EXPECT_STREQ(graph().modifiedBy.c_str(), c.expectModified);
  }
}

TEST_F(GraphFiles, ALoadFillsTheIndexesAndResetsTheDebugGoal) {
  std::vector<TestNode> nodes = Ring();
  nodes[3].flags = Goal;
  // Carries both flags but must be listed only among the terrorist points, so campPoints stays
  // empty.
  nodes[5].flags = TerroristOnly | Camp;
  nodes[5].campEnd[1] = 90.0f;  // a camp needs its end direction to pass the check
  // Moved far from the others, so it must be alone in its bucket.
  nodes[6].origin[1] = 5000.0f;
  WriteGraph(nodes, OptionGraph, "", "");
  // A goal number from an earlier graph could name a different node in the new one; the load has
  // to set it back to -1.
  cv("debug_goal").set(5.0f);
  ASSERT_TRUE(graph().LoadGraphData());
  const Graph& g = graph();
  EXPECT_EQ(g.node_count(), 8);
  EXPECT_EQ(cv("debug_goal").value(), -1.0f);
  ASSERT_EQ(g.goalPoints.length(), 1u);
  EXPECT_EQ(g.goalPoints[0], 3);
  ASSERT_EQ(g.terroristPoints.length(), 1u);
  EXPECT_EQ(g.campPoints.length(), 0u);
  EXPECT_EQ(g.allPoints.length(), 8u);
  const tstd::Array<int32_t>* far = g.LocateBucket(g.node(6).origin);
  // Stops the test before the pointer is followed.
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->length(), 1u);
  // What depends on the node count followed: the table rebuilds, the matrix was computed, the sanity check passed.
  EXPECT_TRUE(Vistable::instance().rebuilding);
  EXPECT_EQ(Vistable::instance().nodeCount, 8);
  EXPECT_TRUE(planner().MatrixUsable());
  EXPECT_FALSE(planner().useShortestPath);
  // The computed matrix was also written to disk.
  EXPECT_TRUE(fs::exists(folder_->Path(kData + "train/de_test.pmx")));
}

TEST_F(GraphFiles, WarningsForAnotherMapAndAFailedSanityCheck) {
  // The file's length is what the size in the author block is compared with; the content does not
  // matter.
  folder_->Write("dunmark/maps/de_test.bsp", std::string(1234, 'b'));
  struct Case {
    const char* what;
    int32_t mapSize;
    bool silent;
    bool warned;
  };
  // Four cases: a different size warns, an equal one does not, 0 counts as unknown and is not
  // compared, and a silent graph suppresses the warning even though the sizes differ.
  for (const Case& c : {Case{"other map", 999, false, true}, Case{"this map", 1234, false, false},
                        Case{"no size", 0, false, false}, Case{"silent", 999, true, false}}) {
    SCOPED_TRACE(c.what);
    WriteGraph(Ring(), OptionGraph | OptionAuthored, "Alice", "", c.mapSize);
    graph().silent = c.silent;
    // Taken anew for each case, so text from the previous one cannot satisfy the search.
    const size_t mark = engine_->log.Mark();
    ASSERT_TRUE(graph().LoadGraphData());
    EXPECT_EQ(Console(mark).find("Warning: Graph data is probably not for this map. Please check bots behaviour.") !=
                  std::string::npos,
              c.warned);
    graph().silent = false;
  }
  // Node 7 cannot be reached from node 0: the sanity check fails, the graph still loads with three warnings.
  std::vector<TestNode> broken = LineOfNodes(8);
  // Only the link from 6 to 7 is removed. Node 7 can still reach 6, so it is the direction from
  // node 0 that the check has to follow.
  for (TestLink& l : broken[6].links)
    if (l.index == 7) l.index = -1;
  // The analysed option silences the three messages but not the result: shortest-path mode is
  // switched on in both rounds.
  for (int32_t extra : {0, static_cast<int32_t>(OptionAnalyzed)}) {
    WriteGraph(broken, OptionGraph | extra, "", "");
    const size_t mark = engine_->log.Mark();
    ASSERT_TRUE(graph().LoadGraphData());
    EXPECT_TRUE(planner().useShortestPath);
    const std::string text = Console(mark);
    const bool expected = extra == 0;
    EXPECT_EQ(text.find("Warning: Graph data has failed sanity check.") != std::string::npos, expected);
    EXPECT_EQ(text.find("Warning: Bots will use only shortest-path algo for path finding.") != std::string::npos,
              expected);
    EXPECT_EQ(text.find("Warning: This may significantly affect bots behavior on this map.") != std::string::npos,
              expected);
  }
}

TEST_F(GraphFiles, TheCollectionPassRunsOnThePoolOrInline) {
  WriteGraph(Ring(), OptionGraph, "", "");
  std::atomic<int> calls{0};
  std::atomic<bool> onWorker{false};
  // Remembered so that the callback can tell whether it ran on this thread or on a pool thread.
  const std::thread::id server = std::this_thread::get_id();
  graph().collectOnline = [&] {
    if (std::this_thread::get_id() != server) onWorker.store(true);
    calls.fetch_add(1);
  };
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(onWorker.load());
  // Set by hand, as if a pass were under way; the load must then leave the callback alone.
  graph().collectBusy.store(true);  // a pass runs already
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(calls.load(), 1);
  graph().collectBusy.store(false);
  cv("graph_auto_collect_db").set(0.0f);
  ASSERT_TRUE(graph().LoadGraphData());
  EXPECT_EQ(calls.load(), 1);
  cv("graph_auto_collect_db").set(1.0f);
  tstd::ThreadPool pool;
  pool.startup(1);
  planner().pool = &pool;
  ASSERT_TRUE(graph().LoadGraphData());
  // Stopping the pool waits for the queued call, so the two counters can be read without a further
  // wait.
  pool.shutdown();
  planner().pool = nullptr;
  EXPECT_EQ(calls.load(), 2);
  EXPECT_TRUE(onWorker.load());
}

TEST_F(GraphFiles, NoGraphPointsAtATextGraphAndStartsTheAnalysis) {
  // A text graph is only pointed out; the load still fails and the node count stays 0.
  folder_->Write(kData + "graph/de_test.graph.txt", "[node]\n");
  size_t mark = engine_->log.Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_EQ(graph().node_count(), 0);
  std::string text = Console(mark);
  EXPECT_NE(text.find("Binary graph not found, but a text graph exists. Run 'tn g import' + 'tn g apply' to use it."),
            std::string::npos);
  EXPECT_NE(text.find("Starting map analysis."), std::string::npos);
  GraphAnalyze& a = GraphAnalyze::instance();
  EXPECT_TRUE(a.running);
  // The engine time is 10 and the first step comes 3 seconds later.
  EXPECT_FLOAT_EQ(a.nextStepTime, 13.0f);
  EXPECT_TRUE(graph().silent);
  // Running already: not started again. Switched off: left unscheduled.
  mark = engine_->log.Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  EXPECT_EQ(Console(mark).find("Starting map analysis."), std::string::npos);
  // The analysis is still running from the first load; without this reset the variable below would
  // make no visible difference.
  a.Reset();
  graph().silent = false;
  fs::remove(folder_->Path(kData + "graph/de_test.graph.txt"));
  cv("graph_analyze_auto_start").set(0.0f);
  mark = engine_->log.Mark();
  EXPECT_FALSE(graph().LoadGraphData());
  text = Console(mark);
  EXPECT_EQ(text.find("text graph exists"), std::string::npos);
  EXPECT_EQ(text.find("Starting map analysis."), std::string::npos);
  EXPECT_FALSE(a.running);
  // -1 means that no step is scheduled.
  EXPECT_FLOAT_EQ(a.nextStepTime, -1.0f);
}

TEST_F(GraphFiles, SavesCarryTheirOptionsAndAuthorBlock) {
  folder_->Write("dunmark/maps/de_test.bsp", std::string(777, 'b'));
  // A dedicated server, no editor, a known author: the author saves, without Recovered.
  WriteGraph(Ring(), OptionGraph | OptionAuthored | OptionConverted, "Alice", "");
  ASSERT_TRUE(graph().LoadGraphData());
  ASSERT_TRUE(graph().SaveGraphData());
  // Compared as a whole, so an added Recovered or Official bit would fail here too.
  EXPECT_EQ(SavedOptions(), OptionGraph | OptionAuthored | OptionConverted);
  AuthorBlock b = SavedBlock();
  EXPECT_STREQ(b.author, "Alice");
  EXPECT_STREQ(b.modifiedBy, "");
  EXPECT_EQ(b.mapSize, 777);
  // Save and reload give the same nodes, but for the light the save measured again: with no world loaded, none.
  std::vector<Node> before(graph().nodes.begin(), graph().nodes.end());
  // The one expected difference is put into the copy, after which the nodes can be compared byte
  // for byte.
  for (Node& n : before) n.light = 9999999.0f;
  ASSERT_TRUE(graph().LoadGraphData());
  ASSERT_EQ(graph().nodes.length(), before.size());
  EXPECT_EQ(std::memcmp(graph().nodes.data(), before.data(), before.size() * sizeof(Node)), 0);
  // An official graph stays official; an analysed map adds Analyzed.
  WriteGraph(Ring(), OptionGraph | OptionAuthored | OptionOfficial, "Alice", "");
  ASSERT_TRUE(graph().LoadGraphData());
  GraphAnalyze::instance().completed = true;
  ASSERT_TRUE(graph().SaveGraphData());
  // Masked to the two bits in question; the others were checked above.
  EXPECT_EQ(SavedOptions() & (OptionOfficial | OptionAnalyzed), OptionOfficial | OptionAnalyzed);
  GraphAnalyze::instance().completed = false;
  // An editor saves under its own name; a name starting with the product name makes the graph official.
  WriteGraph(Ring(), OptionGraph | OptionAuthored, "Alice", "");
  ASSERT_TRUE(graph().LoadGraphData());
  // Begins with "Trevin", which is enough to make the saved graph official. The original author
  // stays, and the editor's name goes into modifiedBy.
  Edict* editor = engine_->ConnectHuman("Trevinator", "10.0.0.9");
  graph().editor = editor;
  ASSERT_TRUE(graph().SaveGraphData());
  EXPECT_NE(SavedOptions() & OptionOfficial, 0);
  b = SavedBlock();
  EXPECT_STREQ(b.author, "Alice");
  EXPECT_STREQ(b.modifiedBy, "Trevinator");
  // Cleared so that the next save falls back to the rules without an editor.
  graph().editor = nullptr;
  // No editor and no author: the product saves it.
  WriteGraph(Ring(), OptionGraph, "", "");
  ASSERT_TRUE(graph().LoadGraphData());
  // Removes whatever name the load has filled in, to reach the case with neither editor nor
  // author.
  graph().author.assign("");
  ASSERT_TRUE(graph().SaveGraphData());
  EXPECT_STREQ(SavedBlock().author, "Trevin");
  EXPECT_NE(SavedOptions() & OptionOfficial, 0);
  // Fewer than eight nodes are refused; the narrow and light marks are measured again all the same.
  graph().nodes.discard();
  // Raised beforehand, so the check below can see that the refused save has lowered it.
  graph().lightReady.store(true);
  EXPECT_FALSE(graph().SaveGraphData());
  EXPECT_FALSE(graph().lightReady.load());
  EXPECT_TRUE(graph().narrowMarked);
}

class ListenServerFiles : public GraphFiles {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which copies the value into the engine profile.
    dedicated_ = false;
    GraphFiles::SetUp();
  }
};

TEST_F(ListenServerFiles, AnAuthorsGraphSavedOnAListenServerIsRecovered) {
  WriteGraph(Ring(), OptionGraph | OptionAuthored, "Alice", "");
  ASSERT_TRUE(graph().LoadGraphData());
  ASSERT_TRUE(graph().SaveGraphData());
  // The dedicated server saves the same kind of graph without this bit; here the author is kept
  // but the copy is marked as recovered.
  EXPECT_NE(SavedOptions() & OptionRecovered, 0);
  EXPECT_STREQ(SavedBlock().author, "Alice");
}

}  // namespace
}  // namespace bot::test
