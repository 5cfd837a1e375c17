// Graph editing against the box world: node spacing, automatic saves, camps, jumps, ladders, erasing, links and their
// replacement, path kinds, flags, radius, the cached and facing nodes, the printouts, the sounds and the map size.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "console/control.h"
#include "graph/data_store.h"
#include "graph/graph_analyze.h"
#include "graph/path_planner.h"
#include "tests/bot_world_fixture.h"
#include "tests/graph/graph_builders.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {
namespace {

// Drives the graph's editing calls in a small world of boxes and checks the nodes, links, console
// lines and engine sounds they leave behind. The fixture clears the shared graph and analyser,
// connects a human player as the editor and gives the map a name and a folder on disk. A test then
// moves that player, places nodes either directly or through the editing calls, and runs the
// operation in question. Output is read back from a log mark, so the mark has to be taken before
// the call whose output is checked. The graph, the analyser and the data folder are reached
// through shared instances, so whatever a test changes there must be cleared between tests.
const std::string kData = "dunmark/addons/trevin/data/";

// Most editing calls act on the node nearest the editor, so a test picks its target by moving the
// editor rather than by passing a number.
class GraphEditing : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    // The map name decides both the graph file that a save writes, de_edit.graph, and the map file
    // whose size is read.
    E().globals()->map_name = E().strings.Alloc("de_edit");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    Graph& g = graph();
    g.Reset();
    g.silent = false;
    g.learnJump = false;
    g.placingLadder = false;
    g.cachedNode = g.facingNode = g.jumpStartNode = -1;
    GraphAnalyze::instance().Reset();
    GraphAnalyze::instance().crouchProbe = false;
    control().commandingClient = nullptr;
    control().queueReplies = false;
    // The floor's top lies at z -36, so an editor at z 0 has its origin 36 units above the ground.
    E().world.Add(Box{{-4000, -4000, -100}, {4000, 4000, -36}});  // the floor
    editor_ = E().ConnectHuman("Editor", "10.0.0.2");
    ClientTable::instance().Refresh();
    editor_->v.view_ofs[2] = 17.0f;
    editor_->v.movetype = kMoveWalk;
    // Both the editor and the edit flag are needed: with editFlags at 0 the nearest-node search
    // answers -1 even when the editor stands on a node.
    g.editor = editor_;
    g.editFlags = kEditFlagEditor;
    // A count of 0 turns automatic saves off, so tests that add many nodes print no save lines and
    // write no file unless they set the count themselves.
    SetVar("graph_auto_save_count", "0");
  }
  // The graph lets go of the editor before the base fixture is torn down, and the detected folders
  // are forgotten before the temporary game folder is left and released.
  void TearDown() override {
    Graph& g = graph();
    g.editor = nullptr;
    g.Reset();
    g.silent = false;
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    BotWorldTest::TearDown();
  }
  // Takes the name without its "tn_" prefix. A failed ASSERT leaves only this helper: the test is
  // marked as failed, but the caller runs on with the old value.
  void SetVar(const char* name, const char* text) {
    EngineVariableRecord* r = E().cvars.Find((std::string("tn_") + name).c_str());
    ASSERT_NE(r, nullptr) << name;
    E().table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  void At(float x, float y, float z = 0.0f) {
    editor_->v.origin[0] = x;
    editor_->v.origin[1] = y;
    editor_->v.origin[2] = z;
  }
  void Look(float pitch, float yaw, float roll = 0.0f) {
    editor_->v.v_angle[0] = pitch;
    editor_->v.v_angle[1] = yaw;
    editor_->v.v_angle[2] = roll;
  }
  // A node placed directly, without links.
  int32_t Put(float x, float y, float z = 0.0f, int32_t flags = 0) {
    // The number is the current node count, which keeps each node's number equal to its index. The
    // node goes straight into the list, so spacing, the node limit, sounds and the save counter
    // play no part.
    Node n = MakeNode(graph().node_count(), x, y, z);
    n.flags = flags;
    graph().nodes.push(n);
    return n.number;
  }
  // Console lines printed since the mark, without their line ends.
  std::vector<std::string> Printed(size_t mark) {
    // Text after the last line end is dropped: "a\nb" yields only "a". A message printed without
    // its line end would therefore not show up here.
    std::vector<std::string> out;
    std::string text = E().log.ConsoleText(mark);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  // Compares whole lines, so a message with a different node number or an extra space does not
  // match.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // Returns the first slot that points to the given node, or null when there is none. Empty slots
  // hold index -1, so the target must be a real node number. The pointer looks into the node's own
  // slots; fetch it again after an edit.
  const Link* LinkOf(int32_t from, int32_t to) {
    for (const Link& l : graph().node(from).links)
      if (l.index == to) return &l;
    return nullptr;
  }
  std::string GraphFilePath() const { return folder_->Path(kData + "graph/de_edit.graph"); }

  std::unique_ptr<GameFolder> folder_;
  Edict* editor_ = nullptr;
};

// The refusal distance for the editor lies between 8 and 11 units. The refused attempt must leave
// the count at 1, so that the node at 11 becomes number 1 and is linked both ways with node 0.
TEST_F(GraphEditing, ANodeEightUnitsFromAnotherIsRefusedAndOneElevenAwayIsAdded) {
  Graph& g = graph();
  At(0, 0);
  g.AddNode(AddNormal);
  ASSERT_EQ(g.node_count(), 1);
  At(8, 0);
  size_t mark = E().log.Mark();
  g.AddNode(AddNormal);
  EXPECT_EQ(g.node_count(), 1);
  EXPECT_TRUE(Has(Printed(mark), "Can't add node. It's way to near to 0 node. Please move some units anywhere."));
  At(11, 0);
  g.AddNode(AddNormal);
  ASSERT_EQ(g.node_count(), 2);
  EXPECT_EQ(g.node(1).number, 1);
  EXPECT_EQ(g.node(1).light, kLightUnmeasured);
  EXPECT_NE(LinkOf(0, 1), nullptr);
  EXPECT_NE(LinkOf(1, 0), nullptr);
  EXPECT_EQ(LinkOf(1, 0)->distance, 11);
  EXPECT_TRUE(g.changed);
}

// The crouch mark may count only while an analysis is running. Otherwise a node takes Crouch from
// the editor's own ducking flag, which the second half sets and clears.
TEST_F(GraphEditing, TheAnalysersCrouchMarkLeftBehindDoesNotCrouchTheEditorsNodes) {
  Graph& g = graph();
  // The last probe of an analysis that has ended needed crouching.
  GraphAnalyze::instance().crouchProbe = true;
  ASSERT_FALSE(GraphAnalyze::instance().running);
  At(0, 0);
  g.AddNode(AddNormal);
  ASSERT_EQ(g.node_count(), 1);
  EXPECT_EQ(g.node(0).flags & Crouch, 0) << "the editor stands";
  editor_->v.flags |= kFlagDucking;
  At(200, 0);
  g.AddNode(AddNormal);
  ASSERT_EQ(g.node_count(), 2);
  EXPECT_NE(g.node(1).flags & Crouch, 0) << "the editor ducks";
  editor_->v.flags &= ~kFlagDucking;
  GraphAnalyze::instance().crouchProbe = false;
}

// With a count of 15 and 31 nodes added, saves fall on nodes 15 and 30, and the last node leaves
// the counter at 1. With 0 nothing is saved and the counter stays at 0.
TEST_F(GraphEditing, AutomaticSavesFollowTheCount) {
  struct Case {
    const char* count;
    int saves;
  };
  for (const Case& c : {Case{"15", 2}, Case{"0", 0}}) {
    graph().Reset();
    // A file left by the previous case would make the first existence check succeed at once and
    // give a wrong saved_at.
    std::filesystem::remove(GraphFilePath());
    SetVar("graph_auto_save_count", c.count);
    size_t mark = E().log.Mark();
    int saved_at = -1;
    for (int i = 0; i < 31; ++i) {
      // Steps of 40 units keep every node clear of the spacing check, so the loop index and the
      // node count advance together.
      At(40.0f * static_cast<float>(i), 0);
      graph().AddNode(AddNormal);
      if (saved_at == -1 && std::filesystem::exists(GraphFilePath())) saved_at = graph().node_count();
    }
    ASSERT_EQ(graph().node_count(), 31) << c.count;
    int saves = 0;
    for (const std::string& line : Printed(mark)) saves += line == "Nodes has been autosaved..." ? 1 : 0;
    EXPECT_EQ(saves, c.saves) << c.count;
    EXPECT_EQ(saved_at, c.saves > 0 ? 15 : -1) << c.count;
    EXPECT_EQ(graph().autosaveCounter, c.saves > 0 ? 1 : 0) << c.count;
  }
}

// Creating a camp node stores the full view, roll included, as both start and end. Later changes
// to either direction store the roll as 0, so (-5, 180, 7) becomes (-5, 180, 0).
TEST_F(GraphEditing, CampStartsAndEndsTakeTheEditorsView) {
  Graph& g = graph();
  At(0, 0);
  Look(10, 90, 5);
  g.AddNode(AddCamp);
  ASSERT_EQ(g.node_count(), 1);
  EXPECT_EQ(g.node(0).flags, Camp | Crossing);
  EXPECT_TRUE(g.node(0).campStart.equals(tstd::Vec3D(10, 90, 5)));
  EXPECT_TRUE(g.node(0).campEnd.equals(tstd::Vec3D(10, 90, 5)));

  // Near a camp node only its start moves; the end direction has its own kind.
  At(20, 0);
  Look(-5, 180, 7);
  g.AddNode(AddCamp);
  EXPECT_EQ(g.node_count(), 1);
  EXPECT_TRUE(g.node(0).campStart.equals(tstd::Vec3D(-5, 180, 0)));
  Look(3, -45, 7);
  g.AddNode(AddCampEnd);
  EXPECT_EQ(g.node_count(), 1);
  EXPECT_TRUE(g.node(0).campEnd.equals(tstd::Vec3D(3, -45, 0)));

  At(300, 0);
  g.AddNode(AddNormal);
  size_t mark = E().log.Mark();
  g.AddNode(AddCampEnd);
  EXPECT_TRUE(Has(Printed(mark), "This is not camping node."));
  // The last node is 500 units away, so there is no node to change. A camp end then neither
  // creates a node nor prints anything, unlike the case beside a plain node.
  At(800, 0);
  mark = E().log.Mark();
  g.AddNode(AddCampEnd);
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(g.node_count(), 2);
}

// The take-off node lands on the recorded jumpStartOrigin, not on the editor, who already stands
// at x 4. The landing node uses the editor's position, and the link between them carries the
// recorded velocity.
TEST_F(GraphEditing, ARecordedJumpLinksTakeOffToLandingWithTheVelocity) {
  Graph& g = graph();
  // The editor's display records the take-off and then adds both ends.
  g.jumpStartOrigin = tstd::Vec3D(0, 0, 0);
  g.jumpVelocity = tstd::Vec3D(250, 0, 268);
  At(4, 0);
  g.AddNode(AddJumpStart);
  ASSERT_EQ(g.node_count(), 1);
  EXPECT_TRUE(g.node(0).origin.equals(tstd::Vec3D(0, 0, 0)));
  EXPECT_EQ(g.jumpStartNode, 0);
  At(200, 0, 40);
  g.AddNode(AddJumpEnd);
  ASSERT_EQ(g.node_count(), 2);
  const Link* jump = LinkOf(0, 1);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->flags, static_cast<uint16_t>(LinkFlag::Jump));
  EXPECT_TRUE(jump->velocity.equals(tstd::Vec3D(250, 0, 268)));
  // The root of 40000 + 1600 is about 203.96, and the stored distance is cut to 203.
  EXPECT_EQ(jump->distance, static_cast<int32_t>(std::sqrt(200.0f * 200.0f + 40.0f * 40.0f)));
  // A landing node gets no links of its own.
  EXPECT_EQ(LinkOf(1, 0), nullptr);
  EXPECT_EQ(g.node(1).flags, 0);

  // A second jump from near the first take-off reuses it, its origin halfway to the new take-off.
  g.jumpStartOrigin = tstd::Vec3D(10, 0, 0);
  At(5, 0);
  g.AddNode(AddJumpStart);
  EXPECT_EQ(g.node_count(), 2);
  // The old node at x 0 and the new take-off at x 10 meet at x 5. The editor also stands at 5
  // here, but the first jump showed that the recorded origin is what counts.
  EXPECT_TRUE(g.node(0).origin.equals(tstd::Vec3D(5, 0, 0)));
}

// Each unlinked ladder node fails for one reason of its own: too wide in x, too high, or no clear
// line. The plain node 200 units away is still linked, so the close limit in x and y applies
// between ladder nodes only.
TEST_F(GraphEditing, ALadderNodeLinksOtherLadderNodesCloseInXAndYWithinTheAutopathReach) {
  Graph& g = graph();
  const int32_t rung = Put(30, 30, 100, Ladder);       // close: linked both ways
  const int32_t wide = Put(70, 0, 0, Ladder);          // 70 across in x
  const int32_t high = Put(0, 0, 260, Ladder);         // above the autopath reach of 250
  const int32_t blocked = Put(0, -40, 120, Ladder);    // behind a wall
  const int32_t floor = Put(-200, 0, 0);               // the nearest node that is no ladder
  // The line from the new node to the blocked one crosses the wall's y range at heights 75 to 90,
  // inside its 50 to 200. The line to the rung runs the other way in y and misses it.
  E().world.Add(Box{{-20, -30, 50}, {20, -25, 200}});  // the wall
  At(0, 0, 0);
  // The flying move type is what marks the new node as a ladder node.
  editor_->v.movetype = kMoveFly;
  g.AddNode(AddNormal);
  const int32_t added = g.node_count() - 1;
  EXPECT_NE(g.node(added).flags & Ladder, 0);
  EXPECT_NE(LinkOf(added, rung), nullptr);
  EXPECT_NE(LinkOf(rung, added), nullptr);
  // The offset is 30 by 30, so the horizontal distance is about 42.4, stored as 42. The height of
  // 100 is left out.
  EXPECT_EQ(LinkOf(added, rung)->distance, 42);  // horizontal
  for (int32_t apart : {wide, high, blocked}) {
    EXPECT_EQ(LinkOf(added, apart), nullptr) << apart;
    EXPECT_EQ(LinkOf(apart, added), nullptr) << apart;
  }
  EXPECT_NE(LinkOf(added, floor), nullptr);
  EXPECT_NE(LinkOf(floor, added), nullptr);
}

TEST_F(GraphEditing, AFullGraphRefusesSilently) {
  Graph& g = graph();
  // The grid starts 1000 units out in x and y, far from the editor at 0, so the spacing check
  // cannot be what refuses the new node.
  for (int i = 0; i < kMaxNodes; ++i) Put(1000.0f + 30.0f * (i % 64), 1000.0f + 30.0f * (i / 64));
  At(0, 0);
  size_t mark = E().log.Mark();
  g.AddNode(AddNormal);
  EXPECT_EQ(g.node_count(), kMaxNodes);
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(E().log.Count("EmitSound", mark), 0);
}

// Nodes above the erased one move down by one, and so must each link index and the cached node.
// Links to the erased node are emptied instead of being shifted onto a neighbour.
TEST_F(GraphEditing, ErasingNodeThreeOfTenRenumbersNodesAndLinks) {
  Graph& g = graph();
  for (int i = 0; i < 10; ++i) {
    Put(64.0f * static_cast<float>(i), 500);
    if (i > 0) {
      g.AddPath(i - 1, i, 64);
      g.AddPath(i, i - 1, 64);
    }
  }
  // A link from far along the chain, to show that links into the erased node are found on all
  // nodes, not just on its neighbours.
  g.AddPath(9, 3, 400);
  g.cachedNode = 7;
  g.EraseNode(3);
  ASSERT_EQ(g.node_count(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g.node(i).number, i);
  // The neighbours of the erased node keep only their other link.
  EXPECT_EQ(LinkOf(2, 1)->distance, 64);
  EXPECT_EQ(LinkOf(2, 3), nullptr);
  EXPECT_NE(LinkOf(3, 4), nullptr);  // was 4 -> 5
  EXPECT_EQ(LinkOf(3, 2), nullptr);  // was 4 -> 3
  EXPECT_NE(LinkOf(8, 7), nullptr);  // was 9 -> 8
  EXPECT_EQ(LinkOf(8, 2), nullptr);  // was 9 -> 3, gone
  for (int i = 0; i < 9; ++i)
    for (const Link& l : g.node(i).links) EXPECT_TRUE(l.index == -1 || (l.index >= 0 && l.index < 9));
  EXPECT_EQ(g.cachedNode, 6);
  EXPECT_TRUE(g.buckets.empty());
  EXPECT_TRUE(g.changed);

  // Out of range, nothing near the editor or an empty graph: no change.
  for (int32_t index : {9, 99, -5, -1}) {
    // An index outside the graph falls back to the node nearest the editor, so the editor is moved
    // far away to leave that search empty too.
    At(5000, 5000);
    g.EraseNode(index);
    EXPECT_EQ(g.node_count(), 9) << index;
  }
  g.nodes.clear();
  g.EraseNode(0);
  EXPECT_EQ(g.node_count(), 0);
}

// Fills all eight slots with distances 10 to 80. The 80 is a jump and is spared, so the link of 70
// gives way, even though the new link is far longer at 500.
TEST_F(GraphEditing, ANinthLinkReplacesTheLongestPlainLinkOrIsDropped) {
  Graph& g = graph();
  for (int i = 0; i < 10; ++i) Put(100.0f * static_cast<float>(i), 0);
  for (int i = 1; i <= 8; ++i) g.AddPath(0, i, 10.0f * static_cast<float>(i));
  g.nodes[0].links[7].flags = static_cast<uint16_t>(LinkFlag::Jump);  // the longest is a jump
  size_t mark = E().log.Mark();
  g.AddPath(0, 9, 500);
  EXPECT_TRUE(Has(Printed(mark), "Path added from 0 to 9."));
  EXPECT_EQ(LinkOf(0, 7), nullptr);  // 70, the longest plain link
  ASSERT_NE(LinkOf(0, 9), nullptr);
  EXPECT_EQ(LinkOf(0, 9)->distance, 500);
  EXPECT_NE(LinkOf(0, 8), nullptr);

  // Every slot a jump or of distance 0: nothing happens and nothing is said.
  for (Link& l : g.nodes[0].links) {
    l.flags = static_cast<uint16_t>(LinkFlag::Jump);
    if (l.index == 9) l.flags = 0, l.distance = 0;
  }
  mark = E().log.Mark();
  g.AddPath(0, 7, 70);
  EXPECT_EQ(LinkOf(0, 7), nullptr);
  EXPECT_TRUE(Printed(mark).empty());

  // The existing link is noticed before a slot is sought, so a repeated pair is reported even when
  // the node has no slot to give.
  mark = E().log.Mark();
  g.AddPath(0, 9, 70);
  EXPECT_TRUE(Has(Printed(mark), "Denied path creation from 0 to 9 (path already exists)."));
  // A node linked to itself, a source below 0 and a target one past the last of ten nodes are all
  // ignored without a message.
  for (auto [from, to] : {std::pair{0, 0}, std::pair{-1, 2}, std::pair{2, 10}}) {
    mark = E().log.Mark();
    g.AddPath(from, to, 10);
    EXPECT_TRUE(Printed(mark).empty());
  }
}

// Adding a link must overwrite velocity, flags and distance as well as the index, or a stale jump
// bit would turn a plain path into a jump. Distances are stored as a magnitude with the fraction
// cut off: -64.7 gives 64, infinities of either sign and -1e30 give INT32_MAX, and NaN gives 0.
TEST_F(GraphEditing, ANewLinkIsWholeWhateverTheSlotHeldAndItsDistanceSaturates) {
  Graph& g = graph();
  Put(0, 0);
  Put(100, 0);
  Put(200, 0);
  Put(300, 0);
  // A file may leave a velocity and a jump bit in an empty slot.
  g.nodes[0].links[0] = Link{tstd::Vec3D(1, 2, 3), 77, static_cast<uint16_t>(LinkFlag::Jump), -1};
  g.AddPath(0, 1, 100.9f);
  const Link* l = LinkOf(0, 1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->flags, 0);
  EXPECT_TRUE(l->velocity.equals(tstd::Vec3D()));
  EXPECT_EQ(l->distance, 100);
  struct Case {
    float distance;
    int32_t stored;
  };
  const Case cases[] = {{std::numeric_limits<float>::infinity(), INT32_MAX},
                        {-std::numeric_limits<float>::infinity(), INT32_MAX},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {-1e30f, INT32_MAX},
                        {-64.7f, 64}};
  for (const Case& c : cases) {
    // The slots are emptied for each case, since a second link from 2 to 3 would be denied as
    // already existing and the old distance would be read.
    for (Link& slot : g.nodes[2].links) slot = Link{tstd::Vec3D(), 0, 0, -1};
    g.AddPath(2, 3, c.distance);
    ASSERT_NE(LinkOf(2, 3), nullptr) << c.distance;
    EXPECT_EQ(LinkOf(2, 3)->distance, c.stored) << c.distance;
  }
}

// Directions are seen from the node nearest the editor: 0 goes out, 1 comes in, 2 goes both ways
// and 3 goes out as a jump. The value 7 shows that an unlisted kind acts like 2.
TEST_F(GraphEditing, PathKindsBetweenTheNearestAndTheFacedOrCachedNode) {
  struct Case {
    int32_t kind;
    bool out, in, jump;
  };
  const Case cases[] = {{0, true, false, false},
                        {1, false, true, false},
                        {2, true, true, false},
                        {3, true, false, true},
                        {7, true, true, false}};
  Graph& g = graph();
  for (const Case& c : cases) {
    g.Reset();
    g.editFlags = kEditFlagEditor;
    Put(0, 0);
    Put(300, 0);
    At(0, 0);
    // With no faced node, the cached one becomes the destination.
    g.facingNode = -1;
    g.cachedNode = 1;
    // A radius other than 0 makes it visible that a jump path sets the source node's radius to 0
    // while the other kinds leave it at 48.
    g.nodes[0].radius = 48.0f;
    g.CreatePath(c.kind);
    EXPECT_EQ(LinkOf(0, 1) != nullptr, c.out) << c.kind;
    EXPECT_EQ(LinkOf(1, 0) != nullptr, c.in) << c.kind;
    if (c.out) {
      EXPECT_EQ((LinkOf(0, 1)->flags & 1) != 0, c.jump) << c.kind;
    }
    EXPECT_EQ(g.node(0).radius, c.jump ? 0.0f : 48.0f) << c.kind;
    EXPECT_TRUE(g.changed) << c.kind;
  }

  // Kind 3 on a plain link makes it a jump; on a jump it is refused.
  g.Reset();
  Put(0, 0);
  Put(300, 0);
  g.AddPath(0, 1, 300);
  g.facingNode = 1;
  size_t mark = E().log.Mark();
  g.CreatePath(3);
  EXPECT_TRUE(Has(Printed(mark), "Path added from 0 to 1."));
  EXPECT_EQ(LinkOf(0, 1)->flags, 1);
  mark = E().log.Mark();
  g.CreatePath(3);
  EXPECT_TRUE(Has(Printed(mark), "Denied path creation from 0 to 1 (path already exists)."));

  struct Refusal {
    float x;
    int32_t facing, cached;
    const char* message;
  };
  // The first row has a valid destination and fails only because the nearest node is 600 units
  // off. In the second, cached node 7 does not exist among two nodes. In the third, the faced node
  // is the one the editor stands on.
  const Refusal refusals[] = {{900, 1, -1, "Unable to find nearest node in 50 units."},
                              {0, -1, 7, "Unable to find destination node."},
                              {0, 0, -1, "Unable to connect node with itself."}};
  for (const Refusal& r : refusals) {
    At(r.x, 0);
    g.facingNode = r.facing;
    g.cachedNode = r.cached;
    mark = E().log.Mark();
    g.CreatePath(2);
    EXPECT_TRUE(Has(Printed(mark), r.message)) << r.message;
  }
}

// Deleting prefers the link from the nearest node to the faced one and takes the opposite link
// only when that is absent. A successful deletion is heard as one sound, not printed.
TEST_F(GraphEditing, DeletingAndResettingPaths) {
  Graph& g = graph();
  Put(0, 0);
  Put(300, 0);
  Put(600, 0);
  g.AddPath(1, 0, 300);
  g.AddPath(1, 2, 300);
  g.AddPath(2, 1, 300);
  At(0, 0);
  g.facingNode = 1;
  size_t mark = E().log.Mark();
  g.DeletePath();  // no 0 -> 1, so 1 -> 0 goes
  EXPECT_EQ(LinkOf(1, 0), nullptr);
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(E().log.Count("EmitSound", mark), 1);
  mark = E().log.Mark();
  g.DeletePath();
  EXPECT_TRUE(Has(Printed(mark), "There is already no path on this node."));

  mark = E().log.Mark();
  // Resetting clears both directions: the links leaving node 1 and those that other nodes hold
  // towards it.
  g.ResetNodePaths(1);
  EXPECT_TRUE(Has(Printed(mark), "All paths for node #1 has been reset."));
  EXPECT_EQ(LinkOf(1, 2), nullptr);
  EXPECT_EQ(LinkOf(2, 1), nullptr);
  At(2000, 0);
  mark = E().log.Mark();
  g.ResetNodePaths(-1);
  EXPECT_TRUE(Has(Printed(mark), "Unable to find nearest node in 50 units."));
}

// Sniper can be set only on a camp node but cleared on any. When several flags are toggled
// together, one present bit is enough to clear them all: Camp and Goal on a Camp and Sniper node
// leave Sniper.
TEST_F(GraphEditing, FlagsRadiusAndTheCachedNode) {
  Graph& g = graph();
  Put(0, 0);
  Put(300, 0, 0, Camp);
  At(0, 0);
  size_t mark = E().log.Mark();
  g.ToggleFlags(Sniper);
  EXPECT_TRUE(Has(Printed(mark), "Cannot assign sniper flag to node 0. This is not camp node."));
  EXPECT_EQ(g.node(0).flags, 0);
  g.nodes[0].flags = Sniper;  // off works on any node
  g.ToggleFlags(Sniper);
  EXPECT_EQ(g.node(0).flags, 0);
  At(300, 0);
  g.ToggleFlags(Sniper);
  EXPECT_EQ(g.node(1).flags, Camp | Sniper);
  g.ToggleFlags(Camp | Goal);  // any bit present: all of them cleared
  EXPECT_EQ(g.node(1).flags, Sniper);

  mark = E().log.Mark();
  g.SetRadius(-1, 64.0f);
  EXPECT_EQ(g.node(1).radius, 64.0f);
  EXPECT_TRUE(Has(Printed(mark), "Node 1 has been set to radius 64.00."));
  // A valid index is used as it is: node 0 gets the radius while the editor stands 300 units away
  // at node 1.
  g.SetRadius(0, 8.0f);
  EXPECT_EQ(g.node(0).radius, 8.0f);

  mark = E().log.Mark();
  g.CacheNode(0);
  EXPECT_EQ(g.cachedNode, 0);
  g.CacheNode(-1);
  EXPECT_EQ(g.cachedNode, 1);
  At(5000, 0);
  // Node 77 does not exist and no node is near the editor, so the cached node is cleared rather
  // than left at 1.
  g.CacheNode(77);
  EXPECT_EQ(g.cachedNode, -1);
  const std::vector<std::string> lines = Printed(mark);
  EXPECT_TRUE(Has(lines, "Node 0 has been put into memory."));
  EXPECT_TRUE(Has(lines, "Node 1 has been put into memory."));
  EXPECT_TRUE(Has(lines, "Cached node cleared (nearby point not found in 50 units range)."));

  g.editFlags = 0;
  At(0, 0);
  EXPECT_EQ(g.GetEditorNearestNode(50), -1);
  g.editFlags = kEditFlagEditor;
  EXPECT_EQ(g.GetEditorNearestNode(50), 0);
  At(50, 0);
  EXPECT_EQ(g.GetEditorNearestNode(50), -1);  // strictly within
}

// Among nodes within the view cone and in clear sight, the one with the smallest angle wins. The
// edge of the cone lies between 3.8 and 5.7 degrees, and a node 10 units away is passed over
// although it is dead ahead.
TEST_F(GraphEditing, TheFacingNodeLiesInsideTheConeWithAClearLine) {
  Graph& g = graph();
  At(0, 0);
  Look(0, 0);
  const int32_t underfoot = Put(10, 0);
  const int32_t inside = Put(300, 20);   // 3.8 degrees off
  const int32_t outside = Put(300, 30);  // 5.7 degrees off
  const int32_t closer = Put(200, 5);    // 1.4 degrees off: the best
  const int32_t walled = Put(250, 0);    // dead ahead, behind a wall
  const int32_t far = Put(2000, 0);      // beyond the draw distance
  // The wall spans y -3 to 3, so it cuts the line along y 0 but not the one to the node at (300,
  // 20), which passes x 240 at y 16.
  E().world.Add(Box{{240, -3, -30}, {245, 3, 100}});
  (void)underfoot, (void)outside, (void)walled, (void)far;
  EXPECT_EQ(g.GetFacingNode(), closer);
  // This puts the best candidate 45 degrees to the side, which leaves the node at 3.8 degrees as
  // the next choice.
  g.nodes[closer].origin = tstd::Vec3D(200, -200, 0);
  EXPECT_EQ(g.GetFacingNode(), inside);
  // Looking far down leaves the node above the view.
  Look(60, 0);
  EXPECT_EQ(g.GetFacingNode(), -1);
  Look(0, 180);
  EXPECT_EQ(g.GetFacingNode(), -1);
  // Yaw differences must be wrapped, or 363.8 would seem a full turn away. The node at 5.7 degrees
  // is now only 1.9 off and inside the cone, but the one at 3.8 is almost exactly ahead and wins.
  Look(0, 360.0f + 3.8f);  // the same cone a turn later
  EXPECT_EQ(g.GetFacingNode(), inside);
}

// A node is counted once under each flag it has, so the first one adds to both the T and the goal
// points.
TEST_F(GraphEditing, StatisticsAndFileInformation) {
  Graph& g = graph();
  Put(0, 0, 0, TerroristOnly | Goal);
  Put(100, 0, 0, CTOnly);
  Put(200, 0, 0, Camp | Sniper);
  Put(300, 0, 0, Rescue | NoHostage);
  size_t mark = E().log.Mark();
  g.ShowStats();
  EXPECT_EQ(Printed(mark), (std::vector<std::string>{"Nodes: 4 - T Points: 1", "CT Points: 1 - Goal Points: 1",
                                                     "Rescue Points: 1 - Camp Points: 1",
                                                     "Block Hostage Points: 1 - Sniper Points: 1"}));
  // The options add up as 128 + 512 + 8 = 648. Sizes are shown in whole units of 1024 bytes,
  // rounded down: 5000 gives 4kB and 3520 gives 3kB.
  g.header = StorageHeader{1414681166, 2, 0x80 | 0x200 | 0x8, 4, 5000, 880 * 4};
  std::strcpy(g.authorBlock.author, "Someone");
  std::strcpy(g.authorBlock.modifiedBy, "Other");
  g.authorBlock.mapSize = 123456;
  PathPlanner::instance().useShortestPath = false;
  mark = E().log.Mark();
  g.ShowFileInfo();
  EXPECT_EQ(Printed(mark), (std::vector<std::string>{
                               "header:", "  magic: 1414681166", "  version: 2", "  node_count: 4",
                               "  compressed_size: 4kB", "  uncompressed_size: 3kB", "  options: 648",
                               "  analyzed: yes", "  converted: no", "  imported: yes", "  pathfinder: astar", "",
                               "extensions:", "  author: Someone", "  modified_by: Other", "  bsp_size: 123456"}));
  // Silence covers the printouts and also the sound that a change of radius would otherwise play.
  g.silent = true;
  mark = E().log.Mark();
  g.ShowStats();
  g.ShowFileInfo();
  g.SetRadius(0, 16);
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(E().log.Count("EmitSound", mark), 0);
}

// The whole argument list is compared, so each edit must play exactly one sound and in this order.
// The arguments are the entity, channel, sample, volume, attenuation, flags and pitch. The erase
// uses -1 and so removes the node just added at the editor's feet.
TEST_F(GraphEditing, TheThreeSoundsPlayOnTheEditorsWeaponChannel) {
  Graph& g = graph();
  At(0, 0);
  size_t mark = E().log.Mark();
  g.AddNode(AddNormal);  // added
  g.ToggleFlags(Goal);   // a change
  g.EraseNode(-1);       // a removal
  const std::string e = std::to_string(E().edicts.IndexOf(editor_));
  EXPECT_EQ(E().log.Args("EmitSound", mark),
            (std::vector<std::string>{e + ", 1, \"weapons/xbow_hit1.wav\", 1, 0.8, 0, 100",
                                      e + ", 1, \"common/wpn_hudon.wav\", 1, 0.8, 0, 100",
                                      e + ", 1, \"weapons/mine_activate.wav\", 1, 0.8, 0, 100"}));
  // Nothing without a valid editor.
  g.editor = nullptr;
  mark = E().log.Mark();
  g.PlayEditorSound(0);
  EXPECT_EQ(E().log.Count("EmitSound", mark), 0);
}

// The size is 0 until the map file exists and then its length in bytes. A map name with parent
// folder steps in it also gives 0.
TEST_F(GraphEditing, TheMapFilesSize) {
  EXPECT_EQ(graph().GetBspSize(), 0);
  folder_->Write("dunmark/maps/de_edit.bsp", std::string(1234, 'x'));
  EXPECT_EQ(graph().GetBspSize(), 1234);
  E().globals()->map_name = E().strings.Alloc("../../etc/passwd");
  EXPECT_EQ(graph().GetBspSize(), 0);
}

// Adding a node while a bot plays sends a single server command containing a kick. The generation
// is compared by growth, not by an exact step, since one edit may raise it more than once.
TEST_F(GraphEditing, BotsLeaveBeforeNodesAreAddedOrErasedAndEveryEditBumpsTheGeneration) {
  Graph& g = graph();
  Put(500, 500);
  ASSERT_NE(AddBot("Bot1"), nullptr);
  At(0, 0);
  size_t mark = E().log.Mark();
  uint32_t before = g.generation.load();
  g.AddNode(AddNormal);
  ASSERT_EQ(E().log.Count("EngineServerCommand", mark), 1);
  EXPECT_NE(E().log.Args("EngineServerCommand", mark)[0].find("kick"), std::string::npos);
  EXPECT_GT(g.generation.load(), before);
  struct Edit {
    const char* what;
    void (*run)(Graph&);
  };
  // Erasing comes last, since the edits before it need the nodes in place. The flags go to the
  // node nearest the editor, the others to node 0.
  const Edit edits[] = {{"flags", [](Graph& gr) { gr.ToggleFlags(Goal); }},
                        {"radius", [](Graph& gr) { gr.SetRadius(0, 32); }},
                        {"paths", [](Graph& gr) { gr.ResetNodePaths(0); }},
                        {"erase", [](Graph& gr) { gr.EraseNode(0); }}};
  for (const Edit& e : edits) {
    // Read again before each edit, so that an earlier rise cannot hide an edit that leaves the
    // generation unchanged.
    before = g.generation.load();
    e.run(g);
    EXPECT_GT(g.generation.load(), before) << e.what;
  }
}

// No index is valid here, so calls that fall back to the nearest node find none. Some report that
// and others stay silent; the table fixes which, and a message must be the only line printed.
TEST_F(GraphEditing, OnAnEmptyGraphEveryOperationChangesNothing) {
  Graph& g = graph();
  At(0, 0);
  struct Op {
    const char* what;
    void (*run)(Graph&);
    const char* message;  // null: silent
  };
  const Op ops[] = {
      {"erase", [](Graph& gr) { gr.EraseNode(-1); }, nullptr},
      {"erase by index", [](Graph& gr) { gr.EraseNode(0); }, nullptr},
      {"create", [](Graph& gr) { gr.CreatePath(2); }, "Unable to find nearest node in 50 units."},
      {"delete", [](Graph& gr) { gr.DeletePath(); }, "Unable to find nearest node in 50 units."},
      {"reset paths", [](Graph& gr) { gr.ResetNodePaths(3); }, "Unable to find nearest node in 50 units."},
      {"flags", [](Graph& gr) { gr.ToggleFlags(Goal); }, nullptr},
      {"radius", [](Graph& gr) { gr.SetRadius(5, 16); }, nullptr},
      {"cache", [](Graph& gr) { gr.CacheNode(2); }, "Cached node cleared (nearby point not found in 50 units range)."},
      {"mark jump", [](Graph& gr) { gr.MarkJumpLink(0, 1); }, nullptr},
      {"add path", [](Graph& gr) { gr.AddPath(0, 1, 10); }, nullptr},
      {"clean", [](Graph& gr) { EXPECT_EQ(gr.CleanUselessLinks(0), 0); }, nullptr},
      {"camp end", [](Graph& gr) { gr.AddNode(AddCampEnd); }, nullptr},
  };
  for (const Op& op : ops) {
    size_t mark = E().log.Mark();
    op.run(g);
    EXPECT_EQ(g.node_count(), 0) << op.what;
    const std::vector<std::string> lines = Printed(mark);
    if (op.message == nullptr) EXPECT_TRUE(lines.empty()) << op.what;
    else EXPECT_EQ(lines, std::vector<std::string>{op.message}) << op.what;
  }
  EXPECT_EQ(g.GetFacingNode(), -1);
  EXPECT_EQ(g.GetEditorNearestNode(50), -1);
  // Without an editor (and no analysis) nothing is added.
  g.editor = nullptr;
  // A given origin is not enough on its own: an editor or a running analysis is also required.
  g.AddNode(AddNormal, tstd::Vec3D(100, 100, 0));
  EXPECT_EQ(g.node_count(), 0);
}

// The analyser works without an editor and keeps wider spacing. Measured from its first node at x
// 5, the point at 28 is 23 units away and refused, while 35 is 30 away and becomes node 1. The
// running analysis is also what lets crouchProbe mark the nodes as crouched.
TEST_F(GraphEditing, TheAnalyserAddsQuietlyWithItsOwnSpacingAndMarksItsNodes) {
  Graph& g = graph();
  GraphAnalyze& analyze = GraphAnalyze::instance();
  g.editor = nullptr;
  analyze.running = true;
  analyze.crouchProbe = true;
  g.silent = true;
  size_t mark = E().log.Mark();
  g.AddNode(AddNormal, tstd::Vec3D(0, 0, 0));  // a zero origin is the editor's, and there is none
  g.AddNode(AddNormal, tstd::Vec3D(5, 0, 0));
  g.AddNode(AddNormal, tstd::Vec3D(28, 0, 0));  // within 24 units: refused
  g.AddNode(AddNormal, tstd::Vec3D(35, 0, 0));
  ASSERT_EQ(g.node_count(), 2);
  EXPECT_EQ(g.node(1).flags & Crouch, Crouch);
  EXPECT_EQ(analyze.bypassed[0], 1);
  EXPECT_EQ(analyze.bypassed[1], 1);
  EXPECT_NE(LinkOf(0, 1), nullptr);
  EXPECT_NE(LinkOf(1, 0), nullptr);
  EXPECT_TRUE(Printed(mark).empty());
  EXPECT_EQ(g.autosaveCounter, 0);  // the analyser's nodes are not counted for saves
  // The analyser is a shared instance, so both marks are put back before the test ends.
  analyze.running = false;
  analyze.crouchProbe = false;
}

}  // namespace
}  // namespace bot::test
