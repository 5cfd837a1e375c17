// Item pickup: what an entity counts as, which finds the search takes, the ignored list, the hostage rules and
// the use distances of buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/config.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/game_link.h"
#include "engine/round_state.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// The counter is global because the engine's Use slot takes a plain function pointer, which cannot
// carry the fixture along.
int g_uses = 0;
void CountUse(Edict*, Edict*) { ++g_uses; }

// The fixture puts a counter-terrorist on a graph of one node and swaps the engine's Use call for
// a counter. Pressing a button is thus observed without running any game code. Settings and shared
// state changed by the tests are put back in TearDown.
class ItemPickup : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    g_uses = 0;
    // The old handler is read before the slot is overwritten; TearDown needs it to restore the
    // slot.
    savedUse_ = game_link().entity_api.get<EntitySlot::Use>();
    game_link().entity_api.set<EntitySlot::Use>(&CountUse);
    Lay({{0, 0, 36}});
    bot_ = Placed("Picker", 0, 0, 36, 1);
    ASSERT_NE(bot_, nullptr);
  }
  void TearDown() override {
    game_link().entity_api.set<EntitySlot::Use>(savedUse_);
    // The settings outlive a test, so all four are written back: pickup_best to 1 and the other
    // three to 0.
    for (const char* v : {"pickup_best", "pickup_ammo_and_kits", "ignore_objectives", "pickup_custom_items"})
      cv(v).set(std::string(v) == "pickup_best" ? 1.0f : 0.0f);
    GameState::instance().interesting.clear();
    GameState::instance().ForgetBomb();
    game().map_flags = 0;
    NavigationTest::TearDown();
  }
  Edict* Item(const char* cls, const char* model, float x, float y, float z) {
    Edict* e = Make(cls, model);
    e->v.origin[0] = x;
    e->v.origin[1] = y;
    e->v.origin[2] = z;
    return e;
  }
  // Replaces the list that FindPickupItem searches, so a test decides exactly which entities are
  // on offer.
  void List(std::initializer_list<Edict*> items) {
    GameState::instance().interesting.clear();
    for (Edict* e : items) GameState::instance().interesting.push(InterestingEntity{e, kInterestItem});
  }
  Bot* bot_ = nullptr;
  void (*savedUse_)(Edict*, Edict*) = nullptr;
};

TEST_F(ItemPickup, ClassificationFollowsTheItemTable) {
  // The planted bomb is told by this configurable name, which the path models/w_c4.mdl in the
  // table contains.
  SetCustom("C4ModelName", "c4.mdl");
  struct Case {
    const char* name;
    const char* cls;
    const char* model;
    int team;
    bool kit;
    float best, ammo, objectives;
    // The expected item type, with 0 for an entity the bot should leave alone.
    int32_t type;
  };
  // Many rows come in pairs that differ in one input, so a failure points at one rule. The dropped
  // bomb, for example, counts with pickup_best at 0 but not with ignore_objectives at 1.
  const Case cases[] = {
      {"a weapon", "weaponbox", "models/w_ak47.mdl", 1, false, 1, 0, 0, 1},
      {"a weapon, pickup_best 0", "weaponbox", "models/w_ak47.mdl", 1, false, 0, 0, 0, 0},
      {"an armoury item", "armoury_entity", "models/w_m4a1.mdl", 1, false, 1, 0, 0, 1},
      {"the dropped bomb", "weaponbox", "models/w_backpack.mdl", 0, false, 0, 0, 0, 2},
      {"the dropped bomb, objectives ignored", "weaponbox", "models/w_backpack.mdl", 0, false, 1, 0, 1, 0},
      {"the planted bomb", "grenade", "models/w_c4.mdl", 1, false, 1, 0, 0, 3},
      {"a thrown grenade", "grenade", "models/w_hegrenade.mdl", 1, false, 1, 0, 0, 0},
      {"a planted bomb of a short model path", "grenade", "models/", 1, false, 1, 0, 0, 0},
      {"a backpack of a short model path", "weaponbox", "w_bp.mdl", 0, false, 0, 0, 0, 0},
      {"the shield", "weapon_shield", "models/w_shield.mdl", 1, false, 1, 0, 0, 6},
      {"the shield, pickup_best 0", "weapon_shield", "models/w_shield.mdl", 1, false, 0, 0, 0, 0},
      {"a kit for a counter-terrorist", "item_thighpack", "models/w_thighpack.mdl", 1, false, 0, 0, 0, 7},
      {"a kit for one who has one", "item_thighpack", "models/w_thighpack.mdl", 1, true, 1, 0, 0, 0},
      {"a kit for a terrorist", "item_thighpack", "models/w_thighpack.mdl", 0, false, 1, 0, 0, 0},
      {"a medkit at full health", "weaponbox", "models/w_medkit.mdl", 1, false, 1, 1, 0, 1},
      {"armour at half", "weaponbox", "models/w_kevlar.mdl", 1, false, 1, 1, 0, 9},
      {"a light", "light", "models/w_light.mdl", 1, false, 1, 1, 0, 0},
  };
  game().map_flags |= MapBomb;
  Bot& b = *bot_;
  // Full health makes the medkit row fall back to the plain type 1, while armour at 50 leaves a
  // use for the kevlar, type 9.
  b.entityVars->health = 100.0f;
  b.entityVars->armorvalue = 50.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three settings are written for each row, so none carries over from the row before.
    cv("pickup_best").set(c.best);
    cv("pickup_ammo_and_kits").set(c.ammo);
    cv("ignore_objectives").set(c.objectives);
    b.team = c.team;
    b.hasDefuser = c.kit;
    EXPECT_EQ(b.ClassifyItem(Item(c.cls, c.model, 0, 0, 0)), c.type);
  }
  // Off bomb maps neither the backpack nor the kit mean anything special.
  game().map_flags = 0;
  // With pickup_best on, the backpack off a bomb map is an ordinary weapon box, type 1. The kit
  // turns into nothing, although this counter-terrorist has none.
  cv("pickup_best").set(1.0f);
  cv("pickup_ammo_and_kits").set(0.0f);
  b.team = 1;
  b.hasDefuser = false;
  EXPECT_EQ(b.ClassifyItem(Item("weaponbox", "models/w_backpack.mdl", 0, 0, 0)), 1);
  EXPECT_EQ(b.ClassifyItem(Item("item_thighpack", "models/w_thighpack.mdl", 0, 0, 0)), 0);
}

TEST_F(ItemPickup, TheSearchKeepsToItsHeightLimitsAndTakesTheDroppedBomb) {
  game().map_flags |= MapBomb;
  Bot& b = *bot_;
  b.team = 0;
  b.aliveTeammates = 1;  // somebody to tell of the found bomb
  b.tasks.clear();
  b.entityVars->view_ofs[2] = 64.0f;
  // A plain item 100 units above is out of reach; the bomb 110 above is not.
  Edict* high = Item("weaponbox", "models/w_medkit.mdl", 60, 0, 136);
  // With ammo and kits wanted and health at 50 the medkit is worth taking, so its height alone can
  // rule it out. It lies at 136, the bot at 36.
  cv("pickup_ammo_and_kits").set(1.0f);
  b.entityVars->health = 50.0f;
  List({high});
  b.FindPickupItem();
  EXPECT_EQ(b.pickupItem, nullptr);
  Edict* pack = Item("weaponbox", "models/w_backpack.mdl", 60, 0, 146);
  // Both are offered together: the medkit stays refused at 100 above, while the bomb is taken at
  // 146 - 36 = 110 above.
  List({high, pack});
  b.FindPickupItem();
  EXPECT_EQ(b.pickupItem, pack);
  EXPECT_EQ(b.pickupType, 2);
  EXPECT_EQ(b.queuedRadio, 51);
  // An item freed between the search and the handler ends the task.
  BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}, {kTaskPickupItem, 50.0f, true}});
  // The edict is freed while the bot still points at it. The handler has to notice this, drop the
  // pointer and end its task, leaving the normal one.
  E().edicts.Free(pack);
  b.TaskPickupItem();
  EXPECT_EQ(b.pickupItem, nullptr);
  EXPECT_EQ(b.tasks.length(), 1u);
  // The freed entity is still on the interesting list, so the search itself must pass over it as
  // well.
  b.FindPickupItem();
  EXPECT_EQ(b.pickupItem, nullptr);
}

TEST_F(ItemPickup, TheIgnoredListKeepsTheNewestSixtyFour) {
  Bot& b = *bot_;
  std::vector<Edict*> items;
  for (int i = 0; i < 70; ++i) items.push_back(Item("armoury_entity", "models/w_ak47.mdl", 0, 0, 0));
  // Items 0 to 68 are ignored directly, and the last one, 69, by way of ForgetPickupItem, so both
  // ways into the list are covered.
  for (int i = 0; i < 69; ++i) b.IgnoreItem(items[static_cast<size_t>(i)]);
  b.pickupItem = items[69];
  b.pickupType = 1;
  // The Lay that sets the task stack has to be named through BehaviourTest, because the
  // unqualified name here lays graph nodes.
  BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}, {kTaskPickupItem, 50.0f, true}});
  b.ForgetPickupItem();
  ASSERT_EQ(b.ignoredItems.length(), 64u);
  // 70 entries into 64 places push out the six oldest, so the list runs from item 6 to item 69 in
  // the order they came.
  EXPECT_EQ(b.ignoredItems[0], items[6]);
  EXPECT_EQ(b.ignoredItems[63], items[69]);
  EXPECT_EQ(b.pickupItem, nullptr);
  EXPECT_EQ(b.tasks.length(), 1u);
  // Giving up an item also starts a pause before the next search.
  EXPECT_FALSE(b.itemSearchTimer.passed());
}

TEST_F(ItemPickup, HostagesGoOnlyToCounterTerroristsAndNeverFromAHumanLead) {
  game().map_flags |= MapHostage;
  Bot& b = *bot_;
  Edict* hostage = Item("hostage_entity", nullptr, 300, 0, 36);
  hostage->v.health = 100.0f;
  hostage->v.deadflag = 0;
  Edict* human = E().ConnectHuman("Rescuer", "10.0.0.4");
  SetTeam(human, 1);
  human->v.health = 100.0f;
  human->v.origin[0] = 300.0f;
  // The hostage stands at (300, 0). At y = 300 the human is far enough off for the bot to take it;
  // at y = 200, further down, the human is near enough to be leading it.
  human->v.origin[1] = 300.0f;  // 300 units from the hostage
  ClientTable::instance().Refresh();
  // The team is set again after each refresh, so that the human counts as a counter-terrorist
  // whatever the refresh wrote.
  SetTeam(human, 1);
  b.team = 1;
  EXPECT_EQ(b.ClassifyItem(hostage), 4);
  EXPECT_TRUE(b.AcceptItemForTeam(hostage, tstd::Vec3D(300, 0, 36), 4));
  human->v.origin[1] = 200.0f;
  ClientTable::instance().Refresh();
  SetTeam(human, 1);
  EXPECT_FALSE(b.AcceptItemForTeam(hostage, tstd::Vec3D(300, 0, 36), 4));
  // A terrorist never takes one, and ignores it from then on.
  b.team = 0;
  // The guard choice is marked as used, so the refusal below cannot bring a guard post with it.
  b.hostageGuardChosen = true;
  EXPECT_FALSE(b.AcceptItemForTeam(hostage, tstd::Vec3D(300, 0, 36), 4));
  ASSERT_EQ(b.ignoredItems.length(), 1u);
  EXPECT_EQ(b.ignoredItems[0], hostage);
}

// What a found objective makes a bot do for its team: a terrorist guards the planted bomb once while there is
// time, a counter-terrorist guards the dropped bomb and a terrorist the hostages on their seeded rolls.
TEST_F(ItemPickup, TeamReactionsGuardTheObjectivesOnTheirRolls) {
  std::vector<HandNode> grid;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      std::vector<int> links;
      // Nodes are numbered column by column, so a step in x changes the number by 3 and a step in
      // y by 1. For x = 1, y = 2 the number is 5, linked to 2, 8 and 4.
      const int at = x * 3 + y;
      if (x > 0) links.push_back(at - 3);
      if (x < 2) links.push_back(at + 3);
      if (y > 0) links.push_back(at - 1);
      if (y < 2) links.push_back(at + 1);
      grid.push_back({200.0f * x, 200.0f * y, 36, 0, 32.0f, links});
    }
  Lay(grid);
  Bot& b = *bot_;
  b.SetCurrentNode(0);
  b.difficulty = 2;
  b.personality = kPersonalityNormal;
  game().map_flags |= MapBomb;
  // Three quarters of this timer are 33.75 s, the limit that the late case below has to overrun.
  cv("mp_c4timer").set(45.0f);
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  // The bomb lies over node 8, the corner of the grid opposite the bot at node 0.
  state.bomb_position = tstd::Vec3D(400, 400, 0);
  Edict* bomb = Item("grenade", "models/w_c4.mdl", 400, 400, 0);

  // The planted bomb, for a terrorist: one guard post, walked to, then nothing more.
  b.team = 0;
  state.plant_time = E().globals()->time;
  BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}});
  b.bombGuardChosen = false;
  // The answer is false even though the bot reacts: a terrorist does not go for the planted bomb,
  // he posts himself near it.
  EXPECT_FALSE(b.AcceptItemForTeam(bomb, state.bomb_position, 3));
  EXPECT_EQ(KindsOf(b), "Normal Camp MoveTo");
  EXPECT_TRUE(b.bombGuardChosen);
  EXPECT_FALSE(b.AcceptItemForTeam(bomb, state.bomb_position, 3));
  EXPECT_EQ(KindsOf(b), "Normal Camp MoveTo") << "once a round";
  // Too late to reach a post before three quarters of the timer: no post.
  state.plant_time = E().globals()->time - 40.0f;
  BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}});
  b.bombGuardChosen = false;
  EXPECT_FALSE(b.AcceptItemForTeam(bomb, state.bomb_position, 3));
  EXPECT_EQ(KindsOf(b), "Normal");
  // The planted bomb is cleared away so that it has no part in the rolls for the dropped one.
  state.ForgetBomb();

  // The rolls, over many seeds: the dropped bomb for a counter-terrorist of difficulty 2 (25 x 2 / 2 + 25 = 50 %),
  // the hostages for a terrorist of difficulty 2 (2 x 375 / 50 = 15 %).
  Edict* backpack = Item("weaponbox", "models/w_backpack.mdl", 400, 400, 0);
  Edict* hostage = Item("hostage_entity", nullptr, 400, 0, 36);
  hostage->v.health = 100.0f;
  struct Case {
    const char* name;
    int team;
    Edict* item;
    int32_t type;
    int expected;  // guards in 400 seeds
  };
  // 50 % of 400 seeds are 200 guards, and 15 % are 60.
  const Case cases[] = {{"dropped bomb", 1, backpack, 2, 200}, {"hostages", 0, hostage, 4, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.team = c.team;
    int guards = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
      b.random.seed(seed);
      // A guard is chosen once a round, so both marks are cleared for each seed. Otherwise the
      // first success would block the later ones.
      b.bombGuardChosen = b.hostageGuardChosen = false;
      b.campEndTime = E().globals()->time - 60.0f;
      // A refused item may land on the ignored list, so the list is emptied to give each seed the
      // same start.
      b.ignoredItems.clear();
      BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}});
      EXPECT_FALSE(b.AcceptItemForTeam(
          c.item, tstd::Vec3D(c.item->v.origin[0], c.item->v.origin[1], c.item->v.origin[2]), c.type))
          << "a guard never takes it";
      if (KindsOf(b) == "Normal Camp MoveTo") ++guards;
      else EXPECT_EQ(KindsOf(b), "Normal");
    }
    // The tolerance is an integer third: 134 to 266 guards are accepted for the bomb and 40 to 80
    // for the hostages.
    EXPECT_NEAR(guards, c.expected, c.expected / 3);
  }
  // A rusher never guards hostages.
  b.personality = kPersonalityRusher;
  // A normal bot would give about 15 guards in 100 seeds, so a count of zero shows the personality
  // at work and not luck.
  int guards = 0;
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    b.random.seed(seed);
    b.hostageGuardChosen = false;
    BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}});
    b.AcceptItemForTeam(hostage, tstd::Vec3D(400, 0, 36), 4);
    guards += KindsOf(b) == "Normal" ? 0 : 1;
  }
  EXPECT_EQ(guards, 0);
}

TEST_F(ItemPickup, ButtonsAreUsedWithinTheirReach) {
  Bot& b = *bot_;
  struct Case {
    float distance;
    bool onLift;
    bool used;
  };
  // The reach ends somewhere between 20 and 30 units on a lift and between 80 and 100 elsewhere.
  const Case cases[] = {{20, true, true}, {30, true, false}, {80, false, true}, {100, false, false}};
  Edict* lift = Item("func_plat", nullptr, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // The button is at the bot's own height, so the distance is purely horizontal.
    Edict* button = Item("func_button", nullptr, c.distance, 0, 36);
    b.liftEntity = c.onLift ? lift : nullptr;
    b.pickupItem = button;
    b.pickupType = 5;
    BehaviourTest::Lay(b, {{kTaskNormal, 35.0f, true}, {kTaskPickupItem, 50.0f, true}});
    g_uses = 0;
    b.TaskPickupItem();
    EXPECT_EQ(g_uses, c.used ? 1 : 0);
    // A pressed button is forgotten and its task ends. One out of reach keeps both, so the bot can
    // go on walking to it.
    EXPECT_EQ(b.pickupItem == nullptr, c.used);
    EXPECT_EQ(b.tasks.length(), c.used ? 1u : 2u);
  }
}

}  // namespace
}  // namespace bot::test
