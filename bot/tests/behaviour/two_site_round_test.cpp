// Ten bots buy at the round start on the two-site map: within the buy time, one buy step per bot and think at
// most, no radio command, and the money the game kept is what the weapon table prices their purchases at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/behaviour/buying_fixture.h"
#include "tests/behaviour/two_site_map.h"

namespace bot::test {
namespace {

class TwoSiteRound : public BuyingTest {
 protected:
  void SetUp() override {
    BuyingTest::SetUp();
    LayMap(two_site::MapText());
    fake_->buy_zone_count = 2;
    for (int i = 0; i < 2; ++i) {
      std::copy(std::begin(two_site::kBuyZones[i].mins), std::end(two_site::kBuyZones[i].mins), fake_->buy_zones[i]);
      std::copy(std::begin(two_site::kBuyZones[i].maxs), std::end(two_site::kBuyZones[i].maxs),
                fake_->buy_zones[i] + 3);
    }
    bots_ = Join({{0, 0}, {0, 1}, {0, 2}, {0, 0}, {0, 1}, {1, 2}, {1, 1}, {1, 0}, {1, 2}, {1, 0}});
    game().map_flags = MapBomb;
  }
  void TearDown() override {
    game().map_flags = 0;
    cv("mp_freezetime").set(3.0f);
    BuyingTest::TearDown();
  }

  // Starts a round with the money and runs it until every bot finished buying, checking each frame that a bot
  // sends commands only in a frame where it takes one buy step, and takes at most one.
  void BuyRound(int money, float freeze, float buy_time) {
    for (Bot* b : bots_) {
      SetMoney(b, money);
      b->random.seed(1000 + static_cast<uint64_t>(b->index));
    }
    tstd::RandomInstance().seed(77);
    cv("mp_freezetime").set(freeze);
    fake_->freeze_time = freeze;
    fake_->buy_time = buy_time;
    fake_->command_count = 0;
    fake_->restart_round = 1;
    Tick(0.01);
    round_start_ = fake_->round_start;
    std::vector<int> before(bots_.size());
    std::vector<float> done(bots_.size(), -1.0f);
    for (int frame = 0; frame < 3000; ++frame) {
      for (size_t i = 0; i < bots_.size(); ++i) before[i] = bots_[i]->buyState;
      int commands = fake_->command_count;
      Tick(0.01);
      for (size_t i = 0; i < bots_.size(); ++i) {
        Bot* b = bots_[i];
        int steps = b->buyState - before[i];
        EXPECT_GE(steps, 0) << i;
        EXPECT_LE(steps, 1) << i;
        if (steps == 0) {
          EXPECT_TRUE(Sent(b, commands).empty()) << i << " sent outside a buy step";
        }
        if (b->buyingDone && done[i] < 0.0f) done[i] = E().globals()->time;
      }
      if (std::all_of(done.begin(), done.end(), [](float t) { return t >= 0.0f; })) break;
    }
    for (size_t i = 0; i < bots_.size(); ++i) {
      EXPECT_GE(done[i], 0.0f) << i;
      EXPECT_LE(done[i], round_start_ + buy_time) << i;
      EXPECT_EQ(bots_[i]->buyState, 7) << i;
    }
    ASSERT_LT(fake_->command_count, 256);
  }

  // What the game charges for one purchase the transcript shows, by the weapon table for weapons and by the
  // game's list for equipment.
  static int Price(const std::vector<std::string>& lines, size_t& at, int team) {
    const std::string& line = lines[at++];
    auto item = [&](size_t i) { return std::stoi(lines[i].substr(lines[i].rfind('|') + 1)); };
    if (line == "1|buy") {
      int page = item(at++);
      if (page == 6) return 60;
      if (page == 7) return 50;
      int number = item(at++);
      for (const WeaponInfo& w : config().weapons) {
        int mine = team == 0 ? w.menu_item_team1 : w.menu_item_team2;
        if (w.buy_group == page && mine == number && (w.team_standard == team || w.team_standard == 2)) return w.price;
      }
      ADD_FAILURE() << "no weapon on page " << page << " item " << number;
      return 0;
    }
    if (line == "1|buyequip") {
      static const int kEquipment[8] = {0, 650, 1000, 200, 300, 300, 200, 1250};
      int number = item(at++);
      return number >= 1 && number <= 7 ? kEquipment[number] : 0;
    }
    if (line == "1|defuser") return 200;
    if (line == "1|nvgs") return 1250;
    ADD_FAILURE() << "unexpected command " << line;
    return 0;
  }

  std::vector<Bot*> bots_;
  float round_start_ = 0.0f;
};

TEST_F(TwoSiteRound, TenBotsBuyAPistolRoundWithinTheBuyTime) {
  BuyRound(800, 5.0f, 15.0f);
  for (Bot* b : bots_) {
    std::vector<std::string> sent = Sent(b);
    EXPECT_FALSE(sent.empty()) << b->index;
    for (const std::string& line : sent) EXPECT_EQ(line.find("radio"), std::string::npos) << line;
    EXPECT_EQ(b->money, fake_->money[Slot(b)]) << b->index;
    EXPECT_GE(b->money, 0);
    EXPECT_LE(b->money, 800);
  }
}

TEST_F(TwoSiteRound, TenRichBotsWithoutFreezeTimeSpendWhatTheTablePrices) {
  BuyRound(16000, 0.0f, 15.0f);
  for (Bot* b : bots_) {
    SCOPED_TRACE(b->index);
    std::vector<std::string> sent = Sent(b);
    int spent = 0;
    for (size_t at = 0; at < sent.size();) spent += Price(sent, at, b->team);
    EXPECT_EQ(fake_->refusals, 0);
    EXPECT_EQ(fake_->money[Slot(b)], 16000 - spent);
    EXPECT_EQ(b->money, 16000 - spent);
    // A primary weapon (or the shield), and armour with a helmet to go with a primary.
    EXPECT_NE(b->entity->v.weapons & (0x59FCF1A8 | 1 << 2), 0);
    if ((b->entity->v.weapons & 0x59FCF1A8) != 0) {
      EXPECT_FLOAT_EQ(b->entity->v.armorvalue, 100.0f);
    }
  }
}

}  // namespace
}  // namespace bot::test
