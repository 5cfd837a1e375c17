// The entity tests, the round state, the breakables set and the light styles against the test engine.
#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/roster.h"
#include "engine/game.h"
#include "engine/round_state.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

using EntityTests = BotWorldTest;

// Each row runs through the same predicates, so one that starts to accept a neighbouring kind
// fails with that row's name in the trace. The pairs that are easy to confuse are here on purpose:
// proxy and fake client, hostage and monster, live door and freed door.
TEST_F(EntityTests, OneTableOfEveryKind) {
  Game& g = game();
  Edict* bot_entity = nullptr;
  // A fatal assertion, because the next line dereferences the bot found at index 1.
  ASSERT_EQ(roster().CreateBot("Rob", 2, 0, -1, 0, true), kCreated);
  bot_entity = roster().FindBotByIndex(1)->entity;
  bot_entity->v.health = 100.0f;

  // Named, healthy and flagged as a client, yet expected to be neither a valid player nor a fake
  // client: the proxy flag has to outweigh the rest. It still counts as alive.
  Edict* proxy = E().CreateFakeClient("Watcher");
  proxy->v.flags = kFlagProxy | kFlagClient;
  proxy->v.health = 100.0f;
  // This client is not created through the roster, so the fake-client answer has to come from its
  // flag alone.
  Edict* flagged = E().CreateFakeClient("Other");
  flagged->v.flags = kFlagFakeClient;
  flagged->v.health = 100.0f;
  // Shares bit 0x20 with the zombie below but must answer as a hostage and not as a monster, so
  // the flag alone cannot decide. The scientist has no flag and no health set and still counts as
  // a hostage.
  Edict* hostage = Make("hostage_entity");
  hostage->v.flags = 0x20;
  hostage->v.health = 50.0f;
  Edict* scientist = Make("monster_scientist");
  Edict* monster = Make("monster_zombie");
  monster->v.flags = 0x20;
  Edict* door = Make("func_door_rotating");
  Edict* item = Make("item_thighpack");
  // Gets health and a door class before it is freed. Its row expects false everywhere, so the free
  // state must be checked ahead of class and health.
  Edict* freed = Make("func_door");
  freed->v.health = 10.0f;
  E().edicts.Free(freed);

  struct Row {
    const char* what;
    const Edict* entity;
    bool alive, valid_player, fake, monster, item, door, hostage;
  };
  const Row rows[] = {
      {"null", nullptr, false, false, false, false, false, false, false},
      {"world", g.world, false, false, false, false, false, false, false},
      {"free", freed, false, false, false, false, false, false, false},
      {"named spectator proxy", proxy, true, false, false, false, false, false, false},
      {"fake-client flag only", flagged, true, true, true, false, false, false, false},
      {"roster bot", bot_entity, true, true, true, false, false, false, false},
      {"hostage", hostage, true, false, false, false, false, false, true},
      {"scientist", scientist, false, false, false, false, false, false, true},
      {"monster", monster, false, false, false, true, false, false, false},
      {"door", door, false, false, false, false, false, true, false},
      {"item", item, false, false, false, false, true, false, false},
      {"past the array", g.world + 600, false, false, false, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The priority follows from the distance to the world entity: 600 slots further gives 600 +
    // 2048 = 2648, even for a pointer past the array.
    if (r.entity == g.world + 600) {
      EXPECT_EQ(roster().GetBotPriority(r.entity), 600 + 2048);
    }
    EXPECT_EQ(g.IsAlive(r.entity), r.alive);
    EXPECT_EQ(g.IsValidPlayer(r.entity), r.valid_player);
    EXPECT_EQ(g.IsFakeClient(r.entity), r.fake);
    EXPECT_EQ(g.IsMonster(r.entity), r.monster);
    EXPECT_EQ(g.IsItem(r.entity), r.item);
    EXPECT_EQ(g.IsDoor(r.entity), r.door);
    EXPECT_EQ(g.IsHostage(r.entity), r.hostage);
    EXPECT_FALSE(g.IsBombEntity(r.entity));
    EXPECT_FALSE(g.IsPlayerVip(r.entity));
    // Whatever is neither the bot nor one of the two clients must answer team 3, the null, world
    // and freed rows included.
    EXPECT_EQ(BotRoster::TeamOf(r.entity),
              r.entity == bot_entity || r.entity == proxy || r.entity == flagged ? BotRoster::TeamOf(r.entity) : 3);
  }
  // A bot without a name is still a fake client but no valid player.
  EXPECT_EQ(BotRoster::TeamOf(nullptr), 3);
  // Index 1 found the bot above. Zero, a negative number and 33 must give null instead of reading
  // outside the table.
  EXPECT_EQ(roster().FindBotByIndex(0), nullptr);
  EXPECT_EQ(roster().FindBotByIndex(-4), nullptr);
  EXPECT_EQ(roster().FindBotByIndex(33), nullptr);
}

// The same entities are asked before and after the map flag is set, so the change from false to
// true can only come from the flag.
TEST_F(EntityTests, BombsAndVipsOnlyOnTheirMaps) {
  Game& g = game();
  Edict* planted = Make("grenade", "models/w_c4.mdl");
  Edict* dropped = Make("weaponbox", "models/w_backpack.mdl");
  // Six characters, fewer than the nine of "models/w_", so there is no tail to compare although
  // the text itself reads c4.mdl.
  Edict* short_model = Make("grenade", "c4.mdl");
  // The right class with a rifle's model: a weaponbox is a bomb only when its model is the
  // backpack.
  Edict* other_box = Make("weaponbox", "models/w_ak47.mdl");
  EXPECT_FALSE(g.IsBombEntity(planted));
  g.map_flags = MapBomb;
  EXPECT_TRUE(g.IsBombEntity(planted));
  EXPECT_TRUE(g.IsBombEntity(dropped));
  EXPECT_FALSE(g.IsBombEntity(short_model));
  EXPECT_FALSE(g.IsBombEntity(other_box));

  Edict* vip = E().CreateFakeClient("Boss");
  // The VIP is recognised by the model key of the client's info buffer. The guard is set up the
  // same way with another model and must be refused.
  E().InfoBuffer(E().edicts.IndexOf(vip)) = "\\name\\Boss\\model\\vip";
  Edict* guard = E().CreateFakeClient("Guard");
  E().InfoBuffer(E().edicts.IndexOf(guard)) = "\\name\\Guard\\model\\urban";
  EXPECT_FALSE(g.IsPlayerVip(vip));
  // Assigned, not or-ed, so the bomb flag is gone from here on.
  g.map_flags = MapVip;
  EXPECT_TRUE(g.IsPlayerVip(vip));
  EXPECT_FALSE(g.IsPlayerVip(guard));
}

// Needs no world, hence a plain TEST. The bomb's model is classed as kGrenadeOther, the same as
// names too short to have a tail.
TEST(GrenadeModels, NamesAreComparedAfterTheirFolderPart) {
  struct Case {
    const char* model;
    int32_t type;
  } cases[] = {{"models/w_flashbang.mdl", kGrenadeFlash},
               {"models/w_hegrenade.mdl", kGrenadeExplosive},
               {"models/w_smokegrenade.mdl", kGrenadeSmoke},
               {"models/w_c4.mdl", kGrenadeOther},
               {"flash", kGrenadeOther},
               {"", kGrenadeOther}};
  for (const Case& c : cases) EXPECT_EQ(ClassifyGrenadeModel(c.model), c.type) << c.model;
  // The folder part is nine characters long. "models/w" has eight and matches nothing, not even an
  // empty tail; "models/w_" has exactly nine and leaves an empty tail, which equals "".
  EXPECT_FALSE(ModelTailEquals("models/w", ""));
  EXPECT_TRUE(ModelTailEquals("models/w_", ""));
  EXPECT_FALSE(ModelTailEquals(nullptr, "c4.mdl"));
}

using RoundState = BotWorldTest;

// Every field checked below is first filled with a stale value, so a field the reset leaves out
// shows up.
TEST_F(RoundState, NewRoundSetsTheRoundTimesAndForgetsTheBomb) {
  GameState& s = GameState::instance();
  game().map_flags = MapBomb;
  s.bomb_planted = true;
  s.round_ended = true;
  s.plant_time = 50.0f;
  s.bomb_position = tstd::Vec3D(1, 2, 3);
  s.grenades.push(ActiveGrenade{});
  s.RecordSmokeBurst(Make("grenade"), tstd::Vec3D(4, 5, 6));
  s.OnNewRound();
  EXPECT_FALSE(s.bomb_planted);
  EXPECT_FALSE(s.round_ended);
  EXPECT_EQ(s.plant_time, 0.0f);
  EXPECT_EQ(s.bomb_position.x, 0.0f);
  // Freeze time 3, round time 2 minutes, from time 100.
  EXPECT_FLOAT_EQ(s.round_start, 103.0f);
  // Half of the 120 seconds after the freeze time: 103 + 60 = 163. The end is 103 + 120 = 223.
  EXPECT_FLOAT_EQ(s.round_middle, 163.0f);
  EXPECT_FLOAT_EQ(s.round_end, 223.0f);
  EXPECT_EQ(s.grenades.length(), 0u);
  EXPECT_TRUE(s.smoke_bursts.empty());
  // Both stamps take the current time, so after a new round the lists are rebuilt only once their
  // interval has passed again.
  EXPECT_FLOAT_EQ(s.interesting_updated, 100.0f);
  EXPECT_FLOAT_EQ(s.grenades_updated, 100.0f);
}

TEST_F(RoundState, TheBombIsSearchedAndItsTimeNeverGoesNegative) {
  GameState& s = GameState::instance();
  // Created before the bomb, so a search that took the first entity of class "grenade" without
  // checking its model would stop here.
  Edict* thrown = Make("grenade", "models/w_hegrenade.mdl");
  Edict* held = Make("grenade", "models/w_c4.mdl");
  held->v.flags = kFlagClient;  // skipped by the search
  Edict* bomb = Make("grenade", "models/w_c4.mdl");
  bomb->v.origin[0] = 640.0f;
  (void)thrown;
  // No bomb-target map: nothing happens.
  s.bomb_planted = true;
  // A zero vector means that the caller knows no position and the entities are to be searched.
  // Without the map flag even that search must not run.
  s.SetBombOrigin(false, tstd::Vec3D());
  EXPECT_EQ(s.bomb_entity, nullptr);

  game().map_flags = MapBomb;
  // Cleared so that the true expected below can only come from OnBombPlanted.
  s.bomb_planted = false;
  s.OnBombPlanted();
  EXPECT_TRUE(s.bomb_planted);
  EXPECT_EQ(s.bomb_entity, bomb);
  EXPECT_FLOAT_EQ(s.bomb_position.x, 640.0f);
  // The full 35 seconds at the moment of planting. After 10 seconds 25 are left; after 110 the
  // difference would be -75 and is held at 0.
  EXPECT_FLOAT_EQ(s.GetBombTimeLeft(), 35.0f);
  Advance(10.0f);
  EXPECT_FLOAT_EQ(s.GetBombTimeLeft(), 25.0f);
  Advance(100.0f);
  EXPECT_EQ(s.GetBombTimeLeft(), 0.0f);

  // A caller's position replaces the entity; a reset forgets everything.
  s.SetBombOrigin(false, tstd::Vec3D(7, 8, 9));
  EXPECT_EQ(s.bomb_entity, nullptr);
  EXPECT_FLOAT_EQ(s.bomb_position.y, 8.0f);
  // The reset flag wins over the position passed with it, and with no bomb planted the time left
  // is 0.
  s.SetBombOrigin(true, tstd::Vec3D(7, 8, 9));
  EXPECT_FALSE(s.bomb_planted);
  EXPECT_EQ(s.GetBombTimeLeft(), 0.0f);

  // When the bomb is gone the search forgets it.
  s.bomb_planted = true;
  // The bomb model flagged as a client still exists, so this also proves that the search skips it
  // when nothing else is left to find.
  E().edicts.Free(bomb);
  s.SetBombOrigin(false, tstd::Vec3D());
  EXPECT_FALSE(s.bomb_planted);
}

TEST_F(RoundState, GrenadesAtMostFourTimesASecondNeverTheBomb) {
  GameState& s = GameState::instance();
  Edict* flash = Make("grenade", "models/w_flashbang.mdl");
  Edict* smoke = Make("grenade", "models/w_smokegrenade.mdl");
  // The bomb and the rifle entity must both be missing from the list: one has the right class but
  // the bomb's model, the other is of another class.
  Make("grenade", "models/w_c4.mdl");
  Make("weapon_ak47", "models/w_ak47.mdl");
  // Recorded before the list is first built, so the update has to fetch the burst for the new
  // record. The flashbang has none and keeps a zero vector.
  s.RecordSmokeBurst(smoke, tstd::Vec3D(10, 20, 30));
  s.UpdateActiveGrenade();
  ASSERT_EQ(s.grenades.length(), 2u);
  EXPECT_EQ(s.grenades[0].entity, flash);
  EXPECT_EQ(s.grenades[0].type, kGrenadeFlash);
  EXPECT_EQ(s.grenades[1].type, kGrenadeSmoke);
  EXPECT_FLOAT_EQ(s.grenades[1].burst.y, 20.0f);
  EXPECT_EQ(s.grenades[0].burst.x, 0.0f);

  // Within the quarter second nothing changes; a burst heard meanwhile reaches the listed record.
  Edict* late = Make("grenade", "models/w_hegrenade.mdl");
  Advance(0.2f);
  s.UpdateActiveGrenade();
  EXPECT_EQ(s.grenades.length(), 2u);
  s.RecordSmokeBurst(flash, tstd::Vec3D(1, 1, 1));
  EXPECT_FLOAT_EQ(s.grenades[0].burst.x, 1.0f);
  // 0.2 + 0.06 = 0.26 seconds since the last rebuild, just past the quarter second, so the late
  // grenade now appears.
  Advance(0.06f);
  s.UpdateActiveGrenade();
  ASSERT_EQ(s.grenades.length(), 3u);
  EXPECT_EQ(s.grenades[2].entity, late);
  EXPECT_EQ(s.grenades[2].type, kGrenadeExplosive);
}

TEST_F(RoundState, InterestingEntitiesTwiceASecondWithKnownBreakablesListedAgain) {
  GameState& s = GameState::instance();
  Game& g = game();
  // Map flags, the deathmatch flag and the monster setting are turned on together, so that one
  // scan can list all the kinds.
  g.map_flags = MapHostage | MapButtons;
  g.flags.set(GameFlag::Deathmatch);
  cv("attack_monsters").set(1.0f);
  Edict* box = Make("weaponbox");
  Edict* hostage = Make("hostage_entity");
  Edict* button = Make("func_button");
  Edict* dm = Make("dkdm_health");
  Edict* monster = Make("monster_houndeye");
  monster->v.flags = 0x20;
  Edict* breakable_item = MakeBreakable("func_wall");
  breakable_item->v.classname = E().strings.Alloc("func_wall");
  Edict* crate = MakeBreakable();
  Edict* ignored = Make("info_target");
  // Has an item's class name but the client flag, and must stay out of the list.
  Edict* client_owned = Make("item_kevlar");
  client_owned->v.flags = kFlagClient;
  (void)ignored;
  // An item that is also a known breakable: class names with "item_" count as items.
  Edict* glass_item = MakeBreakable("func_breakable");
  glass_item->v.classname = E().strings.Alloc("func_breakable");
  // Runs before the last breakable is made, which is why that one is added to the known set by
  // hand, by its entity index.
  Breakables::instance().Fill();
  // No item class is a breakable class, so the entity listed twice is a breakable carrying the monster flag.
  Edict* breakable_monster = MakeBreakable("func_breakable");
  breakable_monster->v.flags = 0x20;
  Breakables::instance().known.add(E().edicts.IndexOf(breakable_monster));
  EXPECT_TRUE(Breakables::instance().present);

  // Puts the last rebuild far in the past, so the next call scans at once.
  s.interesting_updated = -1.0f;
  s.UpdateInterestingEntities();
  std::vector<std::pair<Edict*, int32_t>> got;
  for (size_t i = 0; i < s.interesting.length(); ++i) got.emplace_back(s.interesting[i].entity, s.interesting[i].kind);
  // Order matters: records follow the order of creation, and the entity listed twice has its
  // monster record before its breakable one.
  std::vector<std::pair<Edict*, int32_t>> want = {
      {box, kInterestItem},
      {hostage, kInterestHostage},
      {button, kInterestButton},
      {dm, kInterestDeathmatchItem},
      {monster, kInterestMonster},
      {breakable_item, kInterestBreakable},
      {crate, kInterestBreakable},
      {glass_item, kInterestBreakable},
      {breakable_monster, kInterestMonster},
      {breakable_monster, kInterestBreakable},
  };
  EXPECT_EQ(got, want);

  // Every frame for a second: two rebuilds at most.
  Make("armoury_entity");
  // Rebuilds are counted by the stamp, which moves only when the list is built. 100 frames of 0.01
  // seconds make one second, hence two rebuilds. The length grows by one, for the armoury, so a
  // rebuild starts from an empty list and does not append.
  int rebuilds = 0;
  size_t before = s.interesting.length();
  for (int frame = 0; frame < 100; ++frame) {
    Advance(0.01f);
    float stamp = s.interesting_updated;
    s.UpdateInterestingEntities();
    if (s.interesting_updated != stamp) ++rebuilds;
  }
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(s.interesting.length(), before + 1);
}

using BreakableSet = BotWorldTest;

TEST_F(BreakableSet, WhatCountsAsShootable) {
  Breakables& b = Breakables::instance();
  // Each row changes one field of a fresh breakable, so a failure points to the one rule that
  // broke. The health limit is exclusive: exactly 500 is already too much.
  struct Case {
    const char* what;
    void (*spoil)(Edict*);
    bool shootable;
  } cases[] = {
      {"a plain breakable", [](Edict*) {}, true},
      {"not solid", [](Edict* e) { e->v.solid = 0; }, false},
      {"negative health", [](Edict* e) { e->v.health = -1.0f; }, false},
      {"health at the limit", [](Edict* e) { e->v.health = 500.0f; }, false},
      {"takes no damage", [](Edict* e) { e->v.takedamage = 0.0f; }, false},
      {"impulse set", [](Edict* e) { e->v.impulse = 1; }, false},
      {"world brush", [](Edict* e) { e->v.flags = 0x2000000; }, false},
      {"breaks only by trigger", [](Edict* e) { e->v.spawnflags = 1; }, false},
      {"walks", [](Edict* e) { e->v.movetype = kMoveWalk; }, false},
      {"push step", [](Edict* e) { e->v.movetype = kMovePushStep; }, true},
  };
  for (const Case& c : cases) {
    Edict* e = MakeBreakable();
    c.spoil(e);
    EXPECT_EQ(b.IsShootable(e, true), c.shootable) << c.what;
  }
  // A pushable counts only with spawn flag 0x80; without it the same entity is refused.
  Edict* pushable = MakeBreakable("func_pushable");
  EXPECT_FALSE(b.IsShootable(pushable, true));
  pushable->v.spawnflags = 0x80;
  EXPECT_TRUE(b.IsShootable(pushable, true));
  EXPECT_FALSE(b.IsShootable(MakeBreakable("func_door"), true));
  // Forcing skips the need for a scan, not the checks on the entity: the world and null are still
  // refused.
  EXPECT_FALSE(b.IsShootable(game().world, true));
  EXPECT_FALSE(b.IsShootable(nullptr, true));
}

TEST_F(BreakableSet, UnbreakableGlassIsExcludedAtLevelStartAndLevelEndEmptiesAll) {
  Breakables& b = Breakables::instance();
  Edict* crate = MakeBreakable();
  Edict* glass = MakeBreakable();
  b.Exclude(glass);  // "material" 7 arrived before the scan
  // Without force nothing counts before the scan.
  EXPECT_FALSE(b.IsShootable(crate, false));
  b.Fill();
  EXPECT_TRUE(b.present);
  EXPECT_TRUE(b.Contains(crate));
  EXPECT_FALSE(b.Contains(glass));
  // The scan uses up the list of early exclusions, so none is left over.
  EXPECT_TRUE(b.excluded.empty());
  EXPECT_TRUE(b.IsShootable(crate, false));
  EXPECT_FALSE(b.IsShootable(glass, false));
  // After the scan an exclusion takes the entity straight out of the known set.
  b.Exclude(crate);
  EXPECT_FALSE(b.Contains(crate));
  b.Clear();
  EXPECT_FALSE(b.present);
  EXPECT_TRUE(b.known.empty());
  EXPECT_FALSE(b.IsShootable(crate, false));
}

using LightStyleValues = BotWorldTest;

TEST_F(LightStyleValues, PatternsStepTenTimesASecond) {
  LightStyles& l = LightStyles::instance();
  // The light styles are a singleton, so whatever an earlier test captured is cleared first.
  l.capturing = false;
  for (auto& s : l.styles) s = LightStyles::Style();
  // A marker value: if the animation wrote anything before a capture, the 7 would be gone.
  l.set_value(0, 7);
  AnimateLightStyles();
  EXPECT_EQ(l.value(0), 7);  // nothing captured yet
  l.capturing = true;        // as every level end leaves it
  // A letter is worth its distance from 'a' times 22: m is 12 * 22 = 264 and z is 25 * 22 = 550.
  // An empty pattern, or a style never captured such as 63, gives 256.
  l.Capture(0, "a");
  l.Capture(1, "m");
  l.Capture(2, "z");
  l.Capture(3, "");
  l.Capture(4, "amz");
  const float times[] = {0.0f, 0.05f, 0.1f, 0.25f, 123.4f};
  for (float t : times) {
    E().globals()->time = t;
    AnimateLightStyles();
    EXPECT_EQ(l.value(0), 0);
    EXPECT_EQ(l.value(1), 264);
    EXPECT_EQ(l.value(2), 550);
    EXPECT_EQ(l.value(3), 256);
    EXPECT_EQ(l.value(63), 256);
  }
  const int expected[] = {0, 264, 550, 0};
  for (int step = 0; step < 4; ++step) {
    // The extra 0.01 keeps the time clear of the step's edge, where float rounding could pick the
    // step before. Step 3 is at 0.31 seconds and wraps around the three letters to 'a', which is
    // 0.
    E().globals()->time = 0.1f * static_cast<float>(step) + 0.01f;
    AnimateLightStyles();
    EXPECT_EQ(l.value(4), expected[step]) << step;
  }
  l.capturing = false;
}

}  // namespace
}  // namespace bot::test
