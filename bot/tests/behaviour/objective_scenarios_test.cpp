// Whole objective scenarios against the scripted game: the carrier plants at a site and a counter-terrorist with a
// kit defuses, one leads two hostages, a bot swaps its pistol for a better one from a weaponbox.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

// A 2000 x 800 hall: terrorists spawn in the west, counter-terrorists in the east; the bomb site is the box
// x 1300..1700, y 0..400 in the east half (a zone the scripted game is given, not a solid brush).
std::string Hall(const std::string& extra = "") {
  std::string m =
      "box -200 -200 -16 1800 600 0 tex=floor\n"
      "box -216 -200 0 -200 600 200 tex=wall\n"
      "box 1800 -200 0 1816 600 200 tex=wall\n"
      "box -200 -216 0 1800 -200 200 tex=wall\n"
      "box -200 600 0 1800 616 200 tex=wall\n"
      "point info_player_deathmatch 0 200 36\n"
      "point info_player_start 1600 500 36\n";
  return m + extra;
}

// Nodes every 200 units over the floor, x 0..1600 and y 0..400, linked to their neighbours; the site's nodes are
// goals.
std::vector<HandNode> HallNodes() {
  std::vector<HandNode> nodes;
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 3; ++y) {
      float px = 200.0f * x, py = 200.0f * y;
      int32_t flags = px >= 1400.0f ? Goal : 0;
      nodes.push_back({px, py, 36, flags, 32.0f});
    }
  auto at = [](int x, int y) { return x * 3 + y; };
  for (int x = 0; x < 9; ++x)
    for (int y = 0; y < 3; ++y) {
      std::vector<int32_t>& links = nodes[static_cast<size_t>(at(x, y))].links;
      if (x > 0) links.push_back(at(x - 1, y));
      if (x < 8) links.push_back(at(x + 1, y));
      if (y > 0) links.push_back(at(x, y - 1));
      if (y < 2) links.push_back(at(x, y + 1));
    }
  return nodes;
}

class ObjectiveScenario : public NavigationTest {
 protected:
  void SetUp() override {
    NavigationTest::SetUp();
    cv("ignore_enemies").set(1.0f);  // the scenarios are about the objectives, not the shooting
    cv("mp_c4timer").set(45.0f);
    SetVariable("mp_c4timer", 45.0f);
    fake_->c4_timer = 45.0f;
    fake_->bomb_zone_count = 1;
    const float site[6] = {1300, 0, -20, 1700, 400, 120};
    std::copy(site, site + 6, fake_->bomb_zones[0]);
    SetCustom("C4ModelName", "c4.mdl");
    // The game state outlives the test before, whose clock ran further than this one's starts.
    GameState::instance().interesting_updated = -1.0f;
    GameState::instance().grenades_updated = -1.0f;
  }
  void TearDown() override {
    cv("ignore_enemies").revert();
    cv("pickup_best").revert();
    fake_->bomb_zone_count = 0;
    GameState::instance().ForgetBomb();
    game().map_flags = 0;
    NavigationTest::TearDown();
  }
  Bot* Join(const char* name, int team) {
    if (roster().CreateBot(name, 3, 0, team, 1, true) != kCreated) return nullptr;
    Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
    bool ok = TickUntil([&] { return !b->joinPending && b->alive && b->team == team; }, 10.0);
    return ok ? b : nullptr;
  }
  // Frames of 10 ms with the view played, until the condition holds or the time runs out.
  template <class F>
  bool Run(F condition, double seconds) {
    for (double t = 0.0; t < seconds; t += 0.01) {
      if (condition()) return true;
      Tick(0.01);
      // The plug-in's frame start keeps the list of what lies about; this fixture runs the game's frame alone.
      GameState::instance().UpdateInterestingEntities();
      for (Bot* b : roster().bots)
        if (b->alive) FaceDestination(*b);
    }
    return condition();
  }
  int Slot(const Bot* b) { return E().edicts.IndexOf(b->entity); }
};

TEST_F(ObjectiveScenario, TheCarrierPlantsAtTheSiteAndACounterTerroristWithAKitDefuses) {
  LayMap(Hall());
  Lay(HallNodes());
  game().map_flags = MapBomb;
  Bot* t = Join("Carrier", 0);
  ASSERT_NE(t, nullptr);
  fake_->give_bomb(t->entity);
  // The carrier walks to the site and plants: the game saw a held attack with the bomb in hand for 3 s.
  ASSERT_TRUE(Run([&] { return fake_->plants == 1; }, 60.0)) << "no plant; top task " << t->GetCurrentTask().kind;
  bool selected = false;
  for (int i = 0; i < fake_->command_count && i < 256; ++i)
    selected = selected || std::string(fake_->commands[i]).rfind("1|weapon_c4|", 0) == 0;
  EXPECT_TRUE(selected) << "it took the bomb in hand to plant";
  ASSERT_NE(fake_->bomb, nullptr);
  const float* bomb = fake_->bomb->v.origin;
  EXPECT_GE(bomb[0], 1300.0f);
  EXPECT_LE(bomb[0], 1700.0f);
  EXPECT_EQ(t->entity->v.weapons & (1 << 6), 0);
  Run([] { return false; }, 0.2);
  EXPECT_FALSE(t->hasBomb);
  GameState& state = GameState::instance();
  EXPECT_TRUE(state.bomb_planted);
  EXPECT_EQ(state.bomb_entity, fake_->bomb) << "the plug-in found the planted bomb by its model";

  // A counter-terrorist with a kit is put in view of it, 300 units off: it defuses well before the explosion.
  Bot* ct = Join("Defuser", 1);
  ASSERT_NE(ct, nullptr);
  fake_->has_defuser[Slot(ct)] = 1;
  ct->hasDefuser = true;
  Put(ct, bomb[0] - 300.0f, bomb[1], 36.0f);
  const float plant = fake_->plant_time;
  bool saw_defuse_task = false;
  ASSERT_TRUE(Run(
      [&] {
        saw_defuse_task = saw_defuse_task || ct->GetCurrentTask().kind == kTaskDefuseBomb;
        return fake_->bomb_result != 1;
      },
      50.0));
  EXPECT_EQ(fake_->bomb_result, 2) << "defused, not exploded";
  EXPECT_EQ(fake_->defuses, 1);
  EXPECT_TRUE(saw_defuse_task);
  EXPECT_EQ(fake_->last_use_user, Slot(ct)) << "the bot used the bomb itself";
  // Five seconds with the kit, after the walk: well inside the timer.
  EXPECT_LT(E().globals()->time - plant, 45.0f);
  Tick(0.01);
  EXPECT_FALSE(state.bomb_planted) << "the defuse ended the round for the plug-in too";
  EXPECT_TRUE(ct->alive);
}

// The scripted bomb as the game plays it for humans: a plant needs the bomb in hand, held attack and the zone for
// 3 s; a defuse without a kit takes 10 s of use and stops when use is let go; the timer's end kills the near.
TEST_F(ObjectiveScenario, TheScriptedBombPlantsDefusesByTheKitRuleAndExplodes) {
  LayMap(Hall());
  game().map_flags = MapBomb;
  auto post_think = game_link().entity_api.get<EntitySlot::PlayerPostThink>();
  auto use = game_link().entity_api.get<EntitySlot::Use>();
  ASSERT_NE(post_think, nullptr);
  ASSERT_NE(use, nullptr);
  auto human = [&](const char* name, int team, float x) {
    Edict* h = E().ConnectHuman(name, "10.0.0.9");
    E().ClientCommand(h, "menuselect " + std::to_string(team));
    E().ClientCommand(h, "menuselect 1");
    h->v.origin[0] = x;
    h->v.origin[1] = 200.0f;
    h->v.origin[2] = 36.0f;
    return h;
  };
  Edict* planter = human("Planter", 1, 1000.0f);
  Edict* ct = human("Kitless", 2, 1450.0f);
  ASSERT_EQ(fake_->spawned[E().edicts.IndexOf(planter)], 1);
  fake_->give_bomb(planter);
  auto hold = [&](Edict* who, int buttons, double seconds) {
    for (double t = 0.0; t < seconds; t += 0.05) {
      who->v.button = buttons;
      post_think(who);
      Tick(0.05);
    }
  };
  // Outside the zone, or without the bomb in hand, attack plants nothing.
  hold(planter, 1, 4.0);
  EXPECT_EQ(fake_->plants, 0);
  planter->v.origin[0] = 1500.0f;
  hold(planter, 1, 4.0);
  EXPECT_EQ(fake_->plants, 0) << "the bomb is not in hand";
  E().ClientCommand(planter, "weapon_c4");
  hold(planter, 1, 2.5);
  EXPECT_EQ(fake_->plants, 0) << "not yet 3 s";
  EXPECT_EQ(fake_->planting, E().edicts.IndexOf(planter));
  hold(planter, 1, 1.0);
  ASSERT_EQ(fake_->plants, 1);
  ASSERT_NE(fake_->bomb, nullptr);
  EXPECT_EQ(planter->v.weapons & (1 << 6), 0);
  Tick(0.01);
  EXPECT_TRUE(GameState::instance().bomb_planted) << "the planted text reached the plug-in";
  EXPECT_EQ(GameState::instance().bomb_entity, fake_->bomb);

  // Use without a kit: 10 s; letting go stops it.
  use(fake_->bomb, ct);
  EXPECT_EQ(fake_->defusing, E().edicts.IndexOf(ct));
  hold(ct, 32, 5.0);
  hold(ct, 0, 1.0);
  EXPECT_EQ(fake_->defusing, 0) << "let go";
  use(fake_->bomb, ct);
  hold(ct, 32, 9.5);
  EXPECT_EQ(fake_->bomb_result, 1) << "9.5 s are not enough without a kit";
  hold(ct, 32, 1.0);
  EXPECT_EQ(fake_->bomb_result, 2);
  EXPECT_EQ(fake_->bomb, nullptr);
  EXPECT_EQ(fake_->round_ended, 1);
  Tick(0.01);
  EXPECT_FALSE(GameState::instance().bomb_planted);

  // The next round: planted again, left alone, it explodes at the timer and kills who stands near.
  fake_->restart_round = 1;
  Tick(0.01);
  EXPECT_EQ(fake_->bomb_result, 0);
  fake_->give_bomb(planter);
  planter->v.origin[0] = 1500.0f;
  planter->v.origin[1] = 200.0f;
  E().ClientCommand(planter, "weapon_c4");
  hold(planter, 1, 3.2);
  ASSERT_EQ(fake_->plants, 2);
  Edict* far = human("Far", 2, 0.0f);
  far->v.origin[1] = 200.0f;
  planter->v.origin[0] = 1000.0f;
  const float plant = fake_->plant_time;
  hold(planter, 0, 44.0);
  EXPECT_EQ(fake_->bomb_result, 1);
  hold(planter, 0, 1.5);
  EXPECT_EQ(fake_->bomb_result, 3);
  EXPECT_GE(E().globals()->time - plant, 45.0f - 0.06f);
  EXPECT_LE(planter->v.health, 0.0f) << "500 units off";
  EXPECT_GT(far->v.health, 0.0f) << "1500 units off, at the radius' edge";
  Tick(0.01);
  EXPECT_FALSE(GameState::instance().bomb_planted);
}

TEST_F(ObjectiveScenario, ACounterTerroristLeadsTwoHostages) {
  LayMap(Hall("point hostage_entity 800 200 36\npoint hostage_entity 900 300 36\n"));
  // The level hands its entities to the game, which takes the hostages in.
  auto spawn = game_link().entity_api.get<EntitySlot::Spawn>();
  ASSERT_NE(spawn, nullptr);
  for (Edict* e : laid_.entities) spawn(e);
  Lay(HallNodes());
  game().map_flags = MapHostage;
  ASSERT_EQ(fake_->hostage_count, 2);
  Bot* ct = Join("Rescuer", 1);
  ASSERT_NE(ct, nullptr);
  Put(ct, 1100.0f, 200.0f, 36.0f);
  const int slot = Slot(ct);
  ASSERT_TRUE(Run([&] { return fake_->hostage_leader[0] == slot && fake_->hostage_leader[1] == slot; }, 30.0))
      << "leaders " << fake_->hostage_leader[0] << " " << fake_->hostage_leader[1] << ", uses " << fake_->use_calls;
  EXPECT_EQ(fake_->use_calls, 2) << "one Use each: a second would let the hostage go again";
  EXPECT_EQ(ct->hostages.length(), 2u);
  EXPECT_TRUE(ct->HasHostages());
  // They follow: wherever the bot walks next, both stay near it.
  Run([] { return false; }, 5.0);
  for (int h = 0; h < 2; ++h) {
    const float* o = fake_->hostages[h]->v.origin;
    float dx = o[0] - ct->entity->v.origin[0], dy = o[1] - ct->entity->v.origin[1];
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 300.0f) << h;
  }
  // A hostage removed while led: no crash, the game lets it go and the bot carries on.
  E().edicts.Free(fake_->hostages[0]);
  Run([] { return false; }, 2.0);
  EXPECT_EQ(fake_->hostage_leader[0], 0);
  EXPECT_EQ(fake_->hostage_leader[1], slot);
  EXPECT_TRUE(ct->alive);
}

TEST_F(ObjectiveScenario, ABotSwapsItsPistolForABetterOneFromAWeaponbox) {
  LayMap(Hall());
  Lay(HallNodes());
  cv("pickup_best").set(1.0f);
  Bot* b = Join("Swapper", 1);
  ASSERT_NE(b, nullptr);
  Put(b, 1000.0f, 200.0f, 36.0f);
  // A human drops a deagle 200 units away: the game leaves it in a weaponbox.
  Edict* human = E().ConnectHuman("Giver", "10.0.0.9");
  ASSERT_NE(human, nullptr);
  E().ClientCommand(human, "menuselect 2");
  E().ClientCommand(human, "menuselect 1");
  ASSERT_EQ(fake_->spawned[E().edicts.IndexOf(human)], 1);
  human->v.origin[0] = 1200.0f;
  human->v.origin[1] = 200.0f;
  human->v.origin[2] = 36.0f;
  human->v.weapons = (1 << 29) | (1 << 26);
  E().ClientCommand(human, "weapon_deagle");
  E().ClientCommand(human, "drop");
  ASSERT_EQ(fake_->weaponbox_count, 1);
  EXPECT_EQ(human->v.weapons & (1 << 26), 0);
  human->v.origin[1] = 550.0f;  // out of the box's reach
  ClientTable::instance().Refresh();
  ASSERT_EQ(b->entity->v.weapons & (1 << 16), 1 << 16) << "the bot starts with the usp";
  const int drops = fake_->drops;
  ASSERT_TRUE(Run([&] { return (b->entity->v.weapons & (1 << 26)) != 0; }, 30.0))
      << "pickup " << b->pickupType << " drops " << fake_->drops - drops;
  EXPECT_EQ(b->entity->v.weapons & (1 << 16), 0) << "the usp went first";
  EXPECT_EQ(fake_->drops - drops, 1);
  EXPECT_EQ(fake_->weaponbox_count, 2) << "the usp lies in a box of its own";
}

}  // namespace
}  // namespace bot::test
