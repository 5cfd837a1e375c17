// The console commands through the built plug-in on a dedicated server: a player acquires the editor rights, edits,
// saves, uploads to the loopback graph database, erases and refreshes the graph while the console adds, kicks and
// lists bots; and the main config written by "cvars save" gives a fresh start every value back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/net_test_peer.h"
#include "tests/graph/graph_builders.h"
#include "tests/world_fixture.h"

namespace bot::test {
namespace {

using tstd::testing::HttpPeer;
using tstd::testing::TempDir;
const std::string kTrevin = "dunmark/addons/trevin/";

std::vector<LevelDriver::Spawn> Spawns() {
  std::vector<LevelDriver::Spawn> spawns;
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_start", {64.0f * i, 0, 0}});
  for (int i = 0; i < 4; ++i) spawns.push_back({"info_player_deathmatch", {64.0f * i, 1024, 0}});
  return spawns;
}

class CommandsEndToEnd : public WorldTest {
 protected:
  void SetUp() override { ASSERT_TRUE(peer_.start(records_.path(), "", {}, files_.path())); }
  // Every preset at the peer, so no start-up or level start reaches past the machine.
  ServerTestWorld::Layout Layout() const {
    const std::string db = peer_.http_url("/db");
    ServerTestWorld::Layout layout;
    layout.files = {
        {kTrevin + "data/graph/de_e2e.graph", BuildFile(GraphFile(LineOfNodes(9)))},
        {kTrevin + "conf/custom.cfg", "CheckConnectivityHost = \"\"\nGraphGithubDownload = \"" + db +
                                          "\"\nGraphRussiaDownload = \"" + db + "\"\nGraphWorkersUpload = \"" + db +
                                          "/upload\"\nGraphRussiaWorker = \"" + db + "/upload\"\nGraphLegacyBase = \"" +
                                          db + "\"\n"},
    };
    return layout;
  }
  void Set(const char* name, const std::string& text) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    world().engine.table()->get<EngineSlot::EngineSetVariableText>()(r, text.c_str());
  }
  std::string Text(const char* name) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    return r != nullptr && r->text != nullptr ? r->text : "<missing>";
  }
  std::string Type(const std::string& line) {
    size_t mark = world().engine.log.Mark();
    world().engine.commands.Execute(line);
    return world().engine.log.ConsoleText(mark);
  }
  // A player's command; its console replies joined.
  std::string Send(Edict* player, const std::string& line) {
    ServerTestEngine& e = world().engine;
    int id = e.messages.Number("TextMsg");
    size_t from = e.messages.OfType(id).size();
    e.ClientCommand(player, line);
    std::string out;
    std::vector<Message> all = e.messages.OfType(id);
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].target == player && all[i].Int(0) == 2) out += all[i].Text(1);
    return out;
  }
  std::string Read(const std::string& relative) { return tstd::testing::read_file(world().folder.Path(relative)); }
  bool Exists(const std::string& relative) { return tstd::testing::file_exists(world().folder.Path(relative)); }
  int Posts() const {
    int n = 0;
    for (int i = 1; i <= peer_.request_count(); ++i) n += peer_.request(i).rfind("POST /db/upload ", 0) == 0;
    return n;
  }
  // Frames until the condition holds, at most about a minute of game time.
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 3000 && !done(); ++i) world().level.Frames(1, 0.02f);
    return done();
  }

  TempDir records_, files_;
  HttpPeer peer_;
};

TEST_F(CommandsEndToEnd, AnEditorEditsSavesUploadsErasesAndRefreshesWhileTheConsoleRunsTheBots) {
  ServerTestWorld& w = MakeWorld({}, Layout());
  ServerTestEngine& e = w.engine;
  ASSERT_TRUE(w.StartStandalone());
  e.commands.Execute("tn_quota 0");
  w.level.Start("de_e2e", Spawns());
  w.level.Frames(10, 0.02f);
  Set("tn_quota", "0");
  Set("tn_join_delay", "0.1");
  Set("tn_graph_url", peer_.http_url("/db"));
  Set("tn_graph_url_upload", peer_.http_url("/db/upload"));
  const std::string graph = kTrevin + "data/graph/de_e2e.graph";

  // The console adds a counter-terrorist, lists and kicks it.
  EXPECT_EQ(Type("tn add_ct 2 1 1 0 Cee"), "");
  ASSERT_TRUE(FramesUntil([&] { return e.log.Count("CreateFakeClient") >= 1; }));
  w.level.Frames(20, 0.02f);
  std::string list = Type("tn list");
  EXPECT_NE(list.find("\n1 bots\n"), std::string::npos) << list;
  EXPECT_NE(list.find("CT"), std::string::npos) << list;
  Set("tn_quota", "1");
  EXPECT_EQ(Type("tn kick_ct"), "Bot 'Cee' kicked.\n");
  ASSERT_TRUE(FramesUntil([&] { return Type("tn list").find("\n0 bots\n") != std::string::npos; }));
  EXPECT_EQ(Text("tn_quota"), "0");
  w.level.Frames(20, 0.02f);
  EXPECT_NE(Type("tn list").find("\n0 bots\n"), std::string::npos);

  // A player with the password takes the editor rights; the console cannot.
  Set("tn_password", "Edit");
  Edict* editor = e.ConnectHuman("Editor", "10.0.0.9");
  ASSERT_NE(editor, nullptr);
  w.level.Frames(2, 0.02f);
  e.SetUserInfo(editor, "_tnpw", "Edit");
  EXPECT_EQ(Type("tn graph acquire_editor"), "This command should not be executed from SFDS console.\n");
  EXPECT_EQ(Send(editor, "tn graph acquire_editor"),
            "You're acquired rights to edit graph on this server. You're now able to use graph commands.\n");
  EXPECT_EQ(Send(editor, "tn graph on"), "Graph editor has been enabled.\n");
  EXPECT_EQ(Send(editor, "tn graph delete 8"), "Node 8 has been deleted.\n");
  // An unsaved edit: no bot may be created.
  EXPECT_EQ(Type("tn add"), "There is no graph found or graph is changed. Cannot create bot.\n");
  std::string saved = Send(editor, "tn graph save");
  EXPECT_NE(saved.find("All nodes has been saved and written to disk."), std::string::npos) << saved;
  const std::string seven = Read(graph);
  EXPECT_FALSE(seven.empty());
  EXPECT_NE(seven.substr(0, 16), BuildFile(GraphFile(LineOfNodes(9))).substr(0, 16));  // the header's node count

  // The upload reaches the loopback database.
  tstd::testing::write_file(files_.file("upload-status"), "200");
  std::string uploaded = Send(editor, "tn graph upload");
  EXPECT_NE(uploaded.find("Graph file was successfully validated and uploaded to the Trevin Graph DB (" +
                          peer_.http_url("/db") + ")."),
            std::string::npos)
      << uploaded;
  EXPECT_EQ(Posts(), 1);

  // Erased, then fetched again from the database.
  Send(editor, "tn graph erase iamsure");
  EXPECT_FALSE(Exists(graph));
  tstd::testing::write_file(files_.file("de_e2e.graph"), BuildFile(GraphFile(LineOfNodes(10))));
  Send(editor, "tn graph refresh iamsure");
  EXPECT_EQ(Read(graph), BuildFile(GraphFile(LineOfNodes(10))));
  std::string info = Send(editor, "tn graph stats");
  EXPECT_EQ(info.rfind("Nodes: 10 - ", 0), 0u) << info;

  // The rights go back; the console may add bots on the fetched graph again.
  EXPECT_EQ(Send(editor, "tn graph release_editor"),
            "Graph editor rights freed. You're now not able to use graph commands.\n");
  EXPECT_EQ(Type("tn graph on"),
            "Unable to use graph edit commands without setting graph editor player. Please use \"graph "
            "acquire_editor\" to acquire rights for graph editing.\n");
  int created = e.log.Count("CreateFakeClient");
  EXPECT_EQ(Type("tn add_t"), "");
  EXPECT_TRUE(FramesUntil([&] { return e.log.Count("CreateFakeClient") > created; }));
  w.level.End();
  w.Unload();
}

// The value lines of a written main config: name and the quoted value.
std::map<std::string, std::string> ValueLines(const std::string& file) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    size_t blank = line.find(' ');
    if (blank == std::string::npos || line.size() < blank + 3 || line[blank + 1] != '"' || line.back() != '"') {
      ADD_FAILURE() << "not an assignment: " << line;
      continue;
    }
    out[line.substr(0, blank)] = line.substr(blank + 2, line.size() - blank - 3);
  }
  return out;
}

TEST_F(CommandsEndToEnd, TheSavedMainConfigGivesAFreshStartEveryValueBack) {
  std::map<std::string, std::string> before;
  std::string file;
  {
    ServerTestWorld& w = MakeWorld({}, Layout());
    ASSERT_TRUE(w.StartStandalone());
    w.level.Start("de_e2e", Spawns());
    w.level.Frames(5, 0.02f);
    Set("tn_quota", "4");
    Set("tn_think_fps", "62.5");
    Set("tn_ping_updater_interval", "1.75");
    Set("tn_quota_mode", "match");
    Set("tn_password", "two words; and // more");
    EXPECT_EQ(Type("tn cvars save"), "Bots cvars has been written to file.\n");
    file = Read(kTrevin + "conf/trevin.cfg");
    for (const std::string& name : w.engine.cvars.RegisteredNames())
      if (name.rfind("tn_", 0) == 0) before[name] = Text(name.c_str());
    w.level.End();
    w.Unload();
    world_.reset();
  }
  std::map<std::string, std::string> written = ValueLines(file);
  ASSERT_GT(written.size(), 100u);
  EXPECT_EQ(written["tn_think_fps"], "62.5");
  EXPECT_EQ(written["tn_quota"], "4");
  EXPECT_EQ(written["tn_ping_updater_interval"], "1.75");
  EXPECT_EQ(written["tn_password"], "two words; and // more");

  // A fresh server with that file: its start-up runs every line as a console command.
  ServerTestWorld::Layout layout = Layout();
  layout.files.push_back({kTrevin + "conf/trevin.cfg", file});
  ServerTestWorld& w = MakeWorld({}, layout);
  ASSERT_TRUE(w.StartStandalone());
  w.level.Start("de_e2e", Spawns());
  w.level.Frames(5, 0.02f);
  for (const auto& [name, value] : written) {
    ASSERT_TRUE(before.count(name)) << name;
    EXPECT_EQ(Text(name.c_str()), value) << name;
    // What was written is the value the first server had.
    if (before[name] != value) {
      EXPECT_EQ(std::strtof(before[name].c_str(), nullptr), std::strtof(value.c_str(), nullptr)) << name;
    }
  }
  w.level.End();
  w.Unload();
}

}  // namespace
}  // namespace bot::test
