// The three-room bomb map analysed from nothing with every finishing pass: objective, camp and team marks, saved,
// loaded again as the analysed graph and passing the graph check; then ten bots play it and reach both sites.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "server/hooks.h"
#include "server/server.h"
#include "tests/graph/analysis_fixture.h"
#include "tests/graph/three_room_map.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

class AnalysisEndToEnd : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    saved_flags_ = game().map_flags;
  }
  void TearDown() override {
    cv("ignore_enemies").Revert();
    game().map_flags = saved_flags_;
    AnalysisTest::TearDown();
  }
  // Terrorist room west, hall in the middle with sites A and B, counter-terrorist room east; doorways at y -50..50.
  void ThreeRooms() {
    three_rooms::LayBoxes(E().world);
    for (float y : three_rooms::kSpawnY) {
      Point("info_player_deathmatch", three_rooms::kTerroristSpawnX, y, three_rooms::kSpawnZ);
      Point("info_player_start", three_rooms::kCounterSpawnX, y, three_rooms::kSpawnZ);
    }
    Brush("func_bomb_target", three_rooms::kSiteA.mins, three_rooms::kSiteA.maxs);
    Brush("func_bomb_target", three_rooms::kSiteB.mins, three_rooms::kSiteB.maxs);
    game().map_flags = MapBomb;
  }
  int Frame(float seconds = 0.01f) {
    E().globals()->time += seconds;
    E().globals()->frame_time = seconds;
    const int before = E().world.traces;
    GraphAnalyze::instance().Update();
    control().FlushReplies();
    return E().world.traces - before;
  }
  // The scripted round on the analysed map: the game gets the plug-in's hooked engine table (its messages and
  // argument queries reach the bots), spawns players at the map's spawn points and the mover walks the bots.
  void StartScriptedRound() {
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
    hooks_ = *E().table();
    WriteEngineHooks(hooks_);
    message_ids().ForgetEngineIds();
    auto give = reinterpret_cast<GiveFnptrsToDllFn>(dlsym(library_, "GiveFnptrsToDll"));
    ASSERT_NE(give, nullptr);
    give(&hooks_, E().globals());
    fake_->freeze_time = fake_->round_time = fake_->round_start = 0.0f;
    fake_->round_number = fake_->restart_round = fake_->freeze_over = fake_->round_ended = 0;
    fake_->command_count = 0;
    E().mover.enabled = true;
    E().log.Mute("TraceLine");
    E().log.Mute("TraceHull");
  }
  // One server frame of the scripted round: the game's frame, then the plug-in's per-frame driver.
  void Play(float dt = 0.01f) {
    E().globals()->time += dt;
    E().globals()->frame_time = dt;
    E().commands.RunQueue();
    if (auto start = game_link().entity_api.get<EntitySlot::StartFrame>()) start();
    server().AfterFrame();
  }
  uint32_t saved_flags_ = 0;
  EngineFunctions hooks_{};
};

bool Inside(const Vec3D& p, float x0, float y0, float x1, float y1) {
  return x0 <= p.x + 1 && p.x + 1 <= x1 && y0 <= p.y + 1 && p.y + 1 <= y1;
}

TEST_F(AnalysisEndToEnd, ThreeRoomBombMap) {
  ThreeRooms();
  SetVar("graph_analyze_on_finish", "all");
  SetVar("graph_analyze_auto_save", "1");
  SetVar("graph_analyze_auto_start", "1");
  ASSERT_FALSE(graph().LoadGraphData());
  GraphAnalyze& a = GraphAnalyze::instance();
  ASSERT_TRUE(a.running);
  for (int i = 0; i < 40000 && a.running; ++i) Frame();
  ASSERT_FALSE(a.running) << "the analysis ended";
  ASSERT_TRUE(a.finished);
  Graph& g = graph();
  ASSERT_GE(g.node_count(), kMinGraphNodes);
  EXPECT_NE(g.header.options & 0x80, 0) << "loaded again with the analysed option";
  EXPECT_TRUE(std::filesystem::exists(folder_->Path(kAnalysisData + "graph/de_analyse.graph")));

  bool siteA = false, siteB = false, arc = false;
  for (const Node& n : g.nodes) {
    if ((n.flags & Goal) != 0) {
      siteA = siteA || Inside(n.origin, -350, 200, -200, 350);
      siteB = siteB || Inside(n.origin, 200, -350, 350, -200);
    }
    if ((n.flags & Camp) != 0 && std::fabs(n.campStart.y - n.campEnd.y) > 1.0f) arc = true;
  }
  EXPECT_TRUE(siteA);
  EXPECT_TRUE(siteB);
  EXPECT_TRUE(arc) << "a corner camp with a view arc";
  int ct = 0, t = 0;
  for (const Node& n : g.nodes) {
    float site = 1e9f, spawn = 1e9f;
    for (const Node& goal : g.nodes)
      if ((goal.flags & Goal) != 0) site = std::min(site, goal.origin.distance2d(n.origin));
    for (float y : {-250.0f, 0.0f, 250.0f}) spawn = std::min(spawn, Vec3D(-900, y, 36).distance2d(n.origin));
    if ((n.flags & CTOnly) != 0) {
      ++ct;
      EXPECT_LE(site, 700.0f);
    }
    if ((n.flags & TerroristOnly) != 0) {
      ++t;
      EXPECT_GT(spawn, 800.0f);
    }
  }
  EXPECT_GT(ct, 0);
  EXPECT_GT(t, 0);

  // The next level start loads the saved graph, and it passes the check without a word.
  a.Reset();
  const size_t mark = Mark();
  ASSERT_TRUE(g.LoadGraphData());
  EXPECT_NE(g.header.options & 0x80, 0);
  EXPECT_TRUE(g.CheckIntegrity(false, true));
  control().FlushReplies();
  EXPECT_EQ(Console(mark).find("Starting map analysis."), std::string::npos);
  EXPECT_FALSE(g.silent);

  // Ten bots, five a team, play the analysed graph until bots of each team have stood on a Goal node of each site.
  Vistable& vis = Vistable::instance();
  for (int i = 0; i < 1000000 && vis.rebuilding; ++i) vis.RebuildStep();
  ASSERT_FALSE(vis.rebuilding);
  StartScriptedRound();
  // Nobody is hurt in the scripted round, so teams that see each other down the doorways would fight for good.
  cv("ignore_enemies").set(1.0f);
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(roster().CreateBot(("Player" + std::to_string(i)).c_str(), 3, i % 3, i % 2, 1, true), kCreated);
  std::vector<Bot*> bots;
  for (Bot* b : roster().bots) bots.push_back(b);
  ASSERT_EQ(bots.size(), 10u);
  auto ready = [&] {
    return std::all_of(bots.begin(), bots.end(), [](Bot* b) { return !b->joinPending && b->alive; });
  };
  for (int i = 0; i < 1000 && !ready(); ++i) Play();
  ASSERT_TRUE(ready());
  int perTeam[2] = {0, 0};
  for (Bot* b : bots)
    if (b->team == 0 || b->team == 1) ++perTeam[b->team];
  EXPECT_EQ(perTeam[0], 5);
  EXPECT_EQ(perTeam[1], 5);

  bool stood[2][2] = {{false, false}, {false, false}};  // [team][site]
  auto atSite = [&](const Vec3D& p, int site) {
    for (const Node& n : g.nodes) {
      if ((n.flags & Goal) == 0 || n.origin.distance2d(p) >= 40.0f || std::fabs(n.origin.z - p.z) > 40.0f) continue;
      if (site == 0 ? Inside(n.origin, -350, 200, -200, 350) : Inside(n.origin, 200, -350, 350, -200)) return true;
    }
    return false;
  };
  auto all = [&] { return stood[0][0] && stood[0][1] && stood[1][0] && stood[1][1]; };
  double played = 0.0;
  for (; played < 240.0 && !all(); played += 0.01) {
    Play();
    for (Bot* b : bots) {
      if (!b->alive || (b->team != 0 && b->team != 1)) continue;
      for (int site = 0; site < 2; ++site)
        if (atSite(b->origin(), site)) stood[b->team][site] = true;
    }
  }
  EXPECT_TRUE(stood[0][0]) << "a terrorist at site A";
  EXPECT_TRUE(stood[0][1]) << "a terrorist at site B";
  EXPECT_TRUE(stood[1][0]) << "a counter-terrorist at site A";
  EXPECT_TRUE(stood[1][1]) << "a counter-terrorist at site B";
}

}  // namespace
}  // namespace bot::test
