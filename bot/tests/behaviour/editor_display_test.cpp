// The graph editor's display as the editing player receives it: node beams, detail lines, the four panels, and
// the editing assists of the same step (noclip kept, jump learning, automatic placement).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/trace_cache.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "server/server.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/editor_player.h"

namespace bot::test {
namespace {

constexpr int kLaser = 41;

// The text is the prefix, a local time "dd-mm-yyyy hh:mm:ss" and a line feed.
bool EndsInStamp(const std::string& text, const std::string& prefix) {
  const std::string shape = "00-00-0000 00:00:00\n";
  if (text.size() != prefix.size() + shape.size() || text.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    char c = text[prefix.size() + i];
    if (shape[i] == '0' ? (c < '0' || c > '9') : c != shape[i]) return false;
  }
  return true;
}
constexpr int kArrow = 42;

class EditorDisplay : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    E().log.Mute("TraceLine");
    E().log.Mute("TraceHull");
    E().cvars.Define("sv_stepsize", "18");
    E().globals()->map_name = E().strings.Alloc("de_display");
    E().world.Add(Box{{-2000, -2000, -100}, {2000, 2000, -36}});  // the floor
    graph().Reset();
    graph().silent = true;
    graph().nodes.clear();
    graph().cachedNode = graph().facingNode = -1;
    graph().learnJump = graph().jumpStarted = false;
    Practice::instance().ready = false;
    game().sprite_indices[0] = kLaser;
    game().sprite_indices[1] = kArrow;
    player_ = std::make_unique<EditorPlayer>(E(), E().ConnectHuman("Editor", "10.0.0.2"));
    ClientTable::instance().Refresh();
    player_->At(0, 0, 0).Look(0, 0);
    graph().editor = player_->entity();
    graph().editFlags = kEditFlagEditor;
  }
  void TearDown() override {
    graph().editor = nullptr;
    graph().learnJump = graph().jumpStarted = false;
    cv("graph_draw_distance").Revert();
    BotWorldTest::TearDown();
  }
  int32_t Lay(float x, float y, float z, int32_t flags = 0, float radius = 0.0f, float light = 50.0f) {
    Node n{};
    n.number = graph().node_count();
    n.flags = flags;
    n.origin = tstd::Vec3D(x, y, z);
    n.radius = radius;
    n.light = light;
    for (Link& l : n.links) l.index = -1;
    graph().nodes.push(n);
    return n.number;
  }
  static void Connect(int32_t from, int32_t to, uint16_t flags = 0) {
    for (Link& l : graph().nodes[static_cast<size_t>(from)].links) {
      if (l.index != -1) continue;
      l.index = static_cast<int16_t>(to);
      l.flags = flags;
      return;
    }
  }
  // One display step at a time later than the last one.
  void Step(float seconds) {
    E().globals()->time += seconds;
    TraceCache::instance().Clear();
    mark_ = E().messages.Messages().size();
    graph().DrawEditor();
  }
  std::vector<BeamEntity> Sent() { return Beams(E().messages.Messages(), mark_); }
  std::vector<HudTextEntity> Panels() { return HudTexts(E().messages.Messages(), mark_); }
  // The node beams of one node: those standing upright on its x and y.
  std::vector<BeamEntity> NodeBeams(const tstd::Vec3D& at) {
    std::vector<BeamEntity> out;
    for (const BeamEntity& b : Sent())
      if (b.start[0] == at.x && b.end[0] == at.x && b.start[1] == at.y && b.end[1] == at.y && b.life == 10 &&
          b.brightness == 250)
        out.push_back(b);
    return out;
  }
  std::unique_ptr<EditorPlayer> player_;
  size_t mark_ = 0;
};

TEST_F(EditorDisplay, NodeBeamsTakeTheirColourHeightAndWidthFromTheNode) {
  struct Case {
    int32_t flags;
    int lower[3];
    int upper[3];  // the kind colour; -1: a single beam
  } cases[] = {
      {0, {0, 255, 0}, {-1, 0, 0}},
      {Goal | Ladder, {128, 0, 255}, {-1, 0, 0}},
      {Ladder, {128, 64, 0}, {-1, 0, 0}},
      {Rescue | Camp, {255, 255, 255}, {-1, 0, 0}},
      {Camp | TerroristOnly, {255, 160, 160}, {-1, 0, 0}},
      {Camp | CTOnly, {160, 160, 255}, {-1, 0, 0}},
      {Camp | Sniper, {0, 255, 255}, {130, 87, 0}},
      {TerroristOnly | NoHostage, {255, 0, 0}, {255, 255, 255}},
      {CTOnly | Lift, {0, 0, 255}, {255, 0, 255}},
      {Crouch, {0, 255, 0}, {-1, 0, 0}},
  };
  // In a fan ahead of the editor, every node in view and in range.
  std::vector<tstd::Vec3D> at;
  for (size_t i = 0; i < std::size(cases); ++i) {
    float angle = (static_cast<float>(i) * 8.0f - 36.0f) * 3.14159265f / 180.0f;
    at.emplace_back(300.0f * std::cos(angle), 300.0f * std::sin(angle), 0.0f);
    Lay(at.back().x, at.back().y, 0.0f, cases[i].flags);
  }
  Step(0.0f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::vector<BeamEntity> beams = NodeBeams(at[i]);
    const float h = (c.flags & Crouch) != 0 ? 36.0f : 72.0f;
    const int width = graph().facingNode == static_cast<int32_t>(i) ? 28 : 14;
    ASSERT_EQ(beams.size(), c.upper[0] < 0 ? 1u : 2u) << i;
    for (const BeamEntity& b : beams) {
      EXPECT_EQ(b.sprite, kLaser);
      EXPECT_EQ(b.speed, 0);
      EXPECT_EQ(b.target, player_->entity());
    }
    EXPECT_FLOAT_EQ(beams[0].start[2], -h / 2) << i;
    EXPECT_EQ(std::vector<int>(beams[0].color, beams[0].color + 3), std::vector<int>(c.lower, c.lower + 3)) << i;
    if (c.upper[0] < 0) {
      EXPECT_EQ(beams[0].width, width + 1) << i;
      EXPECT_FLOAT_EQ(beams[0].end[2], h / 2) << i;
    } else {
      EXPECT_EQ(beams[0].width, width) << i;
      EXPECT_FLOAT_EQ(beams[0].end[2], h / 4) << i;
      EXPECT_FLOAT_EQ(beams[1].start[2], h / 4) << i;
      EXPECT_FLOAT_EQ(beams[1].end[2], h / 2) << i;
      EXPECT_EQ(std::vector<int>(beams[1].color, beams[1].color + 3), std::vector<int>(c.upper, c.upper + 3)) << i;
    }
  }
}

TEST_F(EditorDisplay, TheFacedNodeIsTwiceAsWide) {
  const int32_t plain = Lay(300, 0, 0);
  const int32_t kind = Lay(250, 10, 0, Camp | Sniper);
  player_->Look(0, 0);
  Step(0.0f);
  ASSERT_EQ(graph().facingNode, plain);
  ASSERT_EQ(NodeBeams(graph().node(plain).origin).size(), 1u);
  EXPECT_EQ(NodeBeams(graph().node(plain).origin)[0].width, 29);
  EXPECT_EQ(NodeBeams(graph().node(kind).origin)[0].width, 14);
  // Turned to the other node: it is faced (two beams of 28) once its second has passed.
  player_->Look(0, std::atan2(10.0f, 250.0f) * 180.0f / 3.14159265f);
  Step(1.01f);
  ASSERT_EQ(graph().facingNode, kind);
  std::vector<BeamEntity> beams = NodeBeams(graph().node(kind).origin);
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_EQ(beams[0].width, 28);
  EXPECT_EQ(beams[1].width, 28);
}

TEST_F(EditorDisplay, AHiddenNodeIsDrawnOnlyForTheDeadTheNoclipAndTheNear) {
  // A wall 40 units ahead; one node 100 units away behind it, one 60 units away behind it.
  E().world.Add(Box{{40, -200, -36}, {44, 200, 200}});
  const int32_t far = Lay(100, 0, 0);
  const int32_t near = Lay(60, 0, 0);
  struct Case {
    const char* what;
    bool noclip;
    bool dead;
    bool farDrawn;
  } cases[] = {{"on foot", false, false, false}, {"noclip", true, false, true}, {"dead", false, true, true}};
  for (const Case& c : cases) {
    player_->NoClip(c.noclip);
    player_->entity()->v.deadflag = c.dead ? 2 : 0;
    player_->entity()->v.health = c.dead ? 0.0f : 100.0f;
    Step(1.5f);
    EXPECT_EQ(NodeBeams(graph().node(far).origin).size(), c.farDrawn ? 1u : 0u) << c.what;
    EXPECT_EQ(NodeBeams(graph().node(near).origin).size(), 1u) << c.what;
  }
  // Out of view (behind the editor) counts as hidden as well.
  player_->NoClip(false);
  player_->entity()->v.deadflag = 0;
  player_->entity()->v.health = 100.0f;
  const int32_t behind = Lay(-200, 0, 0);
  Step(1.5f);
  EXPECT_TRUE(NodeBeams(graph().node(behind).origin).empty());
  // Beyond the draw distance nothing is drawn, in view or not.
  const int32_t beyond = Lay(450, 0, 0);
  player_->NoClip(true);
  Step(1.5f);
  EXPECT_TRUE(NodeBeams(graph().node(beyond).origin).empty());
  cv("graph_draw_distance").SetFloat(500.0f);
  Step(1.5f);
  EXPECT_EQ(NodeBeams(graph().node(beyond).origin).size(), 1u);
}

TEST_F(EditorDisplay, BeamsAtMostOnceASecondAndDetailsEveryNinetySixHundredths) {
  const int32_t n = Lay(10, 0, 0, 0, 64.0f);
  const int32_t m = Lay(200, 0, 0);
  Connect(n, m);
  auto details = [&] {
    size_t k = 0;
    for (const BeamEntity& b : Sent()) k += b.brightness == 200 && b.width == 5 ? 1 : 0;  // link and radius lines
    return k;
  };
  Step(0.0f);
  EXPECT_EQ(NodeBeams(graph().node(n).origin).size(), 1u);
  EXPECT_EQ(details(), 9u);        // one link, eight ring segments
  EXPECT_EQ(Panels().size(), 3u);  // current, faced (the far node ahead) and the map
  Step(0.5f);
  EXPECT_TRUE(NodeBeams(graph().node(n).origin).empty());
  EXPECT_EQ(details(), 0u);
  Step(0.45f);  // 0.95 s after the first
  EXPECT_EQ(details(), 0u);
  EXPECT_TRUE(Panels().empty());
  Step(0.02f);  // 0.97 s
  EXPECT_EQ(details(), 9u);
  EXPECT_TRUE(NodeBeams(graph().node(n).origin).empty());  // the beam's second has not passed yet
  Step(0.04f);                                             // 1.01 s
  EXPECT_EQ(NodeBeams(graph().node(n).origin).size(), 1u);
  // A new level's clock starts low again: the times of the old one hold nothing back.
  E().globals()->time = 2.0f;
  Step(0.0f);
  EXPECT_EQ(NodeBeams(graph().node(n).origin).size(), 1u);
  EXPECT_EQ(details(), 9u);
}

TEST_F(EditorDisplay, DetailsShowWithinTheRadiusClampedTo56And90) {
  struct Case {
    float radius;
    float distance;
    bool shown;
  } cases[] = {{20, 55, true}, {20, 57, false}, {70, 69, true}, {70, 71, false}, {120, 89, true}, {120, 91, false}};
  for (const Case& c : cases) {
    graph().nodes.clear();
    Lay(c.distance, 0, 0, 0, c.radius);
    player_->NoClip(true).Look(0, 180);  // handled though behind: no faced node
    graph().displayTime = -1.0f;
    Step(1.5f);
    EXPECT_EQ(Panels().size(), c.shown ? 2u : 0u) << c.radius << " at " << c.distance;
  }
}

TEST_F(EditorDisplay, TheLinesAroundTheCurrentNode) {
  const int32_t n = Lay(0, 0, 0, Camp | Crouch, 0.0f);
  graph().nodes[0].campStart = tstd::Vec3D(0, 90, 0);
  graph().nodes[0].campEnd = tstd::Vec3D(0, 180, 0);
  const int32_t both = Lay(150, 0, 0);
  const int32_t out = Lay(0, 150, 0);
  const int32_t jump = Lay(-150, 0, 0);
  const int32_t in = Lay(0, -150, 0);
  Connect(n, both);
  Connect(both, n);
  Connect(n, out);
  Connect(n, jump, static_cast<uint16_t>(LinkFlag::Jump));
  Connect(in, n);
  player_->NoClip(true);
  Step(0.0f);
  std::vector<std::string> lines;
  for (const BeamEntity& b : Sent()) {
    if (b.brightness != 200 || b.sprite != kLaser) continue;
    auto r = [](float v) { return static_cast<int>(std::lround(v)); };
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %d > %d %d %d w%d %d,%d,%d", r(b.start[0]), r(b.start[1]), r(b.start[2]),
                  r(b.end[0]), r(b.end[1]), r(b.end[2]), b.width, b.color[0], b.color[1], b.color[2]);
    lines.emplace_back(text);
  }
  // Camp lines from 18 above a crouch node, 500 units out; links in slot order; the incoming-only link; and for
  // radius 0 a small cross on the node's own height.
  const std::vector<std::string> expected = {
      "0 0 18 > 0 500 0 w10 255,0,0",   "0 0 18 > -500 0 0 w10 255,0,0", "0 0 0 > 150 0 0 w5 255,255,0",
      "0 0 0 > 0 150 0 w5 255,255,255", "0 0 0 > -150 0 0 w5 255,0,128", "0 0 0 > 0 -150 0 w5 0,192,96",
      "-6 6 0 > 6 -6 0 w5 36,36,255",   "6 6 0 > -6 -6 0 w5 36,36,255",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(EditorDisplay, TheFourPanelsByteForByte) {
  Lay(0, 0, 0, Camp | Sniper | CTOnly, 40.0f, kLightUnmeasured);
  const int32_t cached = Lay(0, 120, 8.5f, 0, 0.0f, 42.4f);
  const int32_t faced = Lay(300, 0, -20, 0, 96.0f, 7.0f);
  Connect(faced, cached, static_cast<uint16_t>(LinkFlag::Jump));
  graph().cachedNode = cached;
  player_->NoClip(true);
  Step(0.0f);
  ASSERT_EQ(graph().facingNode, faced);
  std::vector<HudTextEntity> panels = Panels();
  ASSERT_EQ(panels.size(), 4u);
  const int channels[] = {3, 4, 5, 6};
  const int xs[] = {0, 2293, 2293, 0};
  const int ys[] = {204, 1310, 204, 1310};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(panels[i].channel, channels[i]);
    EXPECT_EQ(panels[i].x, xs[i]);
    EXPECT_EQ(panels[i].y, ys[i]);
    EXPECT_EQ(panels[i].effect, 0);
    EXPECT_EQ(panels[i].hold, 491);
    EXPECT_EQ(panels[i].fade_in, 0);
    EXPECT_EQ(panels[i].effect_time, -1);
    EXPECT_EQ(std::vector<int>(panels[i].color1, panels[i].color1 + 4), (std::vector<int>{255, 255, 255, 1}));
  }
  EXPECT_EQ(panels[0].text,
            "      Current node:\n       Node 0 of 2, Radius: 40.0, Light: Invalid\n       Flags:  CAMP CT SNIPER\n"
            "       Origin: (0.0, 0.0, 0.0)\n");
  EXPECT_EQ(panels[1].text,
            "      Cached node:\n       Node 1 of 2, Radius: 0.0, Light: 42\n       Flags: (none)\n"
            "       Origin: (0.0, 120.0, 8.5)\n");
  EXPECT_EQ(panels[2].text,
            "      Facing node:\n       Node 2 of 2, Radius: 96.0, Light: 7\n       Flags:  JUMP\n"
            "       Origin: (300.0, 0.0, -20.0)\n");
  EXPECT_TRUE(EndsInStamp(panels[3].text,
                          "      Node practice data (index / damage):\n       CT: -1 / 0\n       T:  -1 / 0\n\n"
                          "      Map: de_display, Time: "))
      << panels[3].text;
  // The pointer lines, arrows of half a second.
  std::vector<BeamEntity> arrows;
  for (const BeamEntity& b : Sent())
    if (b.sprite == kArrow) arrows.push_back(b);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0].color[2], 0);    // to the cached node, yellow
  EXPECT_EQ(arrows[1].color[2], 255);  // to the faced node, white
  EXPECT_EQ(arrows[0].life, 5);
  EXPECT_FLOAT_EQ(arrows[0].end[1], 120.0f);
  EXPECT_FLOAT_EQ(arrows[1].end[0], 300.0f);
  // After an erase the practice lines go; the map line stays alone.
  graph().changed = true;
  Step(1.0f);
  panels = Panels();
  ASSERT_EQ(panels.size(), 4u);
  EXPECT_TRUE(EndsInStamp(panels[3].text, "      Map: de_display, Time: ")) << panels[3].text;
}

TEST_F(EditorDisplay, NothingWithoutALiveEditor) {
  Lay(10, 0, 0);
  graph().editFlags |= kEditFlagAutoPlace;
  graph().editor = nullptr;
  Step(0.0f);
  player_->entity()->free = 1;
  graph().editor = player_->entity();
  Step(1.0f);
  EXPECT_TRUE(Beams(E().messages.Messages()).empty());
  EXPECT_TRUE(HudTexts(E().messages.Messages()).empty());
  EXPECT_EQ(graph().node_count(), 1);
  player_->entity()->free = 0;
}

TEST_F(EditorDisplay, TheFrameDrawsOnlyWhileTheEditorIsOn) {
  Lay(10, 0, 0);
  graph().editFlags = 0;
  mark_ = E().messages.Messages().size();
  server().BeforeFrame();
  EXPECT_TRUE(Sent().empty());
  graph().editFlags = kEditFlagEditor;
  E().globals()->time += 0.1f;
  server().BeforeFrame();
  EXPECT_EQ(NodeBeams(graph().node(0).origin).size(), 1u);
}

TEST_F(EditorDisplay, NoclipIsKeptForTheLivingEditor) {
  graph().editFlags |= kEditFlagNoclip;
  Step(0.0f);
  EXPECT_EQ(player_->entity()->v.movetype, kMoveNoClip);
  player_->NoClip(false);
  player_->entity()->v.deadflag = 2;
  Step(0.1f);
  EXPECT_EQ(player_->entity()->v.movetype, kMoveWalk);
  graph().editFlags &= ~kEditFlagNoclip;
  player_->entity()->v.deadflag = 0;
  Step(0.1f);
  EXPECT_EQ(player_->entity()->v.movetype, kMoveWalk);
}

TEST_F(EditorDisplay, AJumpIsLearnedOncePerArming) {
  Graph& g = graph();
  Lay(-300, 0, 0);
  g.learnJump = true;
  player_->At(0, 0, 0).Moving(0, 250, 0);
  Step(0.0f);
  EXPECT_EQ(g.node_count(), 1);
  EXPECT_FLOAT_EQ(g.jumpVelocity.y, 250.0f);
  player_->At(0, 10, 0).Moving(0, 250, 268).Jump(true);
  Step(0.01f);
  ASSERT_EQ(g.node_count(), 2);  // the take-off, where the editor stood the frame before
  EXPECT_FLOAT_EQ(g.node(1).origin.y, 0.0f);
  EXPECT_TRUE(g.jumpStarted);
  player_->At(0, 40, 30);
  Step(0.01f);
  EXPECT_EQ(g.node_count(), 2);
  // Down again within a tenth of a second: nothing yet.
  player_->At(0, 60, 0).Jump(false).Moving(0, 0, 0);
  Step(0.05f);
  EXPECT_EQ(g.node_count(), 2);
  player_->At(0, 120, 0);
  Step(0.05f);
  ASSERT_EQ(g.node_count(), 3);
  const Link* link = g.GetLink(1, 2);
  ASSERT_NE(link, nullptr);
  EXPECT_NE(link->flags & static_cast<uint16_t>(LinkFlag::Jump), 0);
  EXPECT_FLOAT_EQ(link->velocity.y, 250.0f);
  EXPECT_FALSE(g.learnJump);
  EXPECT_FALSE(g.jumpStarted);
  // Disarmed: another jump adds nothing.
  player_->At(0, 300, 0).Jump(true);
  Step(0.2f);
  player_->Jump(false);
  Step(0.2f);
  EXPECT_EQ(g.node_count(), 3);
}

TEST_F(EditorDisplay, AutomaticPlacementNeedsGroundAndRoom) {
  Graph& g = graph();
  g.editFlags |= kEditFlagAutoPlace;
  g.lastAddOrigin = tstd::Vec3D(-1000, 0, 0);
  Step(0.0f);
  ASSERT_EQ(g.node_count(), 1);  // the first node where the editor stands
  player_->At(100, 0, 0);
  Step(0.1f);
  EXPECT_EQ(g.node_count(), 1);  // within 128 units of the last addition
  player_->At(200, 0, 0);
  Step(0.1f);
  EXPECT_EQ(g.node_count(), 2);
  // A reachable node within 128 units holds placement back, though the last addition lies far.
  Lay(420, 0, 0);
  player_->At(340, 0, 0);
  Step(0.1f);
  EXPECT_EQ(g.node_count(), 3);
  // In the air: nothing.
  player_->At(700, 0, 0).Jump(true);
  Step(0.1f);
  EXPECT_EQ(g.node_count(), 3);
  player_->Jump(false);
  Step(0.1f);
  EXPECT_EQ(g.node_count(), 4);
}

}  // namespace
}  // namespace bot::test
