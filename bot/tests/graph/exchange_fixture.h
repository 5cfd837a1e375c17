// The fixture of the exchange tests (text format, older format, graph database): a game folder with the data
// folders, the map "de_test", the memory-file loader and a clean graph.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "graph/data_store.h"
#include "graph/graph.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "graph/vistable.h"
#include "support/timers.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {

// Gives each exchange test a dedicated test engine and a temporary game folder, and brings the
// shared graph, analysis, planner and variables to a known state. SetUp enters the folder and sets
// the map before a test builds a path, and TearDown clears the shared state before the base class
// finishes. A test can put nodes in with Install, run an exchange and compare a Snapshot, the
// files or the console text.
inline const std::string kExchangeData = "dunmark/addons/trevin/data/";

class ExchangeTest : public BindingUnitTest {
 protected:
  void SetUp() override {
    EngineProfile profile;
    profile.dedicated = true;
    ServerTestEngine& e = MakeEngine(profile);
    e.cvars.Define("developer", "0");
    RewindVariables();
    ConVarRegistry::instance().RegisterWithEngine(0);
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    for (const char* f : {"graph", "train", "owf"}) folder_->MakeFolder(kExchangeData + f);
    folder_->MakeFolder("dunmark/maps");
    folder_->Enter();
    SetMap("de_test");
    e.globals()->time = 10.0f;
    // The time is read through this pointer into the engine's globals, so a test moves the clock
    // by changing that value. The pointer must not outlive the engine, which is why TearDown
    // clears it.
    tstd::set_engine_time_source(&e.globals()->time);
    game().world = e.edicts.At(0);
    game().world->free = 0;
    game().ForgetEngineAnswers();
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    graph().Reset();
    graph().header = StorageHeader{};
    graph().authorBlock = AuthorBlock{};
    graph().collectOnline = nullptr;
    graph().editor = nullptr;
    graph().silent = false;
    GraphAnalyze::instance().Reset();
    planner().pool = nullptr;
  }
  void TearDown() override {
    graph().Reset();
    graph().collectOnline = nullptr;
    graph().editor = nullptr;
    graph().collectBusy.store(false);
    GraphAnalyze::instance().Reset();
    Vistable::instance().rebuilding = false;
    Vistable::instance().data.clear();
    planner().pool = nullptr;
    game().world = nullptr;
    game().ForgetEngineAnswers();
    DataFolder::instance().ForgetFolders();
    DataStore::instance().seams.download = nullptr;
    DataStore::instance().seams.importOldFormat = nullptr;
    tstd::set_engine_time_source(nullptr);
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }
  void SetMap(const char* name) { engine_->globals()->map_name = engine_->strings.Alloc(name); }
  std::string Console(size_t from = 0) const { return engine_->log.ConsoleText(from); }
  size_t Mark() const { return engine_->log.Mark(); }
  std::string ReadFile(const std::string& relative) const {
    // A missing file reads as an empty string, so Exists is needed to tell it from an empty one.
    std::ifstream in(folder_->Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& relative) const {
    std::ifstream in(folder_->Path(relative), std::ios::binary);
    return in.good();
  }
  // Puts nodes into the graph as a load would.
  static void Install(const std::vector<Node>& nodes) {
    graph().nodes.clear();
    for (const Node& n : nodes) graph().nodes.push(n);
    graph().FillBuckets();
    graph().InitNodeLists();
  }
  // Returns copies, so clearing or reloading the graph afterwards doesn't change what a test
  // compares with.
  static std::vector<Node> Snapshot() {
    std::vector<Node> out;
    for (const Node& n : graph().nodes) out.push_back(n);
    return out;
  }
  // Stricter than comparing values: 0.0 and -0.0 differ, while a NaN matches another with the same
  // bits.
  static bool SameBytes(const Node& a, const Node& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  std::unique_ptr<GameFolder> folder_;
};

}  // namespace bot::test
