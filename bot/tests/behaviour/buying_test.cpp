// Buying: the seven steps as the game receives them per seed, the restriction test, the weapon choice, night
// vision, the rebuy in a buy zone and the donation to a poorer teammate.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/round_state.h"
#include "tests/behaviour/buying_fixture.h"

namespace bot::test {
namespace {

// Parts of the transcripts: each line as the game read it, then "\n".
const std::string kAmmo = "(1\\|buyammo[12]\n){7}";
const std::string kPrimaryAmmo = "1\\|buy\n2\\|menuselect\\|6\n";
const std::string kSecondaryAmmo = "1\\|buy\n2\\|menuselect\\|7\n";
const std::string kHelmet = "1\\|buyequip\n2\\|menuselect\\|2\n";
// A bot done buying may take out its new rifle before the round record is read.
const std::string kSwitches = "(1\\|weapon_\\w+\n)*";
std::string Grenade(int item) { return "1\\|buyequip\n2\\|menuselect\\|" + std::to_string(item) + "\n"; }
std::string Weapon(int page, const std::string& items) {
  return "1\\|buy\n2\\|menuselect\\|" + std::to_string(page) + "\n2\\|menuselect\\|" + items + "\n";
}

class Buying : public BuyingTest {
 protected:
  void SetUp() override {
    BuyingTest::SetUp();
    LayMap(kBuyRoom);
  }
  void TearDown() override {
    game().map_flags = 0;
    fake_->script_weapons = 0;
    for (FakeWeapons& w : fake_->weapons) w = FakeWeapons{};
    BuyingTest::TearDown();
  }
  // A new round with the given money for each bot; answers once every bot finished buying (the transcripts of the
  // round start at entry 0 of the game's record).
  void BuyRound(const std::vector<Bot*>& bots, int money, uint64_t seed) {
    for (Bot* b : bots) SetMoney(b, money);
    for (Bot* b : bots) b->random.seed(seed * 977 + static_cast<uint64_t>(b->index));
    tstd::RandomInstance().seed(seed);
    fake_->command_count = 0;
    fake_->freeze_time = 3.0f;
    fake_->restart_round = 1;
    Tick(0.01);
    ASSERT_TRUE(TickUntil(
        [&] {
          for (Bot* b : bots)
            if (!b->buyingDone) return false;
          return true;
        },
        10.0));
    ASSERT_LT(fake_->command_count, 256);
  }
  // Every bot's money as the plug-in knows it is what the game holds.
  void ExpectMoneyAgrees(const std::vector<Bot*>& bots) {
    for (Bot* b : bots) EXPECT_EQ(b->money, fake_->money[Slot(b)]) << b->index;
  }
  void SetChances(int he, int flash, int smoke) {
    config().grenadeChances[0] = he;
    config().grenadeChances[1] = flash;
    config().grenadeChances[2] = smoke;
  }
};

TEST_F(Buying, APistolRoundByTeamAsTheGameReceivesIt) {
  std::vector<Bot*> bots = Join({{0, 0}, {1, 0}});
  game().map_flags = MapBomb;
  // Terrorists: nothing they may buy costs under 800 less the reserve; the glock's ammunition, then the HE grenade
  // and the flashbang the chances always grant, and no smoke grenade with less than 400 left.
  SetChances(100, 100, 100);
  bool pistol = false, defuser = false;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    BuyRound(bots, 800, seed);
    std::vector<std::string> t = Sent(bots[0]);
    EXPECT_TRUE(Matches(t, kAmmo + kSecondaryAmmo + Grenade(4) + Grenade(3))) << Joined(t);
    // Counter-terrorists: a pistol now and then (deagle 4 or p228 3) leaves money for nothing else; else the
    // defuse kit on most rounds and the grenades the rest of the 800 pays for.
    std::vector<std::string> ct = Sent(bots[1]);
    EXPECT_TRUE(Matches(ct, std::string("(").append(Weapon(1, "[34]")) + kAmmo + kSecondaryAmmo + "|" + kAmmo +
                                kSecondaryAmmo + "(1\\|defuser\n" + Grenade(4) + "|" + Grenade(4) + Grenade(3) + "))"))
        << Joined(ct);
    pistol = pistol || Joined(ct).find("menuselect|1\n") != std::string::npos;
    defuser = defuser || Joined(ct).find("defuser") != std::string::npos;
    ExpectMoneyAgrees(bots);
    EXPECT_GE(bots[0]->money, 0);
    EXPECT_GE(bots[1]->money, 0);
  }
  EXPECT_TRUE(pistol);
  EXPECT_TRUE(defuser);
}

TEST_F(Buying, ARichRoundByTeamAsTheGameReceivesIt) {
  std::vector<Bot*> bots = Join({{0, 0}, {1, 0}});
  game().map_flags = MapBomb;
  SetChances(100, 100, 100);
  const std::string grenades = Grenade(4) + Grenade(3) + Grenade(5);
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    BuyRound(bots, 16000, seed);
    // Terrorists choose among ak47 (2), galil (1), sg552 (4) and g3sg1 (6); a pistol (item 5) with money to spare.
    std::vector<std::string> t = Sent(bots[0]);
    EXPECT_TRUE(Matches(t, Weapon(4, "[1246]") + kHelmet + Weapon(1, "5") + kAmmo + kPrimaryAmmo + kSecondaryAmmo +
                               grenades + kSwitches))
        << Joined(t);
    // Counter-terrorists among m4a1 (3), famas (1), aug (4), then the mp5 (page 3) or, when the economy blocks
    // it, the awp (6); deagle or p228.
    std::vector<std::string> ct = Sent(bots[1]);
    EXPECT_TRUE(Matches(ct, std::string("(").append(Weapon(4, "[1346]")) + "|" + Weapon(3, "2") + ")" + kHelmet +
                                Weapon(1, "[34]") + kAmmo + kPrimaryAmmo + kSecondaryAmmo + "(1\\|defuser\n)?" +
                                grenades + kSwitches))
        << Joined(ct);
    ExpectMoneyAgrees(bots);
    EXPECT_FLOAT_EQ(bots[0]->entity->v.armorvalue, 100.0f);
  }
}

TEST_F(Buying, NoFreezeTimeRunsTheStepsBackToBackWithoutAmmunitionCommands) {
  std::vector<Bot*> bots = Join({{0, 0}});
  SetChances(100, 100, 0);
  cv("mp_freezetime").set(0.0f);
  SetMoney(bots[0], 16000);
  fake_->command_count = 0;
  fake_->freeze_time = 0.0f;
  fake_->restart_round = 1;
  Tick(0.01);
  float start = E().globals()->time;
  ASSERT_TRUE(TickUntil([&] { return bots[0]->buyingDone; }, 5.0));
  // Seven steps, each on every other pop (the placeholder between): well under half a second at 40 thinks.
  EXPECT_LT(E().globals()->time - start, 0.6f);
  EXPECT_TRUE(bots[0]->fastBuy);
  std::vector<std::string> t = Sent(bots[0]);
  EXPECT_TRUE(Matches(
      t, Weapon(4, "[1246]") + kHelmet + Weapon(1, "5") + kPrimaryAmmo + kSecondaryAmmo + Grenade(4) + Grenade(3)))
      << Joined(t);
  cv("mp_freezetime").set(3.0f);
}

TEST_F(Buying, TheRestrictionTextAndTheAmxStrings) {
  struct Case {
    const char* text;
    int32_t id;
    bool restricted;
  };
  const Case cases[] = {
      {"ak47;m4a1", 28, true},
      {"ak47;m4a1", 22, true},
      {"ak47; m4a1", 28, true},
      {"ak47; m4a1", 22, false},
      {"", 28, false},
      {";", 28, false},
      {";;ak47;", 28, true},
      {"ak4", 28, false},
      {"ak47x", 28, false},
      {"AK47", 28, false},
      {"vesthelm", 32, true},
      {"vesthelm", 31, false},
      {"defuser;hegren", 4, true},
      {"defuser;hegren", 33, true},
      {"flash", 25, true},
      {"none", 40, true},
      {"glock", 17, true},
      {"fn57", 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' id " << c.id);
    cv("restricted_weapons").set(c.text);
    EXPECT_EQ(IsWeaponRestricted(c.id), c.restricted);
  }
  cv("restricted_weapons").set("");
  // Under Metamod the AMX strings hold one character per id; anything but '0' restricts.
  struct Amx {
    bool metamod;
    const char* weapons;
    const char* equipment;
    int32_t id;
    bool restricted;
  };
  const Amx amx[] = {
      {true, "", "000001", 33, true},
      {true, "", "00000", 33, false},
      {true, "", "000000", 33, false},
      {false, "", "000001", 33, false},
      {true, "", "11", 31, true},
      {true, "", "01", 31, false},
      {true, "", "000100", 4, true},
      {true, "", "001000", 25, true},
      {true, "000000000000001", "", 28, true},
      {true, "00000000000000", "", 28, false},
      {true, "01", "", 16, true},
      {true, "1111111111111111111111111", "", 2, false},
      {true, "", "111111", 2, false},
      {true, "11111111111111111111111111", "", 29, false},
  };
  for (const Amx& a : amx) {
    SCOPED_TRACE(testing::Message() << a.weapons << " / " << a.equipment << " id " << a.id);
    game().flags.assign(static_cast<uint32_t>(GameFlag::Modern) |
                        (a.metamod ? static_cast<uint32_t>(GameFlag::Metamod) : 0u));
    E().cvars.Define("amx_restrweapons", a.weapons);
    E().cvars.Define("amx_restrequipammo", a.equipment);
    EXPECT_EQ(IsWeaponRestricted(a.id), a.restricted);
  }
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
}

TEST_F(Buying, RestrictedRiflesStayOutOfEveryCandidateList) {
  std::vector<Bot*> bots = Join({{0, 0}, {1, 0}});
  struct Case {
    const char* text;
    bool ak_allowed;
    bool m4_allowed;
  };
  const Case cases[] = {{"ak47;m4a1", false, false}, {"ak47; m4a1", false, true}, {"", true, true}};
  const Config& c = config();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    cv("restricted_weapons").set(k.text);
    bool ak = false, m4 = false;
    for (int i = 0; i < 400; ++i) {
      for (Bot* b : bots) {
        b->money = 16000;
        b->buyFlags = 0x20;
        for (int personality : {0, 1, 2}) {
          b->personality = personality;
          const WeaponInfo* w = b->PickPrimaryWeapon(personality == 0   ? c.weaponPrefsNormal
                                                     : personality == 1 ? c.weaponPrefsRusher
                                                                        : c.weaponPrefsCareful,
                                                     c.weapons, 0);
          ASSERT_NE(w, nullptr);
          ak = ak || w->id == 28;
          m4 = m4 || w->id == 22;
        }
      }
    }
    EXPECT_EQ(ak, k.ak_allowed);
    EXPECT_EQ(m4, k.m4_allowed);
  }
  cv("restricted_weapons").set("");
}

TEST_F(Buying, UnderMetamodTheEquipmentStringKeepsTheDefuseKitFromCounterTerrorists) {
  std::vector<Bot*> bots = Join({{1, 0}});
  game().map_flags = MapBomb;
  game().flags.set(GameFlag::Metamod);
  E().cvars.Define("amx_restrequipammo", "000002");
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    BuyRound(bots, 3000, seed);
    for (const std::string& line : Sent(bots[0])) EXPECT_EQ(line.find("defuser"), std::string::npos) << seed;
  }
  // The same string without the plug-in running under Metamod restricts nothing.
  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  bool bought = false;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    BuyRound(bots, 3000, seed);
    bought = bought || Joined(Sent(bots[0])).find("1|defuser\n") != std::string::npos;
  }
  EXPECT_TRUE(bought);
}

class Choice : public Buying {
 protected:
  // How often each of four candidates is chosen (the first is the most preferred).
  std::vector<double> Shares(Bot* b, int money, int reserve, int draws) {
    BuyCandidates c;
    for (int i : {14, 17, 15, 21}) c.add(i);  // ak47, galil, sg552, awp in the weapon table
    std::vector<double> share(4, 0.0);
    b->money = money;
    for (int i = 0; i < draws; ++i) {
      int32_t chosen = b->ChooseWeapon(c, reserve);
      auto at = std::find(std::begin(c.index), std::end(c.index), chosen) - std::begin(c.index);
      EXPECT_LT(at, 4);
      if (at < 4) share[static_cast<size_t>(at)] += 1.0 / draws;
    }
    return share;
  }
};

TEST_F(Choice, ARusherTakesTheFirstCandidateItAccepts) {
  Bot* b = Join({{0, 1}})[0];
  b->random.seed(11);
  // Every candidate is affordable: the first passes its 95 % acceptance nineteen times in twenty.
  std::vector<double> share = Shares(b, 16000, 0, 4000);
  EXPECT_NEAR(share[0], 0.95, 0.02);
  EXPECT_NEAR(share[1], 0.0475, 0.015);
  // One candidate is simply that one.
  BuyCandidates one;
  one.add(21);
  EXPECT_EQ(b->ChooseWeapon(one, 0), 21);
  EXPECT_EQ(b->ChooseWeapon(BuyCandidates{}, 0), -1);
}

TEST_F(Choice, ACarefulBotWeighsByMoneyAndBadMoneyStaysInRange) {
  Bot* b = Join({{0, 2}})[0];
  b->random.seed(12);
  // Money equal to the reserve: k = 1; the positions of the reversed list fall at log10(9u + 1) x 3, rounded.
  struct Case {
    int money;
    int reserve;
    double shares[4];  // most preferred first
  };
  const Case cases[] = {
      {700, 700, {0.3541, 0.4056, 0.1883, 0.0520}},
      {INT_MIN, 700, {0.3541, 0.4056, 0.1883, 0.0520}},
      // k = 3 at 16000, and at most 3 for any richer bot.
      {16000, 0, {0.6845, 0.2849, 0.0285, 0.0022}},
      {200000, 0, {0.6845, 0.2849, 0.0285, 0.0022}},
      {INT_MAX, 1000, {0.6845, 0.2849, 0.0285, 0.0022}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    std::vector<double> share = Shares(b, c.money, c.reserve, 8000);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(share[static_cast<size_t>(i)], c.shares[i], 0.02) << i;
  }
}

TEST_F(Choice, APistolOnlyWhenOneIsToBeHad) {
  Bot* b = Join({{0, 0}})[0];
  const Config& c = config();
  b->buyFlags = 0x20;
  b->money = 700;  // the terrorists' pistols cost 750 and 800
  for (int i = 0; i < 50; ++i) EXPECT_EQ(b->PickSecondaryWeapon(c.weaponPrefsNormal, c.weapons), nullptr);
  b->money = 1200;
  const WeaponInfo* w = b->PickSecondaryWeapon(c.weaponPrefsNormal, c.weapons);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->id == 10 || w->id == 11) << w->id;
  // Lists that name positions the table lacks, and money the game never gives, buy nothing wrong.
  tstd::Array<int32_t> broken;
  for (int32_t v : {99, -5, 26, 1000000, -1}) (void)broken.push(v);
  for (int money : {INT_MIN, -1, 0, 200000, INT_MAX}) {
    b->money = money;
    EXPECT_EQ(b->PickPrimaryWeapon(broken, c.weapons, 500), nullptr) << money;
    EXPECT_EQ(b->PickSecondaryWeapon(broken, c.weapons), nullptr) << money;
  }
  tstd::Array<int32_t> empty;
  EXPECT_EQ(b->PickPrimaryWeapon(empty, c.weapons, 0), nullptr);
}

TEST_F(Buying, NightVisionInTheDarkUnderTheSky) {
  Bot* b = Join({{0, 0}})[0];
  struct Case {
    const char* sky;
    float light;
    bool buys;
  };
  const Case cases[] = {
      {"60", 10.0f, true}, {"60", 15.0f, true}, {"60", 20.0f, false}, {"40", 20.0f, true}, {"40", 40.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sky " << c.sky << " light " << c.light);
    for (const char* name : {"sv_skycolor_r", "sv_skycolor_g", "sv_skycolor_b"}) SetEngineVariable(name, c.sky);
    graph().nodes[0].light = c.light;
    b->currentNode = 0;
    fake_->command_count = 0;
    int bought = 0;
    for (int i = 0; i < 200; ++i) {
      b->money = 5000;
      b->hasNightVision = false;
      b->buyState = 6;
      b->messageQueue.clear();
      b->BuyItems();
      bought += fake_->command_count;
      fake_->command_count = 0;
    }
    // The draw grants it three times in ten.
    if (c.buys) {
      EXPECT_GT(bought, 30);
      EXPECT_LT(bought, 90);
    } else {
      EXPECT_EQ(bought, 0);
    }
  }
  // Without a node record, or owning night vision, nothing.
  b->currentNode = -1;
  graph().nodes[0].light = 10.0f;
  for (int i = 0; i < 50; ++i) {
    b->money = 5000;
    b->buyState = 6;
    b->BuyItems();
  }
  EXPECT_EQ(fake_->command_count, 0);
}

TEST_F(Buying, AShieldIsKeptAndNoRifleBoughtOverIt) {
  fake_->script_weapons = 1;
  Bot* b = Join({{1, 0}})[0];
  fake_->give_shield(b->entity);
  ASSERT_TRUE(b->HasShield()) << "the shield's view model, models/shield/v_shield_usp.mdl";
  roster().teams[1].economicsFlag = true;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    b->random.seed(seed);
    b->money = 16000;
    b->buyState = 0;
    b->reloadState = 0;
    b->messageQueue.clear();
    const int from = fake_->command_count;
    b->BuyItems();
    EXPECT_EQ(Sent(b, from), (std::vector<std::string>{})) << "no rifle for a bot holding a shield";
    EXPECT_EQ(b->reloadState, 2);
  }
  // Without it the same bot buys its rifle.
  b->entity->v.weapons &= ~(1 << 2);
  b->entity->v.viewmodel = E().strings.Alloc("models/v_usp.mdl");
  ASSERT_FALSE(b->HasShield());
  b->buyState = 0;
  const int from = fake_->command_count;
  b->BuyItems();
  std::vector<std::string> t = Sent(b, from);
  EXPECT_TRUE(Matches(t, Weapon(4, "[1346]") + "|" + Weapon(3, "2") + "|" + Weapon(4, "6"))) << Joined(t);
}

TEST_F(Buying, TheRebuyInABuyZoneWaitsForTheBuyTimeAndThirtySeconds) {
  Bot* b = Join({{0, 0}})[0];
  GameState& state = GameState::instance();
  float now = E().globals()->time;
  auto scene = [&](float since_start, float since_buy) {
    state.round_start = now - since_start;
    state.bomb_planted = false;
    b->lastBuyTime.stamp = now - since_buy;
    b->enemySeenTime.clear();
    b->inBuyZone = true;
    b->hasHostages = b->nonHumanRole = false;
    b->money = 5000;
    b->buyState = 7;
    b->buyingDone = true;
    b->fastBuy = false;
    b->messageQueue.clear();
  };
  struct Case {
    const char* name;
    float since_start;  // the buy time is 1.5 s: the rebuy waits 11.5 to 21.5 s after the round start
    float since_buy;
    void (*extra)(Bot&);
    bool rebuys;
  };
  const Case cases[] = {
      {"late in the round", 22.0f, 31.0f, nullptr, true},
      {"bought 20 s ago", 22.0f, 20.0f, nullptr, false},
      {"too early in the round", 11.0f, 31.0f, nullptr, false},
      {"out of the buy zone", 22.0f, 31.0f, [](Bot& x) { x.inBuyZone = false; }, false},
      {"an enemy seen 5 s ago", 22.0f, 31.0f, [](Bot& x) { x.enemySeenTime.stamp = tstd::engine_time() - 5.0f; },
       false},
      {"poor", 22.0f, 31.0f, [](Bot& x) { x.money = 1900; }, false},
      {"leading hostages", 22.0f, 31.0f, [](Bot& x) { x.hasHostages = true; }, false},
      {"the bomb planted", 22.0f, 31.0f, [](Bot&) { GameState::instance().bomb_planted = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene(c.since_start, c.since_buy);
    if (c.extra != nullptr) c.extra(*b);
    b->RebuyInBuyZone();
    EXPECT_EQ(b->buyState, c.rebuys ? 0 : 7);
    EXPECT_EQ(b->buyingDone, !c.rebuys);
    EXPECT_EQ(b->fastBuy, c.rebuys);
    EXPECT_EQ(b->messageQueue.length(), c.rebuys ? 1u : 0u);
    if (c.rebuys) {
      EXPECT_LT(b->lastBuyTime.elapsed(), 0.001f);
    }
  }
  state.bomb_planted = false;

  // Through the game: walking back into the buy zone shows the icon, and the icon starts the rebuy.
  fake_->buy_zone_count = 1;
  float zone[6] = {-600, -400, -100, -200, 400, 200};
  std::copy(std::begin(zone), std::end(zone), fake_->buy_zones[0]);
  scene(22.0f, 31.0f);
  b->entity->v.origin[0] = 0.0f;
  Tick(0.01);
  EXPECT_FALSE(b->inBuyZone);
  b->entity->v.origin[0] = -400.0f;
  Tick(0.01);
  EXPECT_TRUE(b->inBuyZone);
  EXPECT_TRUE(b->fastBuy);
  EXPECT_LT(b->lastBuyTime.elapsed(), 0.05f);
  EXPECT_LE(b->buyState, 1);
}

class Donation : public Buying {
 protected:
  // A terrorist with a rifle and a poor teammate without one, 300 units apart.
  void SetUp() override {
    Buying::SetUp();
    bots_ = Join({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}});
    donor_ = bots_[0];
    mate_ = bots_[1];
    for (Bot* b : bots_) b->entity->v.origin[0] = -400.0f;
    donor_->entity->v.origin[1] = 0.0f;
    mate_->entity->v.origin[1] = 300.0f;
    bots_[2]->entity->v.origin[1] = -300.0f;
    bots_[3]->entity->v.origin[1] = 300.0f;
    Tick(0.01);  // the client table sees where everybody stands
  }
  void Reset() {
    GameState::instance().donations[0] = 0;
    for (Bot* b : bots_) {
      b->entity->v.weapons = (1 << 29) | (1 << 17);
      b->money = 1000;
      b->inBuyZone = true;
      b->messageQueue.clear();
      b->buyingDone = true;
      b->buyState = 7;
      b->donationChecked = true;  // the think's own check stays out of the way
    }
    donor_->entity->v.weapons |= 1 << 28;
    donor_->money = 6000;
    bots_[2]->money = bots_[3]->money = 5000;  // not poor: only the mate qualifies
    fake_->command_count = 0;
  }

 public:
  std::vector<Bot*> bots_;
  Bot* donor_ = nullptr;
  Bot* mate_ = nullptr;
};

TEST_F(Donation, ARichBotDropsItsRifleForAPoorTeammateAndBuysAgain) {
  struct Case {
    const char* name;
    void (*scene)(Donation&);
    bool gives;
  };
  const Case cases[] = {
      {"a poor teammate 300 away", [](Donation&) {}, true},
      {"the teammate 460 away", [](Donation& d) { d.mate_->entity->v.origin[1] = 460.0f; }, false},
      {"the teammate has 2800", [](Donation& d) { d.mate_->money = 2800; }, false},
      {"the teammate has a rifle", [](Donation& d) { d.mate_->entity->v.weapons |= 1 << 22; }, false},
      {"the donor has 4800", [](Donation& d) { d.donor_->money = 4800; }, false},
      {"the donor has no primary", [](Donation& d) { d.donor_->entity->v.weapons &= ~(1 << 28); }, false},
      {"the donor left the buy zone", [](Donation& d) { d.donor_->inBuyZone = false; }, false},
      {"three donations this round", [](Donation&) { GameState::instance().donations[0] = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    mate_->entity->v.origin[1] = 300.0f;
    c.scene(*this);
    Tick(0.01);
    donor_->donationChecked = false;
    donor_->DonatePrimaryWeapon();
    EXPECT_TRUE(donor_->donationChecked);
    std::vector<std::string> sent = Sent(donor_);
    if (c.gives) {
      EXPECT_EQ(sent, (std::vector<std::string>{"1|drop"}));
      EXPECT_EQ(donor_->money, 6000 - 2900);
      EXPECT_EQ(GameState::instance().donations[0], 1);
      EXPECT_EQ(donor_->pickupItem, nullptr);
      EXPECT_GT(donor_->itemSearchTimer.remaining(), 4.9f);
      // It buys again at once, from the first step.
      EXPECT_EQ(donor_->buyState, 0);
      EXPECT_FALSE(donor_->buyingDone);
      EXPECT_TRUE(donor_->fastBuy);
      EXPECT_EQ(donor_->messageQueue.length(), 1u);
    } else {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(donor_->buyState, 7);
    }
  }
}

TEST_F(Donation, AtMostThreePerTeamAndRound) {
  Reset();
  // Four rich terrorists next to four poor ones would give four times; the fourth is refused.
  GameState& state = GameState::instance();
  for (int round = 0; round < 4; ++round) {
    donor_->entity->v.weapons |= 1 << 28;
    donor_->money = 16000;
    mate_->entity->v.weapons &= ~(1 << 28);
    donor_->DonatePrimaryWeapon();
  }
  EXPECT_EQ(state.donations[0], 3);
  EXPECT_EQ(donor_->money, 16000);
  EXPECT_EQ(Sent(donor_).size(), 3u);
  // A new round allows donations again.
  fake_->restart_round = 1;
  Tick(0.01);
  EXPECT_EQ(state.donations[0], 0);
}

TEST_F(Donation, DroppingNeedsMoneyARifleAndALivingPlayerNearby) {
  struct Case {
    int money;
    float distance;
    bool drops;
  };
  const Case cases[] = {{1999, 300, false}, {2000, 440, true}, {2000, 451, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.money << " at " << c.distance);
    Reset();
    donor_->money = c.money;
    mate_->entity->v.origin[1] = c.distance;
    donor_->DropWeapon(mate_->entity, false);
    EXPECT_EQ(Sent(donor_).size(), c.drops ? 1u : 0u);
    EXPECT_EQ(donor_->buyState, c.drops ? 0 : 7);
  }
  // The bomb goes by its class name, then the drop; no weapon list yet means the usual name.
  Reset();
  mate_->entity->v.origin[1] = 300.0f;
  donor_->money = 3000;
  donor_->hasBomb = true;
  donor_->DropWeapon(mate_->entity, true);
  EXPECT_EQ(Sent(donor_), (std::vector<std::string>{"1|weapon_c4", "1|drop"}));
  // Nobody alive: nothing.
  Reset();
  mate_->entity->v.health = 0.0f;
  mate_->entity->v.deadflag = 2;
  donor_->DropWeapon(mate_->entity, false);
  EXPECT_TRUE(Sent(donor_).empty());
}

}  // namespace
}  // namespace bot::test
