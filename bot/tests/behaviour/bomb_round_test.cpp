// Whole bomb rounds, five against five on the two-site map: the terrorists buy, carry the bomb and plant; the
// counter-terrorists learn the site and defuse, or run from a bomb they reach too late; the game ends each round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "graph/vistable.h"
#include "tests/behaviour/navigation_fixture.h"
#include "tests/behaviour/two_site_map.h"

namespace bot::test {
namespace {

// The two-site map without its target brushes (solid in the box world); the game is told the sites as zones.
std::string MapWithoutTargets() {
  std::string text = two_site::MapText(), out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    if (line.find("func_bomb_target") == std::string::npos) out += line + "\n";
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// A grid every 200 units over the open floor, linked to its four neighbours; the nodes on the sites are goals.
std::vector<HandNode> GridNodes() {
  std::vector<HandNode> nodes;
  constexpr int kX = 15, kY = 11;  // x -1400..1400, y -1000..1000
  int index[kX][kY];
  for (int i = 0; i < kX; ++i)
    for (int j = 0; j < kY; ++j) {
      const float x = -1400.0f + 200.0f * i, y = -1000.0f + 200.0f * j;
      index[i][j] = -1;
      if (two_site::InsideBlock(x, y)) continue;
      int32_t flags = 0;
      for (const TwoSiteBox& s : two_site::kSites)
        if (x >= s.mins[0] && x <= s.maxs[0] && y >= s.mins[1] && y <= s.maxs[1]) flags = Goal;
      index[i][j] = static_cast<int>(nodes.size());
      nodes.push_back({x, y, 36, flags, 32.0f});
    }
  const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  for (int i = 0; i < kX; ++i)
    for (int j = 0; j < kY; ++j) {
      if (index[i][j] < 0) continue;
      for (const auto& s : d) {
        const int ni = i + s[0], nj = j + s[1];
        if (ni < 0 || nj < 0 || ni >= kX || nj >= kY || index[ni][nj] < 0) continue;
        nodes[static_cast<size_t>(index[i][j])].links.push_back(index[ni][nj]);
      }
    }
  return nodes;
}

class BombRound : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    // No shots land in the scripted game yet; the rounds are about the bomb.
    cv("ignore_enemies").set(1.0f);
    SetCustom("C4ModelName", "c4.mdl");
    GameState::instance().interesting_updated = -1.0f;
    GameState::instance().grenades_updated = -1.0f;
    LayMap(MapWithoutTargets());
    Lay(GridNodes());
    game().map_flags = MapBomb;
    fake_->bomb_zone_count = 2;
    fake_->buy_zone = 1;
    fake_->buy_zone_count = 2;
    for (int i = 0; i < 2; ++i) {
      std::copy(std::begin(two_site::kSites[i].mins), std::end(two_site::kSites[i].mins), fake_->bomb_zones[i]);
      std::copy(std::begin(two_site::kSites[i].maxs), std::end(two_site::kSites[i].maxs), fake_->bomb_zones[i] + 3);
      std::copy(std::begin(two_site::kBuyZones[i].mins), std::end(two_site::kBuyZones[i].mins), fake_->buy_zones[i]);
      std::copy(std::begin(two_site::kBuyZones[i].maxs), std::end(two_site::kBuyZones[i].maxs),
                fake_->buy_zones[i] + 3);
    }
    fake_->auto_bomb = 1;
    fake_->buy_time = 15.0f;
    fake_->start_money = 800;
    fake_->explosion_radius = 1000.0f;
    for (int i = 0; i < 10; ++i)
      ASSERT_EQ(roster().CreateBot(("Bomber" + std::to_string(i)).c_str(), 3, i % 3, i < 5 ? 0 : 1, 1, true), kCreated);
    for (Bot* b : roster().bots) bots_.push_back(b);
    ASSERT_TRUE(TickUntil(
        [&] { return std::all_of(bots_.begin(), bots_.end(), [](Bot* b) { return !b->joinPending && b->alive; }); },
        10.0));
  }
  void TearDown() override {
    cv("ignore_enemies").revert();
    fake_->bomb_zone_count = fake_->buy_zone_count = fake_->buy_zone = 0;
    fake_->auto_bomb = 0;
    fake_->buy_time = 0.0f;
    fake_->explosion_radius = 0.0f;
    fake_->freeze_time = 0.0f;
    GameState::instance().ForgetBomb();
    game().map_flags = 0;
    NavigationTest::TearDown();
  }
  void Timer(float seconds) {
    cv("mp_c4timer").set(seconds);
    SetVariable("mp_c4timer", seconds);
    fake_->c4_timer = seconds;
  }
  // A new round on the seed: freeze time, buying, the bomb to a terrorist.
  void StartRound(uint64_t seed) {
    tstd::RandomInstance().seed(seed);
    roster().random.seed(seed);
    Vistable::instance().random.seed(seed);
    for (Bot* b : bots_) b->random.seed(seed * 100 + static_cast<uint64_t>(b->index));
    cv("mp_freezetime").set(2.0f);
    fake_->freeze_time = 2.0f;
    fake_->restart_round = 1;
    fake_->command_count = 0;
    Tick(0.01);
    ASSERT_NE(fake_->bomb_carrier, 0);
  }
  // Frames of 10 ms with the view played, until the condition holds or the time runs out.
  template <class F>
  bool Run(F condition, double seconds, const std::function<void()>& each = {}) {
    for (double t = 0.0; t < seconds; t += 0.01) {
      if (condition()) return true;
      Tick(0.01);
      // The plug-in's frame start keeps the list of what lies about; this fixture runs the game's frame alone.
      GameState::instance().UpdateInterestingEntities();
      for (Bot* b : bots_)
        if (b->alive) FaceDestination(*b);
      if (each) each();
    }
    return condition();
  }
  int Slot(const Bot* b) { return E().edicts.IndexOf(b->entity); }
  int Purchases() const { return fake_->purchases; }
  std::vector<Bot*> bots_;
};

TEST_F(BombRound, TheCounterTerroristsHearThePlantAndDefuse) {
  Timer(45.0f);
  StartRound(11);
  // Kits for the counter-terrorists, as a purchase would leave them (the spawn took the last life's away).
  for (Bot* b : bots_)
    if (b->team == 1) {
      fake_->has_defuser[Slot(b)] = 1;
      b->hasDefuser = true;
    }
  ASSERT_TRUE(Run([&] { return fake_->plants == 1; }, 90.0)) << "no plant";
  EXPECT_GT(Purchases(), 0) << "they bought at the round start";
  const float plant = fake_->plant_time;
  ASSERT_TRUE(Run([&] { return fake_->bomb_result != 1; }, 60.0));
  EXPECT_EQ(fake_->bomb_result, 2) << "defused";
  EXPECT_LT(E().globals()->time - plant, 45.0f);
  EXPECT_EQ(fake_->round_ended, 1);
  for (Bot* b : bots_) EXPECT_TRUE(b->alive) << b->index;
}

TEST_F(BombRound, CounterTerroristsTooLateWithoutAKitRunAndLive) {
  Timer(20.0f);
  // Without money nobody buys a kit, and nobody's kit holds the others back.
  for (Bot* b : bots_)
    if (b->team == 1) fake_->set_money(b->entity, 0);
  StartRound(12);
  ASSERT_TRUE(Run([&] { return fake_->plants == 1; }, 90.0)) << "no plant";
  // The counter-terrorists are held where they stand until less than 12 s are left, too few without a kit.
  const float plant = fake_->plant_time;
  bool escaped[33] = {};
  std::string story[33];
  int last[33];
  std::fill(std::begin(last), std::end(last), -1);
  auto hold = [&] {
    const bool held = E().globals()->time - plant < 8.5f;
    for (Bot* b : bots_) {
      if (b->team == 1 && b->alive) b->entity->v.maxspeed = held ? 1.0f : 250.0f;
      if (b->alive && b->GetCurrentTask().kind == kTaskEscapeFromBomb) escaped[b->index] = true;
      const int k = b->alive ? b->GetCurrentTask().kind : -2;
      if (k != last[b->index] && fake_->bomb != nullptr) {
        last[b->index] = k;
        char line[96];
        std::snprintf(line, sizeof line, " %.1f:%d@%.0f", E().globals()->time - plant, k,
                      std::hypot(b->origin().x - fake_->bomb->v.origin[0], b->origin().y - fake_->bomb->v.origin[1]));
        story[b->index] += line;
      }
    }
  };
  bool defuse_started = false;
  ASSERT_TRUE(Run(
      [&] {
        defuse_started = defuse_started || fake_->defusing != 0;
        return fake_->bomb_result != 1;
      },
      30.0, hold));
  EXPECT_EQ(fake_->bomb_result, 3) << "it exploded";
  EXPECT_FALSE(defuse_started) << "no hopeless defuse";
  Run([] { return false; }, 0.5);
  for (Bot* b : bots_) {
    if (b->team != 1) continue;
    EXPECT_FALSE(b->hasDefuser) << b->index;
    EXPECT_TRUE(b->alive) << "counter-terrorist " << b->index << " ran far enough:" << story[b->index];
    EXPECT_TRUE(escaped[b->index]) << b->index;
  }
}

TEST_F(BombRound, FreeRoundsOnSeveralSeedsEndWithoutAStall) {
  Timer(35.0f);
  int defused = 0, exploded = 0;
  for (uint64_t seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(seed);
    StartRound(seed);
    const float start = E().globals()->time;
    ASSERT_TRUE(Run([&] { return fake_->bomb_result >= 2; }, 150.0))
        << "stalled: plants " << fake_->plants << " result " << fake_->bomb_result;
    EXPECT_LT(E().globals()->time - start, 150.0f);
    defused += fake_->bomb_result == 2 ? 1 : 0;
    exploded += fake_->bomb_result == 3 ? 1 : 0;
  }
  EXPECT_EQ(defused + exploded, 3);
}

}  // namespace
}  // namespace bot::test
