// Team play on the analysed three-room map: a human's FollowMe by the radio menu takes bots from the
// counter-terrorist room into the hall, one of them shoots out the window in the doorway, and at the site a bot
// throws its HE at the terrorist it lost behind the crate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "console/control.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "engine/trace_cache.h"
#include "graph/data_store.h"
#include "graph/graph_analyze.h"
#include "graph/vistable.h"
#include "tests/behaviour/navigation_fixture.h"
#include "tests/graph/three_room_map.h"
#include "tests/testengine/game_folder.h"

namespace bot::test {
namespace {

using tstd::Vec3D;

const std::string kData = "dunmark/addons/trevin/data/";

class ThreeRoomTeamPlay : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    if (E().cvars.Find("sv_stepsize") == nullptr) E().cvars.Define("sv_stepsize", "18");
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kData + "graph");
    folder_->MakeFolder(kData + "train");
    folder_->Enter();
    E().globals()->map_name = E().strings.Alloc("de_threerooms");
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    config().SetupMemoryFiles();
    graph().Reset();
    graph().nodes.clear();
    GraphAnalyze& a = GraphAnalyze::instance();
    a.Reset();
    counted_ = &E();
    a.readCounter = &TraceCounter;
    a.counterFrequency = 1000000000;
    control().commandingClient = nullptr;
    control().queueReplies = false;
    control().replies.clear();
    E().world.Clear();
    TraceCache::instance().Clear();
    Breakables::instance().Clear();
    saved_flags_ = game().map_flags;
    for (const char* name : {"graph_auto_save_count", "graph_analyze_on_finish", "graph_analyze_auto_save",
                             "graph_analyze_auto_start", "user_max_followers", "mp_limitteams", "ignore_enemies"})
      cv(name).Revert();
    cv("graph_auto_save_count").set("0");
    fake_->script_weapons = fake_->script_firing = fake_->script_grenades = 1;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    fake_->grenade_fuse = 1.5f;
    // The scripted switch starts afresh on every command; bots ask for a weapon once a think until they hold it.
    saved_deploy_ = fake_->deploy_time;
    fake_->deploy_time = 0.01f;
    fake_->grenades_thrown = fake_->grenade_bursts = fake_->damages_sent = 0;
    E().cvars.SetText(E().cvars.Find("sv_gravity"), "800");
  }
  void TearDown() override {
    for (const char* name : {"graph_auto_save_count", "graph_analyze_on_finish", "graph_analyze_auto_save",
                             "graph_analyze_auto_start", "user_max_followers", "mp_limitteams", "ignore_enemies"})
      cv(name).Revert();
    fake_->script_weapons = fake_->script_firing = fake_->script_grenades = 0;
    fake_->deploy_time = saved_deploy_;
    game().map_flags = saved_flags_;
    GraphAnalyze& a = GraphAnalyze::instance();
    a.Reset();
    a.readCounter = &GraphAnalyze::SteadyCounter;
    Vistable::instance().rebuilding = false;
    Breakables::instance().Clear();
    GameState::instance().interesting.clear();
    E().world.Clear();
    TraceCache::instance().Clear();
    graph().Reset();
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    counted_ = nullptr;
    NavigationTest::TearDown();
  }
  static int64_t TraceCounter() {
    return counted_ == nullptr ? 0 : static_cast<int64_t>(counted_->world.traces) * 1000;
  }

  // The map laid as the level, analysed from nothing, saved, and loaded again as the next level start does.
  void AnalyseAndLoad() {
    for (const three_rooms::Extent* site : {&three_rooms::kSiteA, &three_rooms::kSiteB}) {
      Edict* e = Make("func_bomb_target");
      for (int i = 0; i < 3; ++i) {
        e->v.absmin[i] = e->v.mins[i] = site->mins[i];
        e->v.absmax[i] = e->v.maxs[i] = site->maxs[i];
        e->v.size[i] = site->maxs[i] - site->mins[i];
      }
    }
    game().map_flags = MapBomb;
    cv("graph_analyze_on_finish").set("all");
    cv("graph_analyze_auto_save").set("1");
    cv("graph_analyze_auto_start").set("1");
    ASSERT_FALSE(graph().LoadGraphData());
    GraphAnalyze& a = GraphAnalyze::instance();
    ASSERT_TRUE(a.running);
    for (int i = 0; i < 40000 && a.running; ++i) {
      clock_ += 0.01;
      E().globals()->time = static_cast<float>(clock_);
      E().globals()->frame_time = 0.01f;
      a.Update();
      control().FlushReplies();
    }
    ASSERT_TRUE(a.finished);
    a.Reset();
    ASSERT_TRUE(graph().LoadGraphData());
    ASSERT_NE(graph().header.options & 0x80, 0) << "the analysed graph";
    Vistable& vis = Vistable::instance();
    for (int i = 0; i < 1000000 && vis.rebuilding; ++i) vis.RebuildStep();
    ASSERT_FALSE(vis.rebuilding);
  }
  // A counter-terrorist bot that joined through the menus, standing in its spawn room with a loaded rifle.
  Bot* Join(const char* name, float x, float y) {
    if (roster().CreateBot(name, 3, 0, 1, 1, true) != kCreated) return nullptr;
    Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
    if (b == nullptr || !TickUntil([&] { return !b->joinPending && b->alive && b->team == 1; }, 5.0)) return nullptr;
    Put(b, x, y, 36);
    b->radioObeyPercent = 100;
    // The round began a while ago: bots leave breakables alone in its first seconds.
    b->roundStartTime.stamp = tstd::engine_time() - 10.0f;
    fake_->give_weapon(b->entity, 22, 30, 90, 1);
    return b;
  }
  void Radio(int menu, int item) {
    ClientEntry* e = ClientTable::instance().find(leader_);
    ASSERT_NE(e, nullptr);
    e->team = e->compare_team = 1;
    roster().HandleHumanCommand(("radio" + std::to_string(menu)).c_str(), nullptr, leader_);
    const std::string number = std::to_string(item);
    roster().HandleHumanCommand("menuselect", number.c_str(), leader_);
  }
  int Followers() const {
    int n = 0;
    for (Bot* b : bots_)
      if (b->followUser == leader_) ++n;
    return n;
  }
  // The leader walks toward the point at 200 units a second, looking where he goes.
  void Walk(float x, float y) {
    for (int i = 0; i < 2000; ++i) {
      Vec3D at(leader_->v.origin[0], leader_->v.origin[1], 0);
      Vec3D to = Vec3D(x, y, 0) - at;
      if (to.length() < 4.0f) return;
      to = to * (std::min(2.0f, to.length()) / to.length());
      leader_->v.origin[0] += to.x;
      leader_->v.origin[1] += to.y;
      leader_->v.v_angle[1] = std::atan2(to.y, to.x) * 180.0f / 3.14159265f;
      Tick(0.01);
    }
  }

  std::unique_ptr<GameFolder> folder_;
  static inline ServerTestEngine* counted_ = nullptr;
  uint32_t saved_flags_ = 0;
  float saved_deploy_ = 0.0f;
  Edict* leader_ = nullptr;
  Edict* lurker_ = nullptr;
  std::vector<Bot*> bots_;
};

TEST_F(ThreeRoomTeamPlay, FollowersBreakTheWindowInTheirWayAndOneThrowsItsGrenadeAtTheEnemyLostBehindTheCrate) {
  LayMap(three_rooms::MapText() + "human Leader 2 800 0 36\nhuman Lurker 1 -800 250 36\n");
  ASSERT_EQ(laid_.humans.size(), 2u);
  leader_ = laid_.humans[0];
  lurker_ = laid_.humans[1];
  AnalyseAndLoad();
  if (HasFatalFailure()) return;

  // The window across the eastern doorway, health 50, as high as a player (nobody gets over it).
  LayMap("brush func_breakable 546 -50 0 554 50 128 glass health=50\n");
  ASSERT_EQ(laid_.entities.size(), 1u);
  Edict* pane = laid_.entities[0];
  pane->v.takedamage = 1.0f;
  Breakables& set = Breakables::instance();
  set.known.add(game().EntityIndex(pane));
  set.present = true;
  TraceCache::instance().Clear();

  // Three counter-terrorists join the leader in their room; no fighting until the grenade.
  cv("mp_limitteams").set(0.0f);
  cv("user_max_followers").set(2.0f);
  cv("ignore_enemies").set(1.0f);
  // Without friendly fire a bot shoots past a teammate at its shoulder (the box world gives bots no bodies, so
  // two followers may stand on one spot at the pane).
  SetVariable("mp_friendlyfire", 0.0f);
  const float spots[3][2] = {{950, -200}, {950, 200}, {1000, 0}};
  for (int i = 0; i < 3; ++i) {
    Bot* b = Join(("Follower" + std::to_string(i)).c_str(), spots[i][0], spots[i][1]);
    ASSERT_NE(b, nullptr);
    bots_.push_back(b);
  }
  Put(bots_[0], spots[0][0], spots[0][1], 36);
  leader_->v.origin[0] = 800.0f;
  leader_->v.origin[1] = 0.0f;
  leader_->v.v_angle[1] = 180.0f;
  // Each carries the rifle with a full clip (in hand or not: a bot may walk with its knife out).
  ASSERT_TRUE(TickUntil(
      [&] {
        for (Bot* b : bots_)
          if ((b->entity->v.weapons & (1 << 22)) == 0 || b->clipAmmo[22] != 30) return false;
        return true;
      },
      2.0));

  // FollowMe by the radio menu (1, 5): two of them follow, the third refuses.
  Radio(1, 5);
  ASSERT_TRUE(TickUntil([&] { return Followers() == 2; }, 2.0));
  Ticks(20, 0.01);
  ASSERT_EQ(Followers(), 2);
  std::vector<Bot*> following;
  for (Bot* b : bots_)
    if (b->followUser == leader_) following.push_back(b);

  // The leader goes through the doorway (the test carries him past the pane) and across the hall to site A.
  Walk(400, 0);
  Walk(-275, 275);
  const Vec3D site(-275, 275, 0);
  const bool arrived = TickUntil(
      [&] {
        for (Bot* b : following)
          if (b->origin().distance2d(site) > 300.0f) return false;
        return true;
      },
      30.0);
  EXPECT_TRUE(arrived) << following[0]->origin().x << " " << following[1]->origin().x;
  // The pane is broken out, by one of the followers' bullets.
  EXPECT_EQ(pane->v.health, 0.0f);
  EXPECT_EQ(pane->v.solid, 0);
  int shooters = 0;
  for (Bot* b : following) {
    const int index = game().EntityIndex(b->entity);
    if (fake_->hits[index] > 0 && fake_->last_victim[index] == game().EntityIndex(pane)) ++shooters;
    EXPECT_LT(b->origin().x, 500.0f) << "in the hall";
  }
  EXPECT_GE(shooters, 1);
  ASSERT_FALSE(HasFailure());

  // At the site: the terrorist ducks behind the crate in the hall, beyond it as the thrower sees it.
  cv("ignore_enemies").Revert();
  Bot* thrower = following[0];
  fake_->give_weapon(thrower->entity, 4, -1, 1, 0);
  thrower->aggression = 1.0f;
  thrower->fear = 0.0f;
  const Vec3D crate(-50, -10, 0);
  Vec3D away = crate - Vec3D(thrower->origin().x, thrower->origin().y, 0);
  const float toCrate = away.length();
  away = away * (1.0f / toCrate);
  const Vec3D spot = crate + away * std::max(70.0f, 440.0f - toCrate);
  lurker_->v.origin[0] = spot.x;
  lurker_->v.origin[1] = spot.y;
  lurker_->v.origin[2] = 18.0f;
  lurker_->v.view_ofs[2] = 12.0f;
  lurker_->v.flags |= kFlagDucking | kFlagOnGround;
  std::memset(lurker_->v.velocity, 0, sizeof lurker_->v.velocity);
  const Vec3D lost(spot.x, spot.y, 18.0f);
  ASSERT_TRUE(std::fabs(spot.x) < 480.0f && std::fabs(spot.y) < 380.0f) << "in the hall";
  ASSERT_GT(thrower->origin().distance2d(lost), 400.0f);
  ASSERT_FALSE(thrower->IsVisible(lost)) << "hidden behind the crate";
  // It lost him two seconds ago and hears him now.
  bool started = false;
  for (int i = 0; i < 100 && !started; ++i) {
    thrower->grenadeCheckTimer.clear();
    thrower->lastEnemy = lurker_;
    thrower->lastEnemyOrigin = lost;
    thrower->enemySeenTime.stamp = tstd::engine_time() - 2.0f;
    thrower->senseFlags = kSenseHear;
    thrower->CheckGrenadeThrow();
    started = !thrower->tasks.empty() && thrower->GetCurrentTask().kind == kTaskThrowExplosive;
    if (!started) Tick(0.01);
  }
  ASSERT_TRUE(started);
  Vec3D found = thrower->CheckThrow(thrower->eyes(), thrower->throwTarget - Vec3D(0, 0, 110));
  if (found.length_sq() < 100.0f) found = thrower->CheckToss(thrower->eyes(), thrower->throwTarget - Vec3D(0, 0, 110));
  ASSERT_FALSE(found.empty()) << "a throw clears the crate";
  EXPECT_LT(thrower->throwTarget.distance2d(lost), 200.0f) << "aimed at a node beside him";
  const int before = fake_->grenades_thrown;
  ASSERT_TRUE(TickUntil([&] { return fake_->grenades_thrown == before + 1; }, 3.0));
  Edict* g = fake_->last_grenade;
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->v.owner, thrower->entity);
  ASSERT_TRUE(
      TickUntil([&] { return thrower->tasks.empty() || thrower->GetCurrentTask().kind != kTaskThrowExplosive; }, 1.0));
  const Vec3D given = thrower->grenadeVelocity * (1.0f + 4.0f * thrower->thinkInterval);
  ASSERT_EQ(g->v.flags & kFlagOnGround, 0);
  EXPECT_NEAR(g->v.velocity[0], given.x, 0.5f);
  EXPECT_NEAR(g->v.velocity[1], given.y, 0.5f);
  EXPECT_GT(Vec3D(given.x, given.y, 0).normalize().dot(away), 0.9f) << "toward him";
  // It comes down beyond the crate, near him, and hurts him.
  ASSERT_TRUE(TickUntil([&] { return fake_->grenade_bursts >= 1; }, 3.0));
  const Vec3D burst(fake_->last_burst[0], fake_->last_burst[1], 0);
  EXPECT_GT((burst - crate).dot(away), 30.0f) << "beyond the crate";
  EXPECT_LT(Vec3D(fake_->last_burst[0], fake_->last_burst[1], 0).distance2d(lost), 350.0f);
  EXPECT_GE(fake_->damages_sent, 1);
}

}  // namespace
}  // namespace bot::test
