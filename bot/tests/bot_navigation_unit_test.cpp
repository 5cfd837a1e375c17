// The bot's navigation state and task stack at their least, and the commands it issues for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game.h"
#include "engine/game_link.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Every command line the bot issued since the last clear, in order.
std::vector<std::string> g_commands;
// The command as its words: each ends in a zero of its own while the command runs.
void CaptureCommand(Edict*) {
  std::string line;
  // Joins the words with single spaces, so a whole command can be compared as one string.
  for (int64_t i = 0; i < game().argument_count; ++i) {
    if (i > 0) line.push_back(' ');
    line.append(game().command_arguments[i].data);
  }
  g_commands.push_back(line);
}

// Replaces the game's ClientCommand handler with CaptureCommand, so commands a bot issues are
// recorded and not carried out. The earlier handler is saved first and put back before the base
// fixture is torn down.
class Navigation : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    g_commands.clear();
    saved_ = game_link().entity_api.get<EntitySlot::ClientCommand>();
    game_link().entity_api.set<EntitySlot::ClientCommand>(&CaptureCommand);
  }
  void TearDown() override {
    game_link().entity_api.set<EntitySlot::ClientCommand>(saved_);
    BotWorldTest::TearDown();
  }
  EntitySlotInfo<EntitySlot::ClientCommand>::Signature* saved_ = nullptr;
};

TEST_F(Navigation, CurrentNodeHistoryAndTheTaskStack) {
  Bot* b = AddBot("Nav");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->path.capacity(), 3) << "min(node count, 4096) entries";
  EXPECT_EQ(b->scratchPath.capacity(), 3);
  // Previous nodes are kept newest first, five at most: after 4 to 9 the current node is 9 and the
  // history reads 8, 7, 6, 5, 4. Passing -1 returns -1 but changes neither.
  for (int32_t n : {4, 5, 6, 7, 8, 9}) EXPECT_EQ(b->SetCurrentNode(n), n);
  EXPECT_EQ(b->SetCurrentNode(-1), -1);
  EXPECT_EQ(b->currentNode, 9);
  EXPECT_EQ(std::vector<int32_t>(b->previousNodes, b->previousNodes + 5), (std::vector<int32_t>{8, 7, 6, 5, 4}));

  b->tasks.clear();
  // Asking for the current task on an empty stack pushes a Normal task with data -1, so there is a
  // task to refer to and the length becomes 1.
  Task& t = b->GetCurrentTask();
  EXPECT_EQ(t.kind, kTaskNormal);
  EXPECT_EQ(t.data, -1);
  EXPECT_EQ(b->tasks.length(), 1u);
  b->StartTask(kTaskCamp, 50.0f, 2, 0.0f, false);
  EXPECT_EQ(b->GetCurrentTask().kind, kTaskCamp);
  EXPECT_EQ(b->GetCurrentTask().data, 2);
  b->goalNode = 1;
  // Gives the path something left to walk, so that the reset has a path to drop as well as a goal
  // and a camp task.
  b->path.length = 2;
  b->ResetNavigation();
  EXPECT_EQ(b->goalNode, -1);
  EXPECT_EQ(b->path.remaining(), 0);
  EXPECT_EQ(b->GetCurrentTask().kind, kTaskNormal);
}

TEST_F(Navigation, AHelpRequestStartsTheDoubleJumpAndAnswers) {
  Bot* b = AddBot("Helper");
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  b->StartTask(kTaskCamp, 50.0f, 2, 0.0f, true);
  b->AcceptHelpRequest(human);
  ASSERT_EQ(b->tasks.length(), 2u);  // the reset stops at Normal
  EXPECT_EQ(b->tasks[0].kind, kTaskNormal);
  EXPECT_EQ(b->GetCurrentTask().kind, kTaskDoubleJump);
  EXPECT_EQ(b->GetCurrentTask().desire, 99.0f);
  EXPECT_EQ(b->helpUser, human);
  EXPECT_STREQ(b->lastSaid.text.c_str(), "Ok Human, i will help you!");
  EXPECT_TRUE(b->lastSaid.teamOnly) << "the answer goes to the team";
}

TEST_F(Navigation, WeaponDropsNeedALivingPlayerNearbyMoneyAndAPrimary) {
  Bot* b = AddBot("Dropper");
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  // Restores a state in which every condition holds. Each row then breaks one of them, so a
  // missing command can be traced to that condition alone.
  auto ready = [&] {
    g_commands.clear();
    human->v.health = 100.0f;
    human->v.deadflag = 0;
    human->v.movetype = 0;
    for (float& c : human->v.origin) c = 0.0f;
    for (float& c : b->entity->v.origin) c = 0.0f;
    human->v.origin[0] = 400.0f;
    // Exactly enough: 2000 passes and the row with 1999 does not. Likewise a distance of 400 is
    // accepted and 451 refused.
    b->money = 2000;
    // Weapons are a bit mask with the weapon number as the bit position.
    b->entity->v.weapons = 1 << 28;  // an ak47
    b->hasBomb = true;
  };
  struct Row {
    const char* what;
    void (*spoil)(Bot*, Edict*);
    // Expected commands for a plain request and for a bomb request. The bomb must be selected
    // before the drop, and even that request needs the money and the primary weapon.
    std::vector<std::string> plain, bomb;
  } rows[] = {
      {"all there", [](Bot*, Edict*) {}, {"drop"}, {"weapon_c4", "drop"}},
      {"poor", [](Bot* b, Edict*) { b->money = 1999; }, {}, {}},
      {"only a pistol", [](Bot* b, Edict*) { b->entity->v.weapons = 1 << 16; }, {}, {}},
      {"too far", [](Bot*, Edict* h) { h->v.origin[0] = 451.0f; }, {}, {}},
      {"dead player", [](Bot*, Edict* h) { h->v.health = 0.0f; }, {}, {}},
      {"no bomb", [](Bot* b, Edict*) { b->hasBomb = false; }, {"drop"}, {}},
  };
  for (const Row& r : rows) {
    ready();
    r.spoil(b, human);
    b->DropWeapon(human, false);
    EXPECT_EQ(g_commands, r.plain) << r.what;
    // Prepared afresh, since the first call may have changed the bot.
    ready();
    r.spoil(b, human);
    b->DropWeapon(human, true);
    EXPECT_EQ(g_commands, r.bomb) << r.what << " (bomb)";
  }
  g_commands.clear();
  // The %s has no matching argument, so treating the text as a format string would be undefined
  // behaviour.
  b->IssueCommand("say 100%s");
  EXPECT_EQ(g_commands, std::vector<std::string>{"say 100%s"}) << "taken literally";
}

}  // namespace
}  // namespace bot::test
