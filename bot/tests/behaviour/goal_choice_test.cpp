// Goal choice over seeded runs: the weapon's say in camping, the sniper list, hurrying, the terrorists' bomb guard,
// the counter-terrorists' bomb-site search, candidate sampling and random nodes outside walls-mode boxes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/game_flags.h"
#include "tests/behaviour/navigation_fixture.h"

namespace bot::test {
namespace {

using GoalChoice = NavigationTest;

// Five groups of four nodes, each group 1024 units from the next: T-only, CT-only, goal, camp and sniper nodes.
std::vector<HandNode> Lists() {
  const int32_t kinds[] = {TerroristOnly, CTOnly, Goal, Camp, Sniper};
  std::vector<HandNode> nodes;
  // Node numbers follow from the push order: node 4k + i belongs to group k, so 12 to 15 are the
  // camp nodes and 16 to 19 the sniper nodes. GroupOf relies on these runs of four.
  for (int k = 0; k < 5; ++k)
    for (int i = 0; i < 4; ++i) nodes.push_back({1024.0f * k, 128.0f * i, 36, kinds[k]});
  // One chain joins all twenty nodes both ways, across the group borders too, so each group can be
  // reached from node 0.
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    nodes[i].links.push_back(static_cast<int>(i + 1));
    nodes[i + 1].links.push_back(static_cast<int>(i));
  }
  return nodes;
}

// The negative case needs its own answer because integer division gives -1 / 4 = 0, which would
// count a missing goal as a T-only one. Node 13 gives 13 / 4 = 3, a camp node.
int GroupOf(int node) { return node < 0 ? -1 : node / 4; }

TEST_F(GoalChoice, KnivesPistolsAndShotgunsNeverCampAndSniperRiflesCampAtSniperNodes) {
  Lay(Lists());
  Bot* b = Placed("Chooser", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  struct Case {
    int32_t type;
    bool camps;
  } cases[] = {{kWeaponMelee, false}, {kWeaponPistol, false}, {kWeaponShotgun, false}, {kWeaponSniper, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    b->currentWeaponType = c.type;
    // Both the bot's own generator and the shared one are seeded, so the thousand choices come out
    // the same on each run and the bounds below cannot fail by chance.
    b->random.seed(11);
    tstd::RandomInstance().seed(12);
    std::map<int, int> groups;
    for (int i = 0; i < 1000; ++i) {
      // Each choice starts from node 0 again, with the current node emptied first. The generators
      // run on, which is what makes the thousand choices differ.
      b->currentNode = -1;
      b->SetCurrentNode(0);
      ++groups[GroupOf(b->ChooseGoal())];
    }
    // Reading a key that was not counted inserts a zero, so these checks also work for groups that
    // were not chosen at all.
    EXPECT_EQ(groups[-1], 0);
    EXPECT_EQ(groups[3], 0) << "camp goals of a sniper come from the sniper list, of the others never";
    // The bound is a loose floor, 50 of 1000, since the test cares that sniper nodes are chosen
    // and not about their exact share.
    if (c.camps) EXPECT_GT(groups[4], 50);
    else EXPECT_EQ(groups[4], 0);
  }
}

TEST_F(GoalChoice, OnlyBoldBotsHurryInTheLastHalfMinute) {
  Lay(Lists());
  Bot* b = Placed("Hurrier", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  b->entity->v.max_health = 100.0f;
  b->health = 100.0f;
  b->aggression = 0.6f;
  struct Case {
    int32_t personality;
    float left;  // seconds of the round
    // Inclusive bounds on the hurried answers out of 1000. Equal bounds demand a fixed answer,
    // while 400 to 600 describes a roll of about one half.
    int low, high;
  } cases[] = {{kPersonalityCareful, 20, 0, 0},
               {kPersonalityNormal, 20, 400, 600},
               {kPersonalityRusher, 20, 1000, 1000},
               {kPersonalityRusher, 40, 0, 0},
               {kPersonalityNormal, 40, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.personality) + " with " + std::to_string(c.left) + " s left");
    b->personality = c.personality;
    // The round end is an absolute engine time, so the seconds left are added to the present
    // clock. 20 falls inside the last half minute, 40 outside it.
    GameState::instance().round_end = E().globals()->time + c.left;
    b->random.seed(5);
    int hurried = 0;
    for (int i = 0; i < 1000; ++i) hurried += b->ShouldHurry() ? 1 : 0;
    EXPECT_GE(hurried, c.low);
    EXPECT_LE(hurried, c.high);
  }
  // A hurt or timid bot never hurries.
  b->personality = kPersonalityRusher;
  // With ten seconds left a healthy, bold rusher hurries, as the table showed. Health and
  // aggression are then lowered one at a time, so each refusal has a single cause.
  GameState::instance().round_end = E().globals()->time + 10.0f;
  b->health = 30.0f;
  EXPECT_FALSE(b->ShouldHurry());
  b->health = 100.0f;
  b->aggression = 0.4f;
  EXPECT_FALSE(b->ShouldHurry());
}

// Two bomb sites of three goal nodes each, 2048 units apart, joined by a corridor of plain nodes.
std::vector<HandNode> TwoSites() {
  std::vector<HandNode> nodes;
  for (int i = 0; i < 3; ++i) nodes.push_back({0, 100.0f * i, 36, Goal});     // site A: 0..2
  for (int i = 0; i < 3; ++i) nodes.push_back({2048, 100.0f * i, 36, Goal});  // site B: 3..5
  // The corridor nodes stand at x = 256 i, so node 6 is at 256 and node 12 at 1792, each one step
  // of 256 from its site.
  for (int i = 1; i < 8; ++i) nodes.push_back({256.0f * i, 0, 36});           // corridor: 6..12
  auto link = [&](int a, int b) {
    nodes[a].links.push_back(b);
    nodes[b].links.push_back(a);
  };
  link(0, 1), link(1, 2), link(3, 4), link(4, 5), link(0, 6), link(12, 3);
  for (int i = 6; i < 12; ++i) link(i, i + 1);
  return nodes;
}

TEST_F(GoalChoice, ATerroristTooLateForTheBombGuardSaysSoAndDoesNotCamp) {
  Lay(TwoSites());
  game().map_flags = MapBomb;
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  // This is the origin of node 4, the middle node of site B.
  state.bomb_position = tstd::Vec3D(2048, 100, 36);
  struct Case {
    const char* name;
    float plantedAgo;
    bool camps;
  } cases[] = {{"in time", 1.0f, true}, {"too late", 30.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case places a bot under its own name, since the guard choice marks the bot and would
    // otherwise carry over to the second case.
    Bot* b = Placed(c.camps ? "Guard" : "Late", 1024, 0, 36, 0);
    ASSERT_NE(b, nullptr);
    // Node 9 is the corridor node at x = (9 - 5) x 256 = 1024, where the bot was placed.
    b->SetCurrentNode(9);
    state.plant_time = E().globals()->time - c.plantedAgo;
    // Radio and messages are emptied first, so that a 27 found afterwards must come from this goal
    // choice.
    b->messageQueue.clear();
    b->queuedRadio = -1;
    b->aliveTeammates = 1;  // a call needs somebody to hear it; the think counts them, this test skips it
    int32_t goal = b->ChooseGoal();
    ASSERT_TRUE(graph().in_range(goal));
    // The choice is used up in both cases, even when the bot comes too late to take a post.
    EXPECT_TRUE(b->bombGuardChosen);
    if (c.camps) {
      EXPECT_EQ(KindsOf(*b), "Normal Camp MoveTo");
      // MoveTo lies on top of the stack, so the current task carries the node that was returned.
      EXPECT_EQ(b->GetCurrentTask().data, goal);
    } else {
      EXPECT_EQ(KindsOf(*b), "Normal");
      EXPECT_EQ(b->queuedRadio, 27) << "ShesGonnaBlow";
    }
  }
  // The game state and map flags outlive the test, so they are put back by hand for those that
  // follow.
  state.bomb_planted = false;
  game().map_flags = 0;
}

TEST_F(GoalChoice, ACounterTerroristThatFindsNoBombAtASiteMarksItAndTriesTheOther) {
  Lay(TwoSites());
  game().map_flags = MapBomb;
  GameState& state = GameState::instance();
  state.bomb_planted = true;
  state.bomb_position = tstd::Vec3D(2048, 100, 36);
  Bot* b = Placed("Searcher", 0, 0, 36, 1);
  ASSERT_NE(b, nullptr);
  b->difficulty = 0;  // never skips the sites near it
  // Standing on site A's first node, which is the task's node.
  b->tasks.clear();
  // The stack was just cleared, so this relies on GetCurrentTask handing back a task even then.
  b->GetCurrentTask().data = 0;
  // The path holds just the node the bot stands on, so Navigate reports the arrival at once.
  GivePath(b, {0});
  b->goalNode = 0;
  EXPECT_TRUE(b->Navigate());
  // Reaching one node marks its whole site. The set drops order and repeats, while nodes 3 to 5,
  // 2048 units away, must stay unmarked.
  std::set<int> searched(graph().searchedGoals.begin(), graph().searchedGoals.end());
  EXPECT_EQ(searched, (std::set<int>{0, 1, 2}));
  for (int i = 0; i < 50; ++i) {
    int32_t goal = b->ChooseGoal();
    EXPECT_GE(goal, 3);
    EXPECT_LE(goal, 5);
  }
  // A node already searched changes nothing when reached again.
  size_t count = graph().searchedGoals.length();
  b->SetCurrentNode(1);
  b->GetCurrentTask().data = 1;
  Put(b, 0, 100, 36);
  EXPECT_TRUE(b->Navigate());
  // The length is compared, not a set, because a set would hide a node entered twice.
  EXPECT_EQ(graph().searchedGoals.length(), count);
  state.bomb_planted = false;
  game().map_flags = 0;
}

TEST_F(GoalChoice, RandomNodesAvoidWallsModeBoxesAndEmptyListsGiveNone) {
  std::vector<HandNode> nodes;
  nodes.push_back({0, 0, 36, Camp});
  nodes.push_back({1000, 0, 36, Camp});
  Lay(nodes);
  EXPECT_EQ(graph().RandomNodeOfKind(0), -1) << "no T-only nodes";
  EXPECT_EQ(graph().RandomNodeOfKind(9), -1);
  // The box spans x from 900 to 1100 and so holds node 1 at x = 1000, but not node 0.
  ModeWalls::Box box{{900, -100, 0}, {1100, 100, 100}};
  ModeWalls::instance().Assign(&box, 1);
  tstd::RandomInstance().seed(3);
  int inside = 0;
  // Half the camp nodes lie inside, so eight draws in a row do so with a chance of 1 / 256. That
  // makes about 4 in 1000, and the limit of 12 leaves room for the seed.
  for (int i = 0; i < 1000; ++i) inside += graph().RandomNodeOfKind(3) == 1 ? 1 : 0;
  // Inside only when all eight draws land there: about 1000 / 256.
  EXPECT_LE(inside, 12);
  ModeWalls::instance().Reset();
  graph().nodes.clear();
  graph().InitNodeLists();
  EXPECT_EQ(graph().RandomNodeOfKind(6), -1);
}

TEST_F(GoalChoice, SamplingSkipsRecentGoalsTheirSurroundingsAndTheLastNodes) {
  // Node 0 a recent goal, node 1 within 512 of it, node 2 the previous goal, node 3 the previous node.
  std::vector<HandNode> nodes = {{0, 0, 36},    {400, 0, 36},  {2000, 0, 36}, {3000, 0, 36},
                                 {4000, 0, 36}, {5000, 0, 36}, {6000, 0, 36}, {7000, 0, 36}};
  Lay(nodes);
  Bot* b = Placed("Sampler", 9000, 0, 36);
  ASSERT_NE(b, nullptr);
  b->recentGoals.push_back(0);
  b->previousGoal = 2;
  b->previousNodes[0] = 3;
  const int32_t list[] = {0, 1, 2, 3, 4, 5, 6, 7};
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    tstd::RandomInstance().seed(seed);
    int32_t out[4] = {-1, -1, -1, -1};
    b->SampleGoalCandidates(list, 8, out);
    // Four fresh nodes compete for four places, so each seed must give the same set in some order.
    // A repeated node would make the set smaller than four.
    EXPECT_EQ(std::set<int>(out, out + 4), (std::set<int>{4, 5, 6, 7})) << seed;
  }
  // Too few fresh nodes: the rest are filled from the others.
  const int32_t few[] = {0, 1, 4};
  int32_t out[4] = {-1, -1, -1, -1};
  b->SampleGoalCandidates(few, 3, out);
  EXPECT_EQ(std::set<int>(out, out + 3), (std::set<int>{0, 1, 4}));
  // Nodes 0 and 1 are stale, as a recent goal and its neighbour 400 units off. They come in after
  // the fresh node, and the fourth place keeps its -1.
  EXPECT_EQ(out[0], 4) << "the fresh node first";
  EXPECT_EQ(out[3], -1);
}

TEST_F(GoalChoice, AGraphWithoutListsStillGivesAGoalAndAnEmptyGraphNone) {
  Lay({{0, 0, 36, 0, 0, {1}}, {300, 0, 36, 0, 0, {0}}});
  Bot* b = Placed("Plain", 0, 0, 36);
  ASSERT_NE(b, nullptr);
  for (int32_t type : {kWeaponRifle, kWeaponSniper, kWeaponMelee}) {
    b->currentWeaponType = type;
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(graph().in_range(b->ChooseGoal()));
  }
  graph().nodes.clear();
  // Buckets and lists are rebuilt after the nodes are cleared, as they would otherwise still name
  // nodes 0 and 1.
  graph().FillBuckets();
  graph().InitNodeLists();
  b->currentNode = -1;
  EXPECT_EQ(b->ChooseGoal(), -1);
  EXPECT_EQ(b->goalNode, -1);
}

TEST_F(GoalChoice, TheDroppedBombIsFoundByItsModelAndAShortModelNameMatchesNothing) {
  Lay(TwoSites());
  game().map_flags = MapBomb;
  Bot* b = Placed("Finder", 1024, 0, 36, 0);
  ASSERT_NE(b, nullptr);
  Edict* box = Make("weaponbox", "models/w_backpack.mdl");
  box->v.origin[0] = 2048, box->v.origin[1] = 200, box->v.origin[2] = 36;
  // The bomb starts on the bot's ignored list, so the search must find it in spite of that and
  // empty the list. It lies at the origin of node 5.
  b->ignoredItems.push(box);
  EXPECT_EQ(b->FindBestGoalWhenBombAction(), 5);
  EXPECT_EQ(b->droppedBombNode, 5);
  EXPECT_TRUE(b->ignoredItems.empty());
  // The new name is shorter than the part of a model path that tells the bomb, so the same entity
  // is no longer recognised.
  box->v.model = E().strings.Alloc("w_bp");
  b->droppedBombNode = -1;
  EXPECT_EQ(b->FindBestGoalWhenBombAction(), -1);
  EXPECT_EQ(b->droppedBombNode, -1);
  game().map_flags = 0;
}

}  // namespace
}  // namespace bot::test
