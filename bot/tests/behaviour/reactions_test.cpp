// The bot's reactions to damage, flashes and spawns: practice data, revenge on team attackers, blindness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game_flags.h"
#include "graph/graph.h"
#include "graph/practice.h"
#include "server/server.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// Most tests here put one bot on a line of three nodes, call its damage, fade or spawn handler
// directly, and read the outcome from the bot's fields, the practice data and the team's
// sightings. The bot stands on node 0 with goal 2 and previous goal 1, and attackers usually stand
// on node 2, so practice lookups use those indices. Practice data and console variables outlive a
// test, so they are put back on teardown. The closing test joins a bot through the scripted game
// instead and sends the same reactions as game messages.
class ReactionsTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    graph().nodes.clear();
    for (int i = 0; i < 3; ++i) {
      Node n{};
      n.number = i;
      n.origin = tstd::Vec3D(400.0f * static_cast<float>(i), 0.0f, 36.0f);
      n.radius = 32.0f;
      // A zero index would name node 0 as a neighbour, so each link is marked empty with -1.
      for (Link& l : n.links) l.index = -1;
      graph().nodes.push(n);
    }
    practice().Reset();
    bot_ = ReadyBot("Victim", 0);
    ASSERT_NE(bot_, nullptr);
    bot_->team = 0;
    bot_->health = 100.0f;
    bot_->currentNode = 0;
    bot_->goalNode = 2;
    bot_->previousGoal = 1;
  }
  void TearDown() override {
    cv("tkpunish").revert();
    cv("check_darkness").revert();
    BehaviourTest::TearDown();
    practice().Reset();
  }
  // A connected human standing on node 2, on the team.
  Edict* Human(const char* name, int team) {
    // The x of 800 matches node 2 (400 * 2), which is how damage from this player is booked
    // against that node.
    Edict* h = E().ConnectHuman(name, "10.0.0.7");
    h->v.origin[0] = 800.0f;
    h->v.origin[2] = 36.0f;
    h->v.health = 100.0f;
    SetTeam(h, team);
    return h;
  }
  Bot* bot_ = nullptr;
};

TEST_F(ReactionsTest, OnlyALethalHitMarksTheGoalPairAsADeathSpot) {
  // The expected marks fit a twentieth of the health before the hit, truncated: 50 gives -2 and
  // 100 gives -5. The 60-point hit on 50 health also gives -2, so the size of the hit does not
  // matter once it kills. With 59 health and 58 damage one point is left and nothing is marked.
  struct Case {
    float health;
    int damage;
    int expected;
  } cases[] = {{50.0f, 50, -2}, {50.0f, 60, -2}, {59.0f, 58, 0}, {100.0f, 99, 0}, {100.0f, 100, -5}};
  Edict* shooter = Human("Enemy", 1);
  for (const Case& c : cases) {
    practice().Reset();
    bot_->health = c.health;
    bot_->HandleDamage(shooter, c.damage, 0, 0);
    EXPECT_EQ(static_cast<int16_t>(practice().GetValue(0, 2, 1)), c.expected) << c.health << " - " << c.damage;
    // The swapped goal pair must stay untouched, which proves that the direction of travel counts.
    EXPECT_EQ(practice().GetValue(0, 1, 2), 0);
  }
  // Hits add up and stop at the floor.
  practice().Reset();
  for (int i = 0; i < 500; ++i) {
    // Health is refilled before each hit so that every one is lethal at 100 and worth -5. The
    // floor of -2040 is reached after 408 hits, so 500 are enough to pass it.
    bot_->health = 100.0f;
    bot_->HandleDamage(shooter, 100, 0, 0);
  }
  EXPECT_EQ(static_cast<int16_t>(practice().GetValue(0, 2, 1)), -2040);
  // No goal pair: nothing to mark.
  practice().Reset();
  bot_->health = 10.0f;
  bot_->previousGoal = -1;
  bot_->HandleDamage(shooter, 50, 0, 0);
  EXPECT_EQ(practice().GetValue(0, 2, 1), 0);
}

TEST_F(ReactionsTest, DangerIsLearntFromTwentyPointsOfDamageOn) {
  // Health and armour damage are summed before the threshold, so 10 + 10 counts and 10 + 9 does
  // not. From there the expected danger fits the total divided by 7 for a human attacker (70 gives
  // 10, 20 gives 2) and by 10 for a bot (70 gives 7, 20 gives 2), truncated.
  struct Case {
    int health, armour;
    bool byBot;
    int expected;
  } cases[] = {{19, 0, false, 0},  {10, 9, false, 0}, {20, 0, false, 2}, {10, 10, false, 2},
               {70, 0, false, 10}, {19, 0, true, 0},  {20, 0, true, 2},  {70, 0, true, 7}};
  Edict* human = Human("Enemy", 1);
  Bot* shooter = ReadyBot("Shooter", 1);
  ASSERT_NE(shooter, nullptr);
  shooter->team = 1;
  SetTeam(shooter->entity, 1);
  shooter->entity->v.origin[0] = 800.0f;
  shooter->entity->v.origin[2] = 36.0f;
  for (const Case& c : cases) {
    practice().Reset();
    // The team's peak is zeroed for each case, because a higher value left by an earlier row would
    // hide this row's own.
    practice().highestDamage[0] = 0;
    bot_->practiceBonus = 0.0f;
    shooter->practiceBonus = 0.0f;
    bot_->health = 100.0f;
    bot_->HandleDamage(c.byBot ? shooter->entity : human, c.health, c.armour, 0);
    EXPECT_EQ(practice().GetDamage(0, 0, 2), c.expected) << c.health << "+" << c.armour << " bot " << c.byBot;
    const float total = static_cast<float>(c.health + c.armour);
    // The victim loses the whole total as bonus and a bot attacker gains the same amount; below 20
    // points neither changes.
    EXPECT_FLOAT_EQ(bot_->practiceBonus, total >= 20.0f ? -total : 0.0f);
    EXPECT_FLOAT_EQ(shooter->practiceBonus, c.byBot && total >= 20.0f ? total : 0.0f);
    EXPECT_EQ(practice().highestDamage[0], c.expected);
  }
  // Repeated hits add up to the cap.
  practice().Reset();
  // At 10 per hit the cap of 2040 is reached after 204 hits, so 400 go well beyond it.
  for (int i = 0; i < 400; ++i) bot_->HandleDamage(human, 70, 0, 0);
  EXPECT_EQ(practice().GetDamage(0, 0, 2), 2040);
}

TEST_F(ReactionsTest, AHumanTeamAttackerBecomesTheEnemyAtOnceABotOneDoesNot) {
  cv("tkpunish").set(1.0f);
  Edict* mate = Human("Mate", 0);
  // These starting values differ from what the reactions write (0 and 90), so a skipped or an
  // extra write shows up.
  bot_->reactionTime = 0.7f;
  bot_->radioObeyPercent = 20;
  bot_->HandleDamage(mate, 10, 0, 0);
  EXPECT_EQ(bot_->enemy, mate);
  EXPECT_EQ(bot_->lastEnemy, mate);
  EXPECT_FLOAT_EQ(bot_->reactionTime, 0.0f);
  EXPECT_NEAR(bot_->lastEnemyOrigin.x, 800.0f, 0.01f);
  EXPECT_EQ(bot_->lastChatterPlayed, 35);
  EXPECT_EQ(bot_->radioObeyPercent, 20) << "the revenge ends the reaction";

  Bot* fellow = ReadyBot("Fellow", 0);
  ASSERT_NE(fellow, nullptr);
  fellow->team = 0;
  SetTeam(fellow->entity, 0);
  // The first hit left the human as enemy, so both fields are cleared before the bot teammate's
  // turn.
  bot_->enemy = bot_->lastEnemy = nullptr;
  bot_->reactionTime = 0.7f;
  bot_->lastChatterPlayed = -1;
  bot_->HandleDamage(fellow->entity, 10, 0, 0);
  EXPECT_EQ(bot_->enemy, nullptr);
  EXPECT_EQ(bot_->lastEnemy, nullptr);
  EXPECT_FLOAT_EQ(bot_->reactionTime, 0.7f);
  EXPECT_EQ(bot_->lastChatterPlayed, -1);
  EXPECT_EQ(bot_->radioObeyPercent, 90) << "it only ever saturates";

  // Without the punishment the human teammate is just damage too.
  cv("tkpunish").set(0.0f);
  bot_->HandleDamage(mate, 10, 0, 0);
  EXPECT_EQ(bot_->enemy, nullptr);
}

TEST_F(ReactionsTest, AnEnemysHitIsRememberedAndSharedWithTheTeam) {
  Edict* shooter = Human("Enemy", 1);
  bot_->aggression = 0.95f;
  bot_->StartTask(kTaskCamp, 37.0f, 1, 0.0f, true);
  bot_->HandleDamage(shooter, 10, 0, 0);
  EXPECT_EQ(bot_->lastEnemy, shooter);
  EXPECT_EQ(bot_->enemy, nullptr);
  EXPECT_FLOAT_EQ(bot_->aggression, 1.0f);
  // The hit drops the camp task from the stack while the Normal task stays.
  EXPECT_NE(KindsOf(*bot_).find("Normal"), std::string::npos);
  EXPECT_EQ(KindsOf(*bot_).find("Camp"), std::string::npos);
  Edict* seen = nullptr;
  tstd::Vec3D where;
  // The sighting is looked up for the victim's team, so teammates can learn of a shooter they
  // never saw themselves.
  ASSERT_TRUE(roster().FindNearestTeamSighting(0, bot_->origin(), 6.0f, &seen, &where));
  EXPECT_EQ(seen, shooter);
  EXPECT_NEAR(where.x, 800.0f, 0.01f);
  // Hurt badly: fear grows instead.
  bot_->health = 40.0f;
  bot_->fear = 0.5f;
  bot_->HandleDamage(shooter, 10, 0, 0);
  EXPECT_FLOAT_EQ(bot_->fear, 0.53f);
}

TEST_F(ReactionsTest, AZombieTurnsOnAnAttackerItSeesAndOnlyRemembersOneBehindIt) {
  // The zombie stands at 0 facing +x with a clear line all round; the same enemy hits it from the front or behind.
  bot_->nonHumanRole = true;
  cv("check_darkness").set(0.0f);  // the nodes have no measured light
  FaceEast(*bot_, 0, 0);
  Edict* shooter = Human("Enemy", 1);
  for (float x : {800.0f, -800.0f}) {
    SCOPED_TRACE(x > 0.0f ? "in front" : "behind");
    shooter->v.origin[0] = x;
    // The attacker was moved by hand, so the client table is refreshed to pick up its new position
    // before the hit.
    ClientTable::instance().Refresh();
    bot_->enemy = bot_->lastEnemy = nullptr;
    bot_->lastEnemyOrigin = tstd::Vec3D();
    bot_->HandleDamage(shooter, 10, 0, 0);
    if (x > 0.0f) {
      EXPECT_EQ(bot_->enemy, shooter);
      EXPECT_NEAR(bot_->enemyAimPoint.x, x, 0.01f);
    } else {
      EXPECT_EQ(bot_->enemy, nullptr) << "a clear line, but out of its sight";
      EXPECT_EQ(bot_->lastEnemy, shooter);
      EXPECT_NEAR(bot_->lastEnemyOrigin.x, x, 0.01f);
    }
  }
}

TEST_F(ReactionsTest, DamageFromNoPlayerLeavesNoEnemyBehind) {
  Edict* freed = Make("player");
  freed->free = 1;
  Edict* crate = Make("func_breakable");
  for (Edict* from : std::vector<Edict*>{nullptr, freed, crate, game().world}) {
    bot_->enemy = bot_->lastEnemy = nullptr;
    // The total of 40 is above the 20-point threshold, so the zero danger below comes from the
    // source being no valid player and not from a weak hit. The damage bits are still recorded.
    bot_->HandleDamage(from, 30, 10, 1);
    EXPECT_EQ(bot_->enemy, nullptr);
    EXPECT_EQ(bot_->lastEnemy, nullptr);
    EXPECT_EQ(bot_->damageBits, 1);
    EXPECT_EQ(practice().GetDamage(0, 0, 2), 0);
    // Node 0 is checked against itself as well, since a source near the map's origin would be
    // booked there.
    EXPECT_EQ(practice().GetDamage(0, 0, 0), 0);
  }
}

TEST_F(ReactionsTest, AWhiteFlashBlindsAndTheMovementFollowsSkillAndTemper) {
  // Up to difficulty 2 the bot stands still. Above that it sidesteps at full speed, and temper
  // picks the forward part: personalities 0 and 1 advance, while personality 2 holds at 100 health
  // and backs off at 84.
  struct Case {
    int difficulty;
    int personality;
    float health;
    float forward;  // in units of maxspeed
    bool moveSet;
  } cases[] = {{0, 0, 100, 0, true},  {2, 1, 100, 0, true}, {3, 0, 100, 1, false},
               {4, 1, 100, 1, false}, {4, 2, 100, 0, true}, {3, 2, 84, -1, false}};
  int right = 0, left = 0;
  for (const Case& c : cases) {
    for (int seed = 0; seed < 20; ++seed) {
      bot_->random.seed(static_cast<uint64_t>(seed + 1));
      bot_->difficulty = c.difficulty;
      bot_->personality = c.personality;
      bot_->health = c.health;
      bot_->blindMoveSet = false;
      // Neither 7 nor the bot's own entity is a possible result, so the checks below prove that
      // the flash overwrote both fields.
      bot_->blindSideSpeed = 7.0f;
      bot_->enemy = bot_->entity;
      bot_->HandleScreenFade(255);
      // The blind time fits (alpha - 180) / 16 seconds: 75 / 16 = 4.6875 for a full flash.
      EXPECT_NEAR(bot_->blindTimer.remaining(), 4.6875f, 1e-3f);
      EXPECT_EQ(bot_->enemy, nullptr);
      EXPECT_FLOAT_EQ(bot_->blindForwardSpeed, c.forward * 250.0f) << c.difficulty << "/" << c.personality;
      EXPECT_EQ(bot_->blindMoveSet, c.moveSet);
      if (c.difficulty <= 2) {
        EXPECT_FLOAT_EQ(bot_->blindSideSpeed, 0.0f);
      } else {
        EXPECT_FLOAT_EQ(std::fabs(bot_->blindSideSpeed), 250.0f);
        (bot_->blindSideSpeed > 0.0f ? right : left)++;
      }
    }
  }
  // Four of the six rows sidestep, over 20 seeds each, which makes 80 draws. Fixed seeds keep the
  // split repeatable, and the loose bound just asks that both sides occur.
  EXPECT_GT(right, 10);
  EXPECT_GT(left, 10);
}

TEST_F(ReactionsTest, TheViewComesBackAtOnceLateInTheRound) {
  // Two seconds into the round the view shrinks to between 10 and 20 units; at six seconds the
  // same flash leaves it at its maximum. The blind time for 200 is 20 / 16 = 1.25 seconds.
  GameState::instance().round_start = E().globals()->time - 2.0f;
  bot_->HandleScreenFade(200);
  EXPECT_GE(bot_->viewDistance, 10.0f);
  EXPECT_LE(bot_->viewDistance, 20.0f);
  EXPECT_NEAR(bot_->blindTimer.remaining(), 1.25f, 1e-3f);
  GameState::instance().round_start = E().globals()->time - 6.0f;
  bot_->HandleScreenFade(200);
  EXPECT_FLOAT_EQ(bot_->viewDistance, bot_->maxViewDistance);
}

// The roster takes a plain function pointer, which cannot capture a local, so the count lives at
// namespace level and is zeroed by the test.
int32_t g_spawns = 0;
int32_t CountSpawn(const RosterEvent* e) {
  if (e->kind == 0) ++g_spawns;
  return 0;
}

TEST_F(ReactionsTest, EverySpawnInDeathmatchStartsARoundWithoutBuying) {
  roster().chatEventCallback = &CountSpawn;
  g_spawns = 0;
  bot_->entity->v.health = 100.0f;
  bot_->buyingDone = false;
  bot_->StartTask(kTaskCamp, 37.0f, 1, 0.0f, true);
  bot_->HandleResetHUD();
  EXPECT_EQ(g_spawns, 1);
  EXPECT_EQ(KindsOf(*bot_), "Normal Camp") << "outside deathmatch the stack stays";
  game().flags.assign(static_cast<uint32_t>(GameFlag::Deathmatch));
  bot_->HandleResetHUD();
  EXPECT_EQ(g_spawns, 2);
  EXPECT_TRUE(bot_->buyingDone);
  EXPECT_EQ(KindsOf(*bot_).find("Camp"), std::string::npos);
  // A dead body gets no spawn event.
  bot_->entity->v.health = 0.0f;
  bot_->HandleResetHUD();
  EXPECT_EQ(g_spawns, 2);
  // The callback and the deathmatch flag are put back so that later tests neither count spawns nor
  // run under deathmatch rules.
  roster().chatEventCallback = nullptr;
  game().flags.assign(0);
}

// Through the game's own messages: the dispatcher decodes them as the real game sends them.
class GameMessageReactions : public ScriptedGameTest {};

TEST_F(GameMessageReactions, TheGamesDamageAndFlashReachTheBot) {
  ASSERT_EQ(roster().CreateBot("Victim", 3, 0, 0, 1, true), kCreated);
  Bot* b = roster().FindBot(roster().bots.tail()->owner->entity);
  ASSERT_TRUE(TickUntil([&] { return !b->joinPending; }, 5.0));
  Edict* human = E().ConnectHuman("Shooter", "10.0.0.5");
  // The human picks a team and then a model through the menus; the bot is expected alive once both
  // sides have a player.
  E().ClientCommand(human, "menuselect 2");
  E().ClientCommand(human, "menuselect 1");
  ASSERT_TRUE(TickUntil([&] { return b->alive; }, 1.0));
  SetTeam(human, 1);
  // The arguments are 5 points of armour damage, 30 of health damage and the damage bits, 2.
  fake_->send_damage(b->entity, human, 5, 30, 2);
  EXPECT_EQ(b->damageBits, 2);
  EXPECT_EQ(b->lastEnemy, human);
  fake_->send_screen_fade(b->entity, 180);
  EXPECT_TRUE(b->blindTimer.passed()) << "180 never reaches the reaction";
  fake_->send_screen_fade(b->entity, 255);
  EXPECT_NEAR(b->blindTimer.remaining(), 4.6875f, 1e-3f);
}

}  // namespace
}  // namespace bot::test
