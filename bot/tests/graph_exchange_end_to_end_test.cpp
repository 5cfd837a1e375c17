// The graph exchange through the built plug-in: a server without a graph downloads one from the loopback graph
// database and loads it; another converts an older waypoint file at its level start; a collection pass that waits on
// the database holds up neither the level end nor the unload.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/net_test_peer.h"
#include "tests/graph/graph_builders.h"
#include "tests/graph/old_format_builders.h"
#include "tests/pool_gate.h"
#include "tests/silent_listener.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

using tstd::testing::HttpPeer;
using tstd::testing::TempDir;
const std::string kTrevin = "dunmark/addons/trevin/";

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}}};

class GraphExchangeEndToEnd : public WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tstd::testing::make_certs(certs_.path()));
    ASSERT_TRUE(peer_.start(records_.path(), certs_.path(), {"good"}, files_.path()));
  }
  // Every preset at the peer over HTTPS, trusted through the plug-in's own bundle.
  ServerTestWorld::Layout Layout() const {
    const std::string db = peer_.tls_url("good", "/db");
    ServerTestWorld::Layout layout;
    layout.files = {
        {kTrevin + "conf/extra/cacert.pem", tstd::testing::read_file(certs_.file("ca.pem"))},
        {kTrevin + "conf/custom.cfg", "CheckConnectivityHost = \"\"\nGraphGithubDownload = \"" + db +
                                          "\"\nGraphRussiaDownload = \"" + db + "\"\nGraphWorkersUpload = \"" + db +
                                          "/upload\"\nGraphRussiaWorker = \"" + db + "/upload\"\nGraphLegacyBase = \"" +
                                          db + "\"\n"},
    };
    return layout;
  }
  std::string Read(const std::string& relative) { return tstd::testing::read_file(world().folder.Path(relative)); }

  TempDir certs_, records_, files_;
  HttpPeer peer_;
};

TEST_F(GraphExchangeEndToEnd, AServerWithoutAGraphDownloadsAndLoadsOne) {
  const std::string graph = BuildFile(GraphFile(LineOfNodes(8)));
  tstd::testing::write_file(files_.file("de_fetch.graph"), graph);
  ServerTestWorld& w = MakeWorld({}, Layout());
  ASSERT_TRUE(w.StartStandalone());
  const size_t mark = w.engine.log.Mark();
  w.level.Start("de_fetch", kSpawns);
  w.level.Frames(20, 0.02f);
  const std::string console = w.engine.log.ConsoleText(mark);
  EXPECT_NE(console.find("Graph file '" + w.DataFolder() +
                         "/data/graph/de_fetch.graph' successfully downloaded. "
                         "Processing..."),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("Starting map analysis"), std::string::npos) << console;
  EXPECT_EQ(console.find("Can't download"), std::string::npos) << console;
  EXPECT_EQ(Read(kTrevin + "data/graph/de_fetch.graph"), graph);
  EXPECT_FALSE(tstd::testing::file_exists(w.folder.Path(kTrevin + "data/graph/de_fetch.graph.part")));
  ASSERT_GE(peer_.request_count(), 1);
  EXPECT_EQ(peer_.request(1).substr(0, peer_.request(1).find("\r\n")), "GET /db/graph/de_fetch.graph HTTP/1.1");
  w.level.End();
}

TEST_F(GraphExchangeEndToEnd, AServerWithAnOlderFileConvertsIt) {
  OldFile old;
  old.map = "de_old";
  old.records = OldLine(10);
  ServerTestWorld::Layout layout = Layout();
  layout.files.push_back({kTrevin + "data/owf/de_old.owf", BuildOldFile(old)});
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  const size_t mark = w.engine.log.Mark();
  w.level.Start("de_old", kSpawns);
  w.level.Frames(20, 0.02f);
  const std::string console = w.engine.log.ConsoleText(mark);
  // The database has no graph for it, so the older file is converted and saved.
  EXPECT_NE(console.find("(404)."), std::string::npos) << console;
  EXPECT_NE(console.find("Converting old OWF to new format Graph."), std::string::npos) << console;
  EXPECT_EQ(console.find("Starting map analysis"), std::string::npos) << console;
  const std::string saved = Read(kTrevin + "data/graph/de_old.graph");
  ASSERT_GE(saved.size(), 24u);
  int32_t options = 0, length = 0;
  std::memcpy(&options, saved.data() + 8, 4);
  std::memcpy(&length, saved.data() + 12, 4);
  EXPECT_EQ(options & 0x100, 0x100);  // Converted
  EXPECT_EQ(length, 10);
  w.level.End();
}

// The collection pass of a level start waits on a database that never answers: the level end and the unload go on
// without it, and the pass ends later inside the unloaded plug-in's code, which stays mapped until its pool is gone.
TEST_F(GraphExchangeEndToEnd, ALevelEndAndAnUnloadLeaveAWaitingTransferBehindSafely) {
  SilentListener silent;
  const std::string closed = "http://" + tstd::testing::closed_endpoint() + "/db";
  ServerTestWorld::Layout layout;
  layout.files = {
      {kTrevin + "conf/extra/cacert.pem", tstd::testing::read_file(certs_.file("ca.pem"))},
      {kTrevin + "conf/custom.cfg",
       "CheckConnectivityHost = \"\"\nGraphWorkersUpload = \"https://127.0.0.1:" + std::to_string(silent.port()) +
           "/db/upload\"\nGraphGithubDownload = \"" + closed + "\"\nGraphRussiaDownload = \"" + closed +
           "\"\nGraphRussiaWorker = \"" + closed + "\"\nGraphLegacyBase = \"" + closed + "\"\n"},
      {kTrevin + "data/graph/de_keep.graph", BuildFile(GraphFile(LineOfNodes(60)))},
      {kTrevin + "data/graph/de_other.graph", BuildFile(GraphFile(LineOfNodes(60)))},
  };
  const char* single = std::getenv("TN_SINGLE_THREADED");
  const std::string kept = single != nullptr ? single : "";
  unsetenv("TN_SINGLE_THREADED");  // the pass runs on the pool
  const int threads = PoolGate::ThreadCount();
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  w.level.Start("de_keep", kSpawns);
  ASSERT_TRUE(silent.Accept(30000)) << "the collection pass connects";
  w.level.Frames(2, 0.02f);
  w.level.End();
  EXPECT_TRUE(silent.PeerStillWaits()) << "the level end waited for the transfer";
  const std::string plugin = w.PluginPath();
  w.Unload();
  EXPECT_TRUE(silent.PeerStillWaits()) << "the unload waited for the transfer";
  void* held = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(held, nullptr) << "the plug-in stays mapped while its pool runs";
  if (held != nullptr) dlclose(held);
  silent.Hang();
  EXPECT_TRUE(PoolGate::Until([&] { return PoolGate::ThreadCount() <= threads; }))
      << PoolGate::ThreadCount() << " of " << threads;
  // Nothing of it runs any more, so the plug-in can go for good.
  if (void* left = dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD)) dlclose(left);
  EXPECT_EQ(dlopen(plugin.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  if (!kept.empty()) setenv("TN_SINGLE_THREADED", kept.c_str(), 1);
}

}  // namespace
}  // namespace bot::test
