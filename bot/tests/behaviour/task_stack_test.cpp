// The task stack: starts, prunes, completions and resets as tables, the reaction choice, and held buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/convar.h"
#include "engine/round_state.h"
#include "tests/behaviour/behaviour_fixture.h"

namespace bot::test {
namespace {

using TaskStack = BehaviourTest;

// Checks how the bot's task stack changes, which reaction the bot picks and how long pressed
// buttons last. Stack tests lay a stack bottom first, run one operation and compare the remaining
// kinds as a string. The reaction tests reset a plain scene, add just the facts a case is about,
// let the bot select a task and read kind and desire from the top. The button test moves the clock
// between expiry calls to follow single bits of the button word.
struct StackCase {
  const char* name;
  std::vector<TaskSpec> before;
  std::function<void(Bot&)> operation;
  const char* after;  // kinds bottom first
  bool path_cleared;  // the path was emptied (goal -1)
};

// Pruning works at the top: a task that may not resume goes if a stronger one is on the stack.
// Pause at 36 laid over Attack at 90 is dropped, yet the same Pause stays when Attack is put above
// it. Resumable tasks stay even when weaker, and the path is emptied in some rows and kept in
// others.
TEST_F(TaskStack, StartsCompletionsAndResetsFollowTheStackRules) {
  Bot* b = AddBot("Stack");
  ASSERT_NE(b, nullptr);
  const std::vector<StackCase> cases = {
      {"the same task again changes nothing",
       {{kTaskNormal, 35, true}, {kTaskMoveTo, 50, true, 2}},
       [](Bot& x) { x.StartTask(kTaskMoveTo, 50.0f, 2, 0.0f, true); },
       "Normal MoveTo",
       false},
      {"a weaker task that may not resume is dropped at once",
       {{kTaskNormal, 35, true}, {kTaskAttack, 90, false}},
       [](Bot& x) { x.StartTask(kTaskPause, 36.0f, -1, 0.0f, false); },
       "Normal Attack",
       true},
      {"a weaker resumable task stays on top",
       {{kTaskNormal, 35, true}, {kTaskAttack, 90, false}},
       [](Bot& x) { x.StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true); },
       "Normal Attack MoveTo",
       true},
      {"a stronger task goes on top and keeps what lies beneath",
       {{kTaskNormal, 35, true}, {kTaskPause, 36, false}},
       [](Bot& x) { x.StartTask(kTaskAttack, 90.0f, -1, 0.0f, false); },
       "Normal Pause Attack",
       false},
      {"raising a task beneath the top drops the others that may not resume",
       {{kTaskNormal, 35, true}, {kTaskPause, 36, false}, {kTaskMoveTo, 50, true}},
       [](Bot& x) { x.StartTask(kTaskPause, 60.0f, -1, 0.0f, false); },
       "Normal Pause MoveTo",
       true},
      {"Normal is never completed",
       {{kTaskNormal, 35, true}},
       [](Bot& x) { x.CompleteTask(kTaskNormal); },
       "Normal",
       false},
      {"completing the top pops it",
       {{kTaskNormal, 35, true}, {kTaskCamp, 37, true}, {kTaskMoveTo, 50, true}},
       [](Bot& x) { x.CompleteTask(kTaskMoveTo); },
       "Normal Camp",
       true},
      {"completing a kind that is not on the stack still prunes",
       {{kTaskNormal, 35, true}, {kTaskAttack, 90, false}, {kTaskPause, 36, false}},
       [](Bot& x) { x.CompleteTask(kTaskCamp); },
       "Normal Attack",
       true},
      {"completing a task from the middle keeps the order",
       {{kTaskNormal, 35, true}, {kTaskCamp, 37, true}, {kTaskMoveTo, 50, true}, {kTaskHunt, 80, false}},
       [](Bot& x) { x.CompleteTask(kTaskCamp); },
       "Normal MoveTo Hunt",
       false},
      {"a reset pops until a resumable task",
       {{kTaskNormal, 35, true}, {kTaskCamp, 37, true}, {kTaskPause, 36, false}, {kTaskMoveTo, 50, true}},
       [](Bot& x) { x.ResetTasks(); },
       "Normal Camp",
       true},
      {"a reset of Normal alone empties the stack",
       {{kTaskNormal, 35, true}},
       [](Bot& x) { x.ResetTasks(); },
       "",
       true},
  };
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(*b, c.before);
    b->goalNode = 7;
    b->path.clear();
    // The path gets one node before each operation, so finding it empty afterwards can only be the
    // operation's doing.
    b->path.push(1);
    c.operation(*b);
    EXPECT_EQ(KindsOf(*b), c.after);
    EXPECT_EQ(b->path.empty(), c.path_cleared);
  }
  // The next read of an emptied stack pushes a fresh Normal.
  EXPECT_EQ(b->GetCurrentTask().kind, kTaskNormal);
  // This relies on the reset of Normal alone being the last row, since that is what leaves the
  // stack empty. The new Normal is resumable at desire 35 and starts a fresh navigation timeout.
  EXPECT_FLOAT_EQ(b->GetCurrentTask().desire, 35.0f);
  EXPECT_TRUE(b->GetCurrentTask().resume);
  EXPECT_FALSE(b->navigationTimeout.passed());
}

// A start copies the top task's node into the goal, unless the debug goal is set, which then wins
// over the node asked for.
TEST_F(TaskStack, EveryStartSetsTheGoalFromTheTopOrTheDebugGoal) {
  Bot* b = AddBot("Goal");
  Lay(*b, {{kTaskNormal, 35, true}});
  b->StartTask(kTaskMoveTo, 50.0f, 2, 0.0f, true);
  EXPECT_EQ(b->goalNode, 2);
  // An unchanged start leaves the goal alone.
  b->goalNode = 9;
  // Node 9 is a marker that no start here asks for. It survives because kind, desire and node
  // equal the task already on top.
  b->StartTask(kTaskMoveTo, 50.0f, 2, 0.0f, true);
  EXPECT_EQ(b->goalNode, 9);
  cv("debug_goal").set(1.0f);
  b->StartTask(kTaskCamp, 37.0f, 0, 0.0f, true);
  EXPECT_EQ(b->goalNode, 1);
  // The desire differs from the earlier MoveTo, so this is a real change and not the repeat that
  // leaves the goal alone.
  b->StartTask(kTaskMoveTo, 55.0f, 2, 0.0f, true);
  EXPECT_EQ(b->goalNode, 1);
  cv("debug_goal").set(-1.0f);
  // The reaction choice's start keeps the node and end time of a task already on the stack.
  Lay(*b, {{kTaskNormal, 35, true}, {kTaskHunt, 60, false, 2}});
  b->tasks.last().time = 50.0f;
  // Node -1 and time 0 are passed in, but the last argument makes the stacked Hunt keep its node 2
  // and end time 50. Just the desire moves, from 60 to 70.
  b->StartTask(kTaskHunt, 70.0f, -1, 0.0f, false, true);
  EXPECT_EQ(b->tasks.last().data, 2);
  EXPECT_FLOAT_EQ(b->tasks.last().time, 50.0f);
  EXPECT_FLOAT_EQ(b->tasks.last().desire, 70.0f);
}

// The scene of the reaction choice: a bot at the origin, a human enemy far away, no teammates around.
class Selection : public BehaviourTest {
 public:
  void SetUp() override {
    BehaviourTest::SetUp();
    bot_ = AddBot("Chooser", 0);
    human_ = E().ConnectHuman("Enemy", "10.0.0.9");
    SetTeam(human_, 1);
    human_->v.health = 100.0f;
    human_->v.origin[0] = 5000.0f;
    // The table is refreshed once team, health and position are written, so that its record can
    // reflect them.
    ClientTable::instance().Refresh();
    item_ = Make("armoury_entity");
    Scene();
  }
  // The plain scene again: nothing seen, nothing remembered, nothing to pick up.
  void Scene() {
    Bot& b = *bot_;
    b.pickupItem = b.enemy = b.lastEnemy = nullptr;
    b.pickupType = 0;
    b.lastEnemyOrigin = tstd::Vec3D();
    b.blindTimer.clear();
    b.seekCoverTimer.clear();
    // The bot returns to the origin, which makes an x coordinate in the cases below equal to a
    // distance.
    std::memset(b.entity->v.origin, 0, sizeof b.entity->v.origin);
    b.entity->v.max_health = 100.0f;
    b.health = 100.0f;
    b.fear = 1.0f;
    b.aggression = 0.5f;
    b.personality = kPersonalityNormal;
    b.currentNode = -1;
    b.aliveTeammates = 0;
    b.aliveEnemies = 1;
    b.senseFlags = 0;
    b.enemySeenTime.start();
    b.enemyHeardTime.start();
    GameState::instance().round_middle = 0.0f;
    // Normal at 35 is the floor that any reaction has to beat.
    Lay(b, {{kTaskNormal, 35, true}});
  }
  // A pickup target that far along x.
  void PlaceItem(float x) {
    item_->v.origin[0] = x;
    bot_->pickupItem = item_;
    bot_->pickupType = 1;
  }
  void RememberEnemyAt(float x) {
    // Just the remembered enemy is set. The current enemy stays null, as hunting is for an enemy
    // out of sight.
    bot_->lastEnemy = human_;
    bot_->lastEnemyOrigin = tstd::Vec3D(x, 0, 0);
  }

  Bot* bot_ = nullptr;
  Edict* human_ = nullptr;
  Edict* item_ = nullptr;
};

// The pickup desires fit 500 minus a fifth of the distance, with a floor of 50: 480 at 100 units,
// 75 at 2125, and 50 at 3000 where the sum would be negative. Yet the largest number does not
// simply win, since Attack at 90 and Blind at 100 both beat a pickup worth 480.
TEST_F(Selection, TheStrongestReactionWinsByTheTieRules) {
  struct Case {
    const char* name;
    std::function<void(Selection&, Bot&)> scene;
    int32_t kind;
    float desire;
  };
  const std::vector<Case> cases = {
      {"a pickup 100 units away is wanted with 480", [](Selection& s, Bot&) { s.PlaceItem(100.0f); }, kTaskPickupItem,
       480.0f},
      {"a far pickup is still wanted with 50", [](Selection& s, Bot&) { s.PlaceItem(3000.0f); }, kTaskPickupItem,
       50.0f},
      {"a button to use is wanted with 51",
       [](Selection& s, Bot& b) {
         // At this distance an ordinary item would be worth 480. Type 5 brings it down to 51.
         s.PlaceItem(100.0f);
         b.pickupType = 5;
       },
       kTaskPickupItem, 51.0f},
      {"an enemy the bot can engage beats any pickup",
       [](Selection& s, Bot& b) {
         s.PlaceItem(100.0f);
         b.senseFlags = kSenseSee;
         // A close enemy whose engagement answer is still cached.
         b.enemy = s.human_;
         for (int i = 0; i < 3; ++i) s.human_->v.origin[i] = b.entity->v.origin[i] + (i == 0 ? 100.0f : 0.0f);
         b.canEngage = true;
         // The running timer keeps the prepared answer valid, so the selection uses it instead of
         // working out a new one.
         b.engageTimer.set(0.75f);
       },
       kTaskAttack, 90.0f},
      {"hunting 2048 units away with aggression 0.5 is worth 75",
       [](Selection& s, Bot&) { s.RememberEnemyAt(2048.0f); }, kTaskHunt, 75.0f},
      {"hunting wins a tie with a pickup",
       [](Selection& s, Bot&) {
         // 500 - 2125 / 5 = 75, exactly what the hunt is worth, so the tie rule alone decides.
         s.PlaceItem(2125.0f);
         s.RememberEnemyAt(2048.0f);
       },
       kTaskHunt, 75.0f},
      {"a careful bot does not hunt",
       [](Selection& s, Bot& b) {
         s.PlaceItem(2125.0f);
         s.RememberEnemyAt(2048.0f);
         // The scene is the same as in the tie before. The personality alone takes the hunt away
         // and leaves the pickup's 75.
         b.personality = kPersonalityCareful;
       },
       kTaskPickupItem, 75.0f},
      {"seeking cover when outnumbered and hurt",
       [](Selection& s, Bot& b) {
         s.RememberEnemyAt(2048.0f);
         b.enemy = s.human_;  // an enemy in sight: no hunt
         // Both halves of the condition are set: one teammate against two enemies, and health at
         // the bottom of its range.
         b.aliveTeammates = 1;
         b.aliveEnemies = 2;
         b.health = 0.0f;
       },
       kTaskSeekCover, 50.0f},
      {"seeking cover loses a tie with a pickup",
       [](Selection& s, Bot& b) {
         // At 3000 units the pickup sits on its floor of 50, level with cover's 50, and the pickup
         // wins.
         s.PlaceItem(3000.0f);
         s.RememberEnemyAt(2048.0f);
         b.enemy = s.human_;
         b.aliveTeammates = 1;
         b.aliveEnemies = 2;
         b.health = 0.0f;
       },
       kTaskPickupItem, 50.0f},
      {"cover stays shut while its timer runs",
       [](Selection& s, Bot& b) {
         s.RememberEnemyAt(2048.0f);
         b.enemy = s.human_;
         b.aliveTeammates = 1;
         b.aliveEnemies = 2;
         b.health = 0.0f;
         // The rest equals the scene that chose cover at 50. With cover shut and the visible enemy
         // ruling out a hunt, Normal is all that is left.
         b.seekCoverTimer.set(3.0f);
       },
       kTaskNormal, 35.0f},
      {"blindness beats everything",
       [](Selection& s, Bot& b) {
         s.PlaceItem(100.0f);
         b.senseFlags = kSenseSee;
         // Sight and a pickup worth 480 are both present, so blindness has to win against real
         // rivals.
         b.blindTimer.set(2.0f);
       },
       kTaskBlind, 100.0f},
      {"nothing to react to keeps Normal", [](Selection&, Bot&) {}, kTaskNormal, 35.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scene is reset before each case, so no enemy, item or timer carries over from the one
    // before.
    Scene();
    c.scene(*this, *bot_);
    bot_->SelectTask();
    EXPECT_EQ(bot_->GetCurrentTask().kind, c.kind);
    EXPECT_FLOAT_EQ(bot_->GetCurrentTask().desire, c.desire);
    // The pickup bit follows whether there is an item at all, even when another reaction wins.
    EXPECT_EQ((bot_->senseFlags & kSensePickup) != 0, bot_->pickupItem != nullptr);
  }
}

// Holds belong to single bits, not to the whole word: a press with hold 0 lasts until the next
// expiry call, while bits held for 0.5 s outlive it. The expiry must run once per think for this
// to work.
TEST_F(TaskStack, HeldButtonsRunOutAtTheThinkAfterTheirHold) {
  Bot* b = AddBot("Buttons");
  ButtonHolds& h = b->buttons;
  *h.word = 0;
  Bot::SetInputFlags(h, kButtonJump, 0.0f);
  Bot::SetInputFlags(h, kButtonDuck | kButtonAttack, 0.5f);
  EXPECT_EQ(*h.word, kButtonJump | kButtonDuck | kButtonAttack);
  // The next think: the unheld press is gone, the held ones stay.
  Advance(0.025f);
  Bot::ExpireInputFlags(h);
  EXPECT_EQ(*h.word, kButtonDuck | kButtonAttack);
  // Now 0.475 s have passed since the press, just short of the 0.5 s hold. The next step brings it
  // to 0.525 s and the bits go.
  Advance(0.45f);
  Bot::ExpireInputFlags(h);
  EXPECT_EQ(*h.word, kButtonDuck | kButtonAttack);
  Advance(0.05f);
  Bot::ExpireInputFlags(h);
  EXPECT_EQ(*h.word, 0);
  // A bit the game set in the word without a hold lasts one think too.
  *h.word = kButtonUse;
  // No hold was recorded for this bit, so it is treated like one that has already run out.
  Bot::ExpireInputFlags(h);
  EXPECT_EQ(*h.word, 0);
}

}  // namespace
}  // namespace bot::test
