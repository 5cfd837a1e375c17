// The graph editor end to end: an editor walks a box-world map and places about forty nodes through the node menu,
// adds links, flags, a camp and a recorded jump, saves through the second editor page, and the saved file loads back
// with the same nodes and links.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/control.h"
#include "graph/data_store.h"
#include "graph/graph_analyze.h"
#include "server/console_commands.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/editor_player.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {
namespace {

const std::string kData = "dunmark/addons/trevin/data/";

class EditorScenario : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc("de_walk");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();  // the engine's file loading, as every level start installs it
    show_menu_ = E().messages.Register("ShowMenu", -1);
    MessageIds::instance().Register("ShowMenu", show_menu_);
    MessageIds::instance().Register("TextMsg", E().messages.Register("TextMsg", -1));
    E().log.Mute("TraceLine");
    E().log.Mute("TraceHull");
    graph().Reset();
    graph().silent = false;
    GraphAnalyze::instance().Reset();
    // A floor with a wall along the far side of the corridor.
    E().world.Add(Box{{-500, -500, -100}, {3000, 1500, -36}});
    E().world.Add(Box{{-500, 1400, -36}, {3000, 1500, 300}});
    Control& c = control();
    console_commands().BuildCommands();
    console_commands().BuildMenus();
    c.menuTextsPrepared = false;
    c.levelInactive = false;
    c.queueReplies = false;
    player_ = std::make_unique<EditorPlayer>(E(), E().ConnectHuman("Walker", "10.0.0.2"));
    ClientTable::instance().Refresh();
    game().host = player_->entity();  // the host may command
    graph().editor = player_->entity();
  }
  void TearDown() override {
    graph().editor = nullptr;
    game().host = nullptr;
    control().commandingClient = nullptr;
    control().commands.clear();
    console_commands().BuildMenus();
    control().menuTextsPrepared = false;
    MessageIds::instance().ForgetEngineIds();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    BotWorldTest::TearDown();
  }
  // A client command of the editor, as the client-command hook hands it over; true when consumed.
  bool Send(const std::string& line) {
    E().commands.SetArguments(line);
    const bool consumed = console_commands().HandleClientCommand(player_->entity());
    E().commands.ClearArguments();
    return consumed;
  }
  void Key(int key) { ASSERT_TRUE(Send("menuselect " + std::to_string(key))) << key; }
  int32_t Open() { return ClientTable::instance().entry(player_->index()).menu; }
  // The host's console replies reach the server console.
  std::string Said(size_t from) { return E().log.ConsoleText(from); }
  size_t SaidCount() { return E().log.Mark(); }

  std::unique_ptr<GameFolder> folder_;
  std::unique_ptr<EditorPlayer> player_;
  int show_menu_ = -1;
};

TEST_F(EditorScenario, WalkPlaceLinkFlagSaveAndLoadTheSame) {
  Graph& g = graph();
  EditorPlayer& ed = *player_;
  ASSERT_TRUE(Send("tn graphmenu"));
  ASSERT_EQ(Open(), GraphPage1Menu);
  Key(1);  // show the nodes: the editor bit
  ASSERT_NE(g.editFlags & kEditFlagEditor, 0);
  Key(5);
  ASSERT_EQ(Open(), NodeTypeMenu);

  // Forty nodes along a winding corridor, 90 units apart; a few of special kinds.
  struct Placed {
    float x, y;
    int key;
  };
  std::vector<Placed> route;
  for (int i = 0; i < 40; ++i) {
    const int row = i / 10, column = row % 2 == 0 ? i % 10 : 9 - i % 10;
    int key = 1;
    if (i == 5) key = 2;   // terrorist important
    if (i == 12) key = 3;  // counter-terrorist important
    if (i == 20) key = 6;  // camping
    if (i == 33) key = 8;  // map goal
    route.push_back({90.0f * static_cast<float>(column), 240.0f * static_cast<float>(row), key});  // rows within reach
  }
  for (size_t i = 0; i < route.size(); ++i) {
    ed.At(route[i].x, route[i].y, 0).Look(0, 90.0f);
    Key(route[i].key);
    ASSERT_EQ(g.node_count(), static_cast<int32_t>(i + 1)) << i;
    ASSERT_EQ(Open(), NodeTypeMenu);
    if (i == 20) {
      // The camp's end direction, looking elsewhere from the same spot.
      ed.Look(10, -90);
      Key(7);
      ASSERT_EQ(g.node_count(), 21);
    }
  }
  EXPECT_EQ(g.node(5).flags & ~NarrowPlace, TerroristOnly | Crossing);
  EXPECT_EQ(g.node(12).flags & ~NarrowPlace, CTOnly | Crossing);
  EXPECT_EQ(g.node(20).flags & ~NarrowPlace, Camp | Crossing);
  EXPECT_TRUE(g.node(20).campStart.equals(tstd::Vec3D(0, 90, 0)));
  EXPECT_TRUE(g.node(20).campEnd.equals(tstd::Vec3D(10, -90, 0)));
  EXPECT_EQ(g.node(33).flags & ~NarrowPlace, Goal);
  // The fifteenth and thirtieth nodes were saved along the way.
  EXPECT_TRUE(std::filesystem::exists(folder_->Path(kData + "graph/de_walk.graph")));

  // A recorded jump: the menu arms it, the display (played here) adds take-off and landing.
  Key(9);
  ASSERT_TRUE(g.learnJump);
  ed.At(0, 900, 0).Moving(0, 250, 0);
  g.jumpStartOrigin = tstd::Vec3D(0, 900, 0);
  g.jumpVelocity = tstd::Vec3D(0, 250, 268);
  ed.Jump(true);
  g.AddNode(AddJumpStart);
  ed.At(0, 1050, 30).Jump(false).Moving(0, 0, 0);
  g.AddNode(AddJumpEnd);
  g.learnJump = false;
  ASSERT_EQ(g.node_count(), 42);
  const int32_t takeOff = 40, landing = 41;

  // Back to page 1: cache the landing, walk to node 0 and link both ways; then the flags of node 7.
  Key(10);
  ASSERT_TRUE(Send("tn graphmenu"));
  ed.At(0, 1050, 30);
  Key(2);
  EXPECT_EQ(g.cachedNode, landing);
  ed.At(route[0].x, route[0].y, 0).Look(0, 0);
  Key(3);
  ASSERT_EQ(Open(), CreatePathMenu);
  g.facingNode = -1;  // the display would aim it; the cached node stands in
  Key(3);
  Key(10);
  ASSERT_TRUE(Send("tn graphmenu"));
  Key(9);
  ASSERT_EQ(Open(), GraphPage2Menu);
  Key(3);
  ASSERT_EQ(Open(), NodeFlagsMenu);
  ed.At(g.node(7).origin.x + 4, g.node(7).origin.y, 0);
  Key(8);
  Key(1);
  EXPECT_EQ(g.node(7).flags & ~NarrowPlace, Crouch | NoHostage);
  EXPECT_EQ(g.node(7).origin.z, -18.0f);
  Key(10);

  auto linkOf = [&](int32_t from, int32_t to) -> const Link* {
    for (const Link& l : g.node(from).links)
      if (l.index == to) return &l;
    return nullptr;
  };
  ASSERT_NE(linkOf(takeOff, landing), nullptr);
  EXPECT_EQ(linkOf(takeOff, landing)->flags, static_cast<uint16_t>(LinkFlag::Jump));
  EXPECT_TRUE(linkOf(takeOff, landing)->velocity.equals(tstd::Vec3D(0, 250, 268)));
  EXPECT_NE(linkOf(0, landing), nullptr);
  EXPECT_NE(linkOf(landing, 0), nullptr);

  // Save through page 2 after the check.
  ASSERT_TRUE(Send("tn graphmenu"));
  Key(9);
  size_t said = SaidCount();
  Key(4);
  EXPECT_NE(Said(said).find("Graph successfully saved."), std::string::npos) << Said(said);
  EXPECT_EQ(Open(), GraphPage2Menu);
  std::vector<Node> saved(g.nodes.begin(), g.nodes.end());

  // Loaded again through the same page, the graph is the one saved.
  said = SaidCount();
  Key(6);
  EXPECT_NE(Said(said).find("Graph successfully loaded."), std::string::npos) << "[" << Said(said) << "]";
  ASSERT_EQ(g.node_count(), static_cast<int32_t>(saved.size()));
  for (size_t i = 0; i < saved.size(); ++i) {
    const Node& a = saved[i];
    const Node& b = g.node(static_cast<int32_t>(i));
    EXPECT_EQ(b.number, a.number) << i;
    EXPECT_EQ(b.flags, a.flags) << i;
    EXPECT_TRUE(b.origin.equals(a.origin)) << i;
    EXPECT_TRUE(b.campStart.equals(a.campStart)) << i;
    EXPECT_TRUE(b.campEnd.equals(a.campEnd)) << i;
    EXPECT_EQ(b.radius, a.radius) << i;
    for (int k = 0; k < kMaxNodeLinks; ++k) {
      EXPECT_EQ(b.links[k].index, a.links[k].index) << i << "/" << k;
      EXPECT_EQ(b.links[k].distance, a.links[k].distance) << i << "/" << k;
      EXPECT_EQ(b.links[k].flags, a.links[k].flags) << i << "/" << k;
      EXPECT_TRUE(b.links[k].velocity.equals(a.links[k].velocity)) << i << "/" << k;
    }
  }
  EXPECT_EQ(g.author.c_str(), std::string("Walker"));
}

}  // namespace
}  // namespace bot::test
