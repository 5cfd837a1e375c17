// The roster, bot creation and the bot life cycle against the test engine and a loaded fake game library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/control.h"
#include "server/hooks.h"
#include "tests/bot_world_fixture.h"
#include "tests/testengine/level_driver.h"

namespace bot::test {
namespace {

// Drives bots through their whole life: creation, connection, menu answers, rounds, kills, kicks
// and the level reset. The roster creates and looks up bots, each bot answers through the fake
// game library, and the engine log, messages and executed commands show what came out. A console
// kick only queues a command, so tests run a frame before they expect the bot to be gone. Teams
// are counted from 0 in the game state but from 1 in menus and console arguments. Events from the
// roster's callback gather in this shared list, which tests clear before use.
std::vector<RosterEvent> g_events;
// Copies the event, because the pointer is only known to hold during the call, while the tests
// read the list afterwards.
int32_t CollectEvent(const RosterEvent* event) {
  g_events.push_back(*event);
  return 0;
}

using Creation = BotWorldTest;

// Goes through the refusals one condition at a time: no graph, a changed graph, a stacked team.
// Only then does it let a creation succeed, which proves that the refusals left neither a bot nor
// a marked name.
TEST_F(Creation, ResultCodesPrintTheirMessagesAndLeaveNothingBehind) {
  config().bot_names.push(BotName{String("Alan"), -1});
  size_t console = E().log.Mark();
  graph().Reset();
  EXPECT_EQ(roster().CreateBot("", -1, -1, -1, 0, false), kNoGraph);
  // One node is enough for a graph to exist, so the changed flag alone causes the next refusal.
  // The result code is the same as for a missing graph, and only the console text tells them
  // apart.
  graph().nodes.push(Node{});
  graph().changed = true;
  EXPECT_EQ(roster().CreateBot("", -1, -1, -1, 0, false), kNoGraph);
  graph().changed = false;
  // Three terrorists and one counter-terrorist with a team limit of 2.
  for (int i = 0; i < 4; ++i)
    SetTeam(E().ConnectHuman(std::string("H").append(std::to_string(i)).c_str(), "10.0.0.1"), i < 3 ? 0 : 1);
  // Team 0 has three players against one, a lead of 2 that the limit of 2 does not allow another
  // bot to extend.
  EXPECT_EQ(roster().CreateBot("", -1, -1, 0, 0, false), kTeamStacked);
  EXPECT_EQ(E().log.ConsoleText(console),
            "There is no graph found. Cannot create bot.\nGraph has been changed. Load graph again...\n"
            "Desired team is stacked. Unable to proceed with bot creation.\n");
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(config().bot_names[0].used_by, -1);
  // The counter-terrorists are not stacked; without a team limit no team is.
  EXPECT_FALSE(roster().TeamIsStacked(1));
  cv("mp_limitteams").set(0.0f);
  EXPECT_FALSE(roster().TeamIsStacked(0));
  // A team number out of range is answered with false too.
  EXPECT_FALSE(roster().TeamIsStacked(7));
  cv("mp_limitteams").set(2.0f);
  console = E().log.Mark();
  EXPECT_EQ(roster().CreateBot("", -1, -1, 1, 0, false), kCreated);
  EXPECT_EQ(E().log.ConsoleText(console), "Connecting Bot...\n");
  // A name is marked with the bot's own zero-based index, not with its client number, which is one
  // higher.
  EXPECT_EQ(config().bot_names[0].used_by, roster().bots.head()->owner->index);
}

// Three names for two slots: the third creation has a free name to draw but no slot to put the bot
// in, so its name must stay unmarked.
TEST_F(Creation, NoFreeSlotLeavesNoNameMarked) {
  // The limit is set before the fixture is rebuilt, because SetUp creates the world with it. The
  // names follow afterwards, since they have to be in the configuration of the new world.
  max_clients_ = 2;
  TearDown();
  SetUp();
  config().bot_names.push(BotName{String("Alan"), -1});
  config().bot_names.push(BotName{String("Bert"), -1});
  config().bot_names.push(BotName{String("Carl"), -1});
  EXPECT_EQ(roster().CreateBot("", 1, 0, -1, 0, true), kCreated);
  EXPECT_EQ(roster().CreateBot("", 1, 0, -1, 0, true), kCreated);
  EXPECT_EQ(roster().CreateBot("", 1, 0, -1, 0, true), kNoFreeSlot);
  int marked = 0;
  for (const BotName& n : config().bot_names) marked += n.used_by >= 0 ? 1 : 0;
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(roster().count(), 2u);
  // The owning list must agree with the count, so the failed creation has left no bot object
  // behind.
  EXPECT_EQ(roster().ownedBots.length(), 2u);
}

TEST_F(Creation, DifficultyAndPersonalityChoices) {
  // A difficulty of 7 is out of range. The bot gets 3 or 4 by chance, and the variable is
  // rewritten to the value chosen, so that both agree.
  cv("difficulty").set(7.0f);
  ASSERT_EQ(roster().CreateBot("A", -1, 5, -1, 0, false), kCreated);
  Bot* a = roster().bots.tail()->owner;
  EXPECT_TRUE(a->difficulty == 3 || a->difficulty == 4);
  EXPECT_EQ(cv("difficulty").int_value(), a->difficulty);

  // The preference counts only when the request leaves the personality open with -1. Bot C asks
  // for 1 and becomes a rusher although careful is still preferred.
  cv("preferred_personality").set("careful");
  ASSERT_EQ(roster().CreateBot("B", 2, -1, -1, 0, true), kCreated);
  EXPECT_EQ(roster().bots.tail()->owner->personality, kPersonalityCareful);
  ASSERT_EQ(roster().CreateBot("C", 2, 1, -1, 0, true), kCreated);
  EXPECT_EQ(roster().bots.tail()->owner->personality, kPersonalityRusher);

  Bot* c = roster().bots.tail()->owner;
  // The bot was created with difficulty 2, so the 3 found afterwards was set by this call: a value
  // out of range becomes 3 instead of being ignored.
  c->SetDifficulty(7);
  EXPECT_EQ(c->difficulty, 3);
  c->SetDifficulty(-1);
  EXPECT_EQ(c->difficulty, 3);
  c->SetDifficulty(0);
  // The bot points into the configuration's difficulty table and holds no copy, so the address
  // must be that of entry 0.
  EXPECT_EQ(c->difficultyData, &config().difficulty[0]);
}

// A prefix is joined to the drawn name with one space. When the list has no free name left,
// creation still succeeds with a generated one.
TEST_F(Creation, NamesPrefixesAndFallbacks) {
  config().bot_names.push(BotName{String("Alan"), -1});
  cv("name_prefix").set("[B]");
  // The variable has to start at 1 for the later check to mean anything: creating a bot while a
  // prefix is set turns it to 0.
  ASSERT_EQ(cv("save_bots").int_value(), 1);
  ASSERT_EQ(roster().CreateBot("", 3, 0, -1, 0, true), kCreated);
  Bot* b = roster().bots.tail()->owner;
  EXPECT_STREQ(game().NetName(b->entity), "[B] Alan");
  EXPECT_EQ(cv("save_bots").int_value(), 0);
  EXPECT_EQ(config().bot_names[0].used_by, b->index);
  cv("name_prefix").set("");

  // The only name is in use: the fallback after at most two draws per entry.
  ASSERT_EQ(roster().CreateBot("", 3, 0, -1, 0, true), kCreated);
  std::string fallback = game().NetName(roster().bots.tail()->owner->entity);
  int a = 0, b2 = 0, consumed = 0;
  // The %n conversion is not counted in the result, so 2 means that both numbers were read. It
  // stores how many characters were used, and comparing that with the length rules out trailing
  // text.
  ASSERT_EQ(std::sscanf(fallback.c_str(), "trevin_%d.%d%n", &a, &b2, &consumed), 2) << fallback;
  EXPECT_EQ(static_cast<size_t>(consumed), fallback.size());
  for (int n : {a, b2}) EXPECT_TRUE(n >= 100 && n <= 10000) << n;
}

// Names end up inside quoted console commands, so quotes, semicolons and control characters are
// dropped wherever a name comes from, while spaces stay.
TEST_F(Creation, NamesCannotAddConsoleCommands) {
  // From a request, from the name list and through the prefix.
  cv("name_prefix").set("x;\"");
  config().bot_names.push(BotName{String("Ev\"il;quit\r\n"), -1});
  ASSERT_EQ(roster().CreateBot("", 3, 0, -1, 0, true), kCreated);
  Bot* listed = roster().bots.tail()->owner;
  // The prefix x;" is reduced to x and the listed name to Evilquit, joined by a space.
  EXPECT_STREQ(game().NetName(listed->entity), "x Evilquit");
  // The drawn entry is the one marked, though its text differs from the clean name.
  EXPECT_EQ(config().bot_names[0].used_by, listed->index);
  cv("name_prefix").set("");
  ASSERT_EQ(roster().CreateBot("a\"; quit; \"\x01", 3, 0, -1, 0, true), kCreated);
  Bot* b = roster().bots.tail()->owner;
  // The text keeps its last space: only the two quotes, the two semicolons and the control
  // character go.
  EXPECT_STREQ(game().NetName(b->entity), "a quit ");
  b->KickBot(false);
  LevelDriver(E()).Frames(1);
  // The name stands in quotes, so the console takes "a quit " with its spaces as a single argument
  // and quit is never a command of its own.
  EXPECT_EQ(E().commands.executed.back(), "kick \"a quit \"");
  EXPECT_EQ(roster().count(), 1u);
}

TEST_F(Creation, ANameThatCleansToNothingTakesTheFallbackAndTheBotCanBeKicked) {
  // The trailing %c would read any character after the second number and raise the result to 3, so
  // exactly 2 means that the name ends there.
  auto fallback = [](const std::string& name) {
    int a = 0, b = 0;
    char end = 0;
    return std::sscanf(name.c_str(), "trevin_%d.%d%c", &a, &b, &end) == 2 && a >= 100 && a <= 10000 && b >= 100 &&
           b <= 10000;
  };
  // Requested names (console, plug-in interface) and a name list line.
  for (const char* requested : {";", "\"", "\";\"", "\x01\x7f;", ""}) {
    config().bot_names.clear();
    // Only the empty request draws from the list. The one listed name also cleans to nothing, so
    // this round reaches the fallback by the other path.
    if (requested[0] == '\0') config().bot_names.push(BotName{String(";\";"), -1});
    ASSERT_EQ(roster().CreateBot(requested, 3, 0, -1, 0, true), kCreated) << requested;
    Bot* b = roster().bots.tail()->owner;
    const std::string name = game().NetName(b->entity);
    EXPECT_TRUE(fallback(name)) << "\"" << requested << "\" became \"" << name << "\"";
    b->KickBot(false);
    LevelDriver(E()).Frames(1);
    ASSERT_FALSE(E().commands.executed.empty()) << requested;
    std::string kick = "kick \"";
    kick.append(name).push_back('"');
    // The kick works by name, so an empty name would leave nothing to match. The generated name
    // must appear in the command exactly as the game knows it.
    EXPECT_EQ(E().commands.executed.back(), kick) << requested;
    // Each round ends with no bot left, so the next one starts from the same state and reads its
    // own bot at the tail.
    EXPECT_EQ(roster().count(), 0u) << requested;
  }
}

// Uses slot 1 as if a previous player had just left it, and checks that creation clears the old
// game data, prepares the entity and seeds the bot's random numbers from known values.
TEST_F(Creation, TheFakeClientIsSetUpAndTheBotReseeded) {
  static int game_object = 0;
  Edict* slot = E().edicts.At(1);
  // Any non-null pointer will do. The engine function must be called once to release it, and the
  // field must be null afterwards.
  slot->private_data = &game_object;  // left from the slot's previous player
  E().globals()->time = 123.75f;
  ASSERT_EQ(roster().CreateBot("Seeded", 3, 0, -1, 0, true), kCreated);
  Bot* b = roster().FindBotByIndex(1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->entity, slot);
  EXPECT_EQ(slot->private_data, nullptr);
  EXPECT_EQ(E().log.Count("FreeEntPrivateData"), 1);
  EXPECT_EQ(slot->v.containing_entity, slot);
  // Comparing the masked value with the mask itself demands both bits; a test for non-zero would
  // pass with one.
  EXPECT_EQ(slot->v.flags & 0x2008, 0x2008);
  EXPECT_EQ(b->index, 0);
  tstd::Random expected;
  // The seed takes whole seconds, so 123.75 counts as 123, and mixes the sum with the constant.
  // Equal states in all four words also show that no random number was drawn between seeding and
  // the end of creation.
  expected.seed((0ull + 123ull) ^ 0x9E3779B97F4A7C15ull);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(b->random.state(w), expected.state(w)) << w;
}

using LifeCycle = BotWorldTest;

// Follows one creation into the game: the player object is made, the connection is offered and
// accepted, the client is put in the server, and the bot then waits for its menus.
TEST_F(LifeCycle, ConstructionConnectsThroughTheGame) {
  cv("show_latency").set(1.0f);
  cv("show_avatars").set(1.0f);
  // An avatar has to exist for the *sid key to be written, and it comes last in the expected list.
  config().avatars.push(String("76561"));
  ASSERT_EQ(roster().CreateBot("Joiner", 2, 0, 0, 3, true), kCreated);
  Bot* b = roster().bots.tail()->owner;
  EXPECT_EQ(fake_->connect_calls, 1);
  EXPECT_EQ(fake_->put_in_server_calls, 1);
  EXPECT_STREQ(fake_->last_factory, "player");
  EXPECT_EQ(fake_->last_factory_vars, &b->entity->v);
  EXPECT_STREQ(fake_->last_connect_address, "127.0.0.101");
  // The whole list is compared, so an additional key or another order fails too. The leading 1 is
  // the client number.
  EXPECT_EQ(E().log.Args("SetClientKeyValue"),
            (std::vector<std::string>{"1, \"_kgui_menus\", \"0\"", "1, \"_ah\", \"0\"", "1, \"*bot\", \"1\"",
                                      "1, \"*sid\", \"76561\""}));
  EXPECT_TRUE(b->joinPending);
  EXPECT_EQ(b->menuState, MenuState::Idle);
  // The request says team 0, the bot stores 1: wanted teams are kept as the number to choose in
  // the team menu. The model is stored as given.
  EXPECT_EQ(b->wantedTeam, 1);
  EXPECT_EQ(b->wantedModel, 3);
  EXPECT_FALSE(b->refused);
  EXPECT_GE(b->chatReplyDelay, 3.8f);
  EXPECT_LE(b->chatReplyDelay, 10.0f);
  EXPECT_GE(b->voicePitch, 85);
  EXPECT_LE(b->voicePitch, 115);
  // For this bot of difficulty 2 that is 0.36 + 0.25 = 0.61.
  EXPECT_FLOAT_EQ(b->cooperation, 2 * 0.18f + 0.25f);
  EXPECT_GE(b->baseAggression, 0.4f);
  EXPECT_LT(b->baseAggression, 0.7f);
  // The planner and the node values are sized by the fixture's graph of three nodes when the bot
  // is constructed.
  EXPECT_EQ(b->planner.node_count(), 3);
  EXPECT_EQ(b->nodeValues.length(), 3u);
  // A dedicated server: the "127.0.0.%d" address with client index + 100, and the game's player object.
  EXPECT_EQ(E().log.Count("RunPlayerMove"), 0);
}

TEST_F(LifeCycle, ARefusedConnectionIsLoggedKickedAndKeptUntilTheDisconnection) {
  std::strncpy(fake_->reject_reason, "Banned from server", sizeof fake_->reject_reason - 1);
  size_t from = E().log.Mark();
  // A refusal by the game is not a failure of CreateBot. The bot object exists and is marked as
  // refused, so callers can't learn of it from the result code.
  ASSERT_EQ(roster().CreateBot("Outcast", 3, 0, -1, 0, true), kCreated);
  // Cleared once the refusal has happened, so that the fake library would accept later
  // connections.
  fake_->reject_reason[0] = '\0';
  Bot* b = roster().bots.tail()->owner;
  EXPECT_TRUE(b->refused);
  EXPECT_FALSE(b->joinPending);
  // A refused client must not be put in the server, and with no join pending it won't wait for
  // menus either.
  EXPECT_EQ(fake_->put_in_server_calls, 0);
  EXPECT_NE(b->entity->v.flags & kFlagKillMe, 0);
  EXPECT_NE(E().log.ConsoleText(from).find("Server refused 'Outcast' connection (Banned from server)"),
            std::string::npos);
  // The bot stays in the roster until the engine reports the disconnection. That happens in the
  // next frame, when the queued kick runs, and only then are the list, the owner and the slot
  // empty.
  EXPECT_EQ(roster().count(), 1u);
  LevelDriver(E()).Frames(1);
  EXPECT_EQ(E().commands.executed.back(), "kick \"Outcast\"");
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(roster().ownedBots.length(), 0u);
  EXPECT_EQ(roster().slots[0], nullptr);
}

TEST_F(LifeCycle, ThinkTimersAndTheMovementCommand) {
  Bot* b = AddBot("Mover");
  ASSERT_NE(b, nullptr);
  // The default period of 0.025 s is 40 thinks per second.
  EXPECT_FLOAT_EQ(b->thinkPeriod, 0.025f);
  SetCustom("UnlockThinkFPS", "yes");
  cv("think_fps").set(200.0f);
  b->ResetThinkTimers();
  // Even when unlocked, the rate stops at 90: the 200 asked for gives a period of 1/90 s, and the
  // slow think runs at a quarter of the rate.
  EXPECT_FLOAT_EQ(b->thinkPeriod, 1.0f / 90.0f);
  EXPECT_FLOAT_EQ(b->slowThinkPeriod, 4.0f / 90.0f);
  // The first think falls somewhere within one period from now, so only a range can be checked.
  EXPECT_GE(b->thinkTimer.time, tstd::engine_time());
  EXPECT_LE(b->thinkTimer.time, tstd::engine_time() + 1.0f / 90.0f);
  game().flags.set(GameFlag::Legacy);
  b->ResetThinkTimers();
  // With the Legacy flag the period is zero, whatever rate is set.
  EXPECT_EQ(b->thinkPeriod, 0.0f);
  game().flags.assign(0);
  SetCustom("UnlockThinkFPS", "no");

  // The first command only gives the later ones a time to measure from; its own duration is not
  // checked.
  b->RunPlayerMove();
  Advance(0.3f);
  b->secondaryPressPending = true;
  *b->buttons.word = 1;
  b->RunPlayerMove();
  // The round-start secondary mode presses Fire2 for this one command.
  EXPECT_EQ(*b->buttons.word, 0x801);
  EXPECT_EQ(b->lastButtons, 0x801);
  EXPECT_FALSE(b->secondaryPressPending);
  Advance(0.0004f);
  b->RunPlayerMove();
  std::vector<std::string> msec = LastFields("RunPlayerMove");
  ASSERT_EQ(msec.size(), 3u);
  // The duration is limited at both ends: 300 ms is sent as 255, the most one byte holds, and 0.4
  // ms is raised to 1, so a command never carries zero.
  EXPECT_EQ(msec[1], "255");
  EXPECT_EQ(msec[2], "1");
  EXPECT_EQ(b->starvedFrames, 1);  // the 300 ms frame came late
}

TEST_F(LifeCycle, TheMenusAreAnswered) {
  ASSERT_EQ(roster().CreateBot("Blue", 3, 0, 1, 0, true), kCreated);  // request team 1: counter-terrorists
  Bot* b = roster().bots.tail()->owner;
  ClientTable::instance().Refresh();
  // The test sets the menu state by hand, in place of the game's menu message, and Update then
  // answers it.
  b->menuState = MenuState::TeamMenu;
  b->Update();
  // Team 1 counted from zero is choice 2 in the menu.
  EXPECT_STREQ(game().command_text, "menuselect 2");
  EXPECT_EQ(fake_->client_command_calls, 1);
  // The fake command's arguments are gone once the game has handled it, so a later command does
  // not read them.
  EXPECT_EQ(game().argument_count, 0);
  cv("botskin_ct").set(9.0f);
  SetTeam(b->entity, 1);
  b->menuState = MenuState::ClassMenu;
  // Set again so that the check below proves that the class answer is what ends the join.
  b->joinPending = true;
  b->Update();
  EXPECT_STREQ(game().command_text, "menuselect 4");  // limited to the 4 models
  EXPECT_FALSE(b->joinPending);

  // "ct" decides for a bot of any team; "any" balances by the player counts.
  cv("join_team").set("ct");
  ASSERT_EQ(roster().CreateBot("Any", 3, 0, -1, 0, true), kCreated);
  Bot* any = roster().bots.tail()->owner;
  any->menuState = MenuState::TeamMenu;
  any->Update();
  EXPECT_STREQ(game().command_text, "menuselect 2");
  cv("join_team").set("any");
  ASSERT_EQ(roster().CreateBot("Even", 3, 0, -1, 0, true), kCreated);
  Bot* even = roster().bots.tail()->owner;
  // With two players on team 1 and none on team 0, balancing has only one answer, choice 1.
  SetTeam(any->entity, 1);  // two counter-terrorists, no terrorist
  even->menuState = MenuState::TeamMenu;
  even->Update();
  EXPECT_STREQ(game().command_text, "menuselect 1");
}

// The limit is off while the bot is created and on while it joins. This reaches the second check,
// made by the waiting bot itself, because the first would have refused the creation.
TEST_F(LifeCycle, AStackedTeamKicksTheJoiningBot) {
  for (int i = 0; i < 2; ++i)
    SetTeam(E().ConnectHuman(std::string("T").append(std::to_string(i)).c_str(), "10.0.0.1"), 0);
  cv("mp_limitteams").set(0.0f);
  ASSERT_EQ(roster().CreateBot("Late", 3, 0, 0, 0, true), kCreated);
  cv("mp_limitteams").set(2.0f);
  Bot* b = roster().bots.tail()->owner;
  SetTeam(b->entity, 2);  // a spectator stays in the idle menu state
  size_t from = E().log.Mark();
  // The bot looks at its team while it waits, so it gets several updates to notice that team 0 is
  // full and give up.
  for (int i = 0; i < 4; ++i) b->Update();
  EXPECT_NE(E().log.ConsoleText(from).find("Could not add bot to the game: Team is stacked"), std::string::npos);
  EXPECT_TRUE(b->released);
}

TEST_F(LifeCycle, KickReleasesOnceAndTheEngineDropSilencesTheNotice) {
  roster().chatEventCallback = &CollectEvent;
  g_events.clear();
  Bot* b = AddBot("Kicked");
  // AddBot was given the name directly, so the list entry is added and marked by hand to see
  // whether the release frees it.
  config().bot_names.push(BotName{String("Kicked"), b->index});
  size_t from = E().log.Mark();
  b->KickBot(false);
  EXPECT_EQ(E().log.ConsoleText(from), "Bot 'Kicked' kicked.\n");
  EXPECT_TRUE(b->released);
  EXPECT_EQ(config().bot_names[0].used_by, -1);
  EXPECT_EQ(b->entity->v.flags & kFlagFakeClient, 0);
  EXPECT_NE(b->entity->v.flags & kFlagDormant, 0);
  // A second release must do nothing: the event list still holds one entry afterwards.
  b->Release(false);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].kind, 2);
  // Subject is the client number, one above the bot's index. The other value is 1 for a kick;
  // releases without one report 0.
  EXPECT_EQ(g_events[0].subject, 1);
  EXPECT_EQ(g_events[0].other, 1);
  EXPECT_EQ(g_events[0].fromBot, 1);
  // A released bot is no client the kick may touch again.
  b->KickBot(false);
  // The text is read from the same mark as before, so a second notice would show up here.
  EXPECT_EQ(E().log.ConsoleText(from), "Bot 'Kicked' kicked.\n");
  LevelDriver(E()).Frames(1);
  EXPECT_EQ(roster().count(), 0u);
}

// Calls the entity hook as the engine would when it frees an entity. The owner of that entity is
// released, and other bots drop what they remember of it, so no pointer to a freed player stays in
// use.
TEST_F(LifeCycle, FreeingABotsOwnEntityReleasesItAndOtherBotsForgetIt) {
  roster().chatEventCallback = &CollectEvent;
  g_events.clear();
  Bot* hunter = AddBot("Hunter");
  Bot* prey = AddBot("Prey");
  config().bot_names.push(BotName{String("Prey"), prey->index});
  // Sets four references to the same entity at once, because each has to be cleared on its own.
  // The victim's position and time belong to the last of them and must go with it.
  hunter->enemy = hunter->lastEnemy = hunter->target = hunter->lastVictim = prey->entity;
  hunter->lastVictimPosition = tstd::Vec3D(1, 2, 3);
  hunter->lastVictimTime = 42.0f;
  NewDllFunctions hooks{};
  WriteNewDllHooks(hooks);
  // The hook is fetched from the table written for the engine, so the test also proves that it is
  // installed.
  auto release = hooks.get<NewDllSlot::OnFreeEntPrivateData>();
  ASSERT_NE(release, nullptr);
  int game_calls = fake_->free_private_calls;
  release(prey->entity);
  EXPECT_EQ(fake_->free_private_calls, game_calls + 1);  // the game frees its own data as usual
  EXPECT_EQ(hunter->enemy, nullptr);
  EXPECT_EQ(hunter->lastEnemy, nullptr);
  EXPECT_EQ(hunter->target, nullptr);
  EXPECT_EQ(hunter->lastVictim, nullptr);
  EXPECT_EQ(hunter->lastVictimPosition.length_sq(), 0.0f);
  EXPECT_EQ(hunter->lastVictimTime, 0.0f);
  EXPECT_FALSE(hunter->released);
  // The bot whose own entity it was is released: not kicked, its name free, its entity marked.
  EXPECT_TRUE(prey->released);
  EXPECT_EQ(config().bot_names[0].used_by, -1);
  EXPECT_EQ(prey->entity->v.flags & kFlagFakeClient, 0);
  EXPECT_NE(prey->entity->v.flags & kFlagDormant, 0);
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].kind, 2);
  EXPECT_EQ(g_events[0].subject, prey->index + 1);
  EXPECT_EQ(g_events[0].other, 0);
  // Any other entity leaves every bot as it was.
  hunter->enemy = prey->entity;
  release(Make("info_target"));
  EXPECT_EQ(hunter->enemy, prey->entity);
  EXPECT_FALSE(hunter->released);
  EXPECT_EQ(g_events.size(), 1u);
}

TEST_F(LifeCycle, VoiceIconsGoOffWhenTheirClipEndsAndWhenTheBotLeaves) {
  const int voice = E().messages.Register("BotVoice", -1);
  MessageIds::instance().Register("BotVoice", voice);
  game().flags.assign(static_cast<uint32_t>(GameFlag::BotVoice));
  cv("radio_mode").set(2.0f);
  Bot* b = AddBot("Talker");
  Edict* listening = E().ConnectHuman("Listening", "10.0.0.3");
  Edict* heard = E().ConnectHuman("Heard", "10.0.0.4");
  ClientTable::instance().Refresh();
  // The icons are kept per listener and indexed by the speaker's client number, hence index + 1.
  // References let the test see changes made inside the table.
  ClientEntry::VoiceIcon& still = ClientTable::instance().find(listening)->voiceIcons[b->index + 1];
  ClientEntry::VoiceIcon& ended = ClientTable::instance().find(heard)->voiceIcons[b->index + 1];
  const float now = tstd::engine_time();
  // Both icons show, but one clip runs for 5 more seconds and the other ended a second ago. A new
  // round may remove only the second.
  still = {2, now + 5.0f};
  ended = {2, now - 1.0f};
  // Reads the voice messages from a given position on, so that each step sees only its own. It
  // also checks that each one has status 0, meaning off.
  auto offs = [&](size_t from) {
    std::vector<std::pair<Edict*, int>> out;  // to whom, for which player; status off only
    std::vector<Message> all = E().messages.OfType(voice);
    for (size_t i = from; i < all.size(); ++i) {
      EXPECT_EQ(all[i].Int(0), 0);
      out.push_back({all[i].target, all[i].Int(1)});
    }
    return out;
  };
  // A new round takes off the icons whose clip has ended.
  b->NewRound();
  EXPECT_EQ(offs(0), (std::vector<std::pair<Edict*, int>>{{heard, b->index + 1}}));
  EXPECT_EQ(ended.flags & 2, 0);
  EXPECT_EQ(ended.hideTime, 0.0f);
  EXPECT_EQ(still.flags & 2, 2);
  // The bot that leaves takes off every icon it still shows.
  size_t mark = E().messages.OfType(voice).size();
  b->KickBot(false);
  // The listener whose icon went off earlier gets no second message.
  EXPECT_EQ(offs(mark), (std::vector<std::pair<Edict*, int>>{{listening, b->index + 1}}));
  EXPECT_EQ(still.flags & 2, 0);
  EXPECT_EQ(still.hideTime, 0.0f);
  // The radio mode, the game flags and the message numbers are shared state outside the bot, so
  // they are put back after use.
  cv("radio_mode").Revert();
  game().flags.assign(0);
  MessageIds::instance().ForgetEngineIds();
}

// Runs each row for 200 rounds, since the call is left to chance: a row that allows it must call
// in about half of them, and the others must stay silent throughout.
TEST_F(LifeCycle, TheRoundStartCallNeedsTeammatesAHumanRoleAndRadioOrChatterRoom) {
  Bot* b = AddBot("Caller");
  config().chatter[86].clear();
  struct Case {
    const char* what;
    int radio_mode;
    bool voice;  // chatter engine with a chatter bank
    int teammates;
    bool non_human;
    bool calls;    // about half of the rounds
    bool by_menu;  // the call goes out by the radio menu
  } cases[] = {
      {"radio", 1, false, 2, false, true, true},
      {"chatter", 2, true, 2, false, true, false},
      {"chatter mode without a bank", 2, false, 2, false, true, true},
      {"radio off", 0, true, 2, false, false, false},
      {"nobody to hear it", 1, false, 0, false, false, false},
      {"a zombie", 1, false, 2, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv("radio_mode").set(static_cast<float>(c.radio_mode));
    game().flags.assign(c.voice ? static_cast<uint32_t>(GameFlag::BotVoice) : 0u);
    config().chatter[86].clear();
    // The first number, 3.0, is the time before the clip may be repeated; it comes back below in
    // chatterNextTime.
    if (c.voice) config().chatter[86].push(ChatterSound{String("letsgo"), 3.0f, 1.0f});
    b->aliveTeammates = c.teammates;
    b->nonHumanRole = c.non_human;
    int calls = 0;
    for (int round = 0; round < 200; ++round) {
      // Cleared by hand each round, so that a true value must come from this round's call.
      b->forceRadioMenu = false;
      b->NewRound();
      bool queued = false;
      for (size_t i = 0; i < b->messageQueue.length(); ++i) queued = queued || b->messageQueue[i] == 200;
      // The queued message 200 and radio number 86 must come and go together. One left over from
      // the round before would be counted again and push the total over its limit.
      EXPECT_EQ(queued, b->queuedRadio == 86);
      if (!queued) continue;
      ++calls;
      EXPECT_EQ(b->forceRadioMenu, c.by_menu);
      if (c.voice && c.radio_mode == 2) {
        EXPECT_FLOAT_EQ(b->chatterNextTime[86], tstd::engine_time() + 3.0f);
      }
    }
    if (c.calls) {
      // Around 100 calls are expected from 200 even chances, with a spread of about 7, so limits
      // 40 away practically never fail by bad luck.
      EXPECT_GT(calls, 60);
      EXPECT_LT(calls, 140);
    } else {
      EXPECT_EQ(calls, 0);
    }
  }
  config().chatter[86].clear();
  cv("radio_mode").Revert();
  game().flags.assign(0);
}

class DedicatedLifeCycle : public BotWorldTest {
 protected:
  // The flag has to be set before the base SetUp runs, because that is where the test world is
  // built.
  void SetUp() override {
    resfds_ = true;
    BotWorldTest::SetUp();
  }
};

TEST_F(DedicatedLifeCycle, TheEngineDropsKickedAndRefusedBotsWithoutAConsoleKick) {
  Bot* b = AddBot("Quiet");
  size_t from = E().log.Mark();
  b->KickBot(false);  // the bot is gone when this returns
  EXPECT_EQ(E().log.ConsoleText(from), "");
  // The engine records the reason for the drop, not the bot's name.
  EXPECT_EQ(E().dropped_by_sfds, std::vector<std::string>{"Kicked"});
  EXPECT_EQ(roster().count(), 0u);
  // No kick command was run, so the bot went through the direct drop and no frame is needed before
  // the checks.
  EXPECT_TRUE(E().commands.executed.empty());

  std::strncpy(fake_->reject_reason, "Server is full", sizeof fake_->reject_reason - 1);
  // The result is still kCreated although the refused bot is gone on return, so a caller must not
  // assume that a new bot stands at the tail. The game's reason is passed on as the reason for the
  // drop.
  ASSERT_EQ(roster().CreateBot("Refused", 3, 0, -1, 0, true), kCreated);
  fake_->reject_reason[0] = '\0';
  EXPECT_EQ(E().dropped_by_sfds.back(), "Server is full");
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(roster().ownedBots.length(), 0u);
}

TEST_F(LifeCycle, NewRoundDecisions) {
  Bot* b = AddBot("Rounder", 1, 3, kPersonalityRusher);
  b->fear = 0.1f;
  b->aggression = 0.9f;
  cv("whose_your_daddy").set(1.0f);
  cv("ignore_enemies_after_spawn_time").set(4.0f);
  // A bot that died in the last round starts with no weapon in hand, and its flashlight is full
  // again.
  b->alive = false;
  b->currentWeapon = 28;
  b->flashlightBattery = 12;
  b->NewRound();
  EXPECT_EQ(b->team, 1);
  EXPECT_TRUE(b->roundPlan == 0 || b->roundPlan == 1);
  EXPECT_FLOAT_EQ(b->baseReactionTime, 0.05f);
  EXPECT_FLOAT_EQ(b->reactionTime, 0.095f);
  EXPECT_EQ(b->currentWeapon, 0);
  EXPECT_EQ(b->flashlightBattery, 100);
  EXPECT_FLOAT_EQ(b->ignoreEnemiesTimer.time, tstd::engine_time() + 4.0f);
  EXPECT_GE(b->radioObeyPercent, 0);
  EXPECT_LE(b->radioObeyPercent, 95);
  ASSERT_GE(b->messageQueue.length(), 1u);
  EXPECT_EQ(b->messageQueue[0], 100);
  cv("debug_goal").set(5.0f);
  // Without a debug goal the plan may be 0 or 1, so one round could give 0 by chance. Twenty in a
  // row show that the goal forces it.
  for (int i = 0; i < 20; ++i) {
    b->NewRound();
    EXPECT_EQ(b->roundPlan, 0);
  }
}

using Roster = BotWorldTest;

// A plain bot's priority is its client number, so no two are equal. An offset puts bots with the
// bomb or a move task above plain ones, and whatever is not a bot above both.
TEST_F(Roster, LookUpsAndPriorities) {
  Bot* a = AddBot("A");
  Bot* b = AddBot("B");
  EXPECT_EQ(roster().FindBot(a->entity), a);
  EXPECT_EQ(roster().FindBotByIndex(2), b);
  EXPECT_EQ(roster().GetBotPriority(a->entity), 1);
  b->hasBomb = true;
  EXPECT_EQ(roster().GetBotPriority(b->entity), 2 + 1024);
  b->hasBomb = false;
  // The bomb is taken away first, so the same 1024 now comes from the task alone.
  b->StartTask(kTaskMoveTo, 50.0f, -1, 0.0f, true);
  EXPECT_EQ(roster().GetBotPriority(b->entity), 2 + 1024);
  Edict* human = E().ConnectHuman("Human", "10.0.0.2");
  EXPECT_EQ(roster().GetBotPriority(human), 3 + 2048);
  // The world is entity 0, so only the offset of 2048 is left.
  EXPECT_EQ(roster().GetBotPriority(game().world), 2048);
  Edict* far = Make("info_target");
  EXPECT_EQ(roster().FindBot(far), nullptr);
  EXPECT_EQ(roster().GetBotPriority(far), E().edicts.IndexOf(far) + 2048);
}

// Shows where a queued request gets its values: from saved profiles, taken in order, or from
// console arguments, where an asterisk or an empty text leaves a choice open as -1.
TEST_F(Roster, QueueingTakesSavedProfiles) {
  BotRequest saved;
  saved.name.assign("Saved");
  saved.difficulty = 1;
  saved.personality = 2;
  saved.team = 1;
  saved.model = 3;
  saved.difficultyGiven = true;
  roster().savedProfiles.push_back(std::move(saved));
  BotRequest second;
  second.name.assign("Second");
  second.difficulty = 4;
  roster().savedProfiles.push_back(std::move(second));

  // The profile had a difficulty, team and model, but at save_bots 1 they are dropped and left
  // open. At 2, the next profile keeps its difficulty of 4.
  roster().QueueRequest(false);  // save_bots 1: the name only
  const BotRequest& first = roster().creationQueue.last();
  EXPECT_STREQ(first.name.c_str(), "Saved");
  EXPECT_EQ(first.difficulty, -1);
  EXPECT_EQ(first.team, -1);
  cv("save_bots").set(2.0f);
  roster().QueueRequest(false);
  const BotRequest& full = roster().creationQueue.last();
  EXPECT_STREQ(full.name.c_str(), "Second");
  EXPECT_EQ(full.difficulty, 4);
  // The order is name, difficulty, personality, team, model. Difficulty 9 is stored as typed but
  // not counted as given, and team 2 becomes 1, counted from zero.
  roster().AddBotFromArguments("Named", "9", "*", "2", "");
  const BotRequest& args = roster().creationQueue.last();
  EXPECT_TRUE(args.manual);
  EXPECT_STREQ(args.name.c_str(), "Named");
  EXPECT_EQ(args.difficulty, 9);
  EXPECT_FALSE(args.difficultyGiven);
  EXPECT_EQ(args.personality, -1);
  EXPECT_EQ(args.team, 1);
  EXPECT_EQ(args.model, -1);
  roster().AddBotFromArguments("*", "2", "1", "1", "4");
  const BotRequest& t = roster().creationQueue.last();
  EXPECT_TRUE(t.name.empty());
  EXPECT_EQ(t.team, 0);
  EXPECT_TRUE(t.difficultyGiven);
  EXPECT_EQ(roster().creationQueue.length(), 4u);
}

// The kick order is dead bots first, then the lowest frags, then the earliest. Released bots are
// passed over even while they are still in the list.
TEST_F(Roster, KickOrders) {
  Bot* a = AddBot("A", 0);
  Bot* b = AddBot("B", 0);
  Bot* c = AddBot("C", 1);
  a->entity->v.frags = 5;
  b->entity->v.frags = 1;
  c->entity->v.frags = 1;
  // The lowest frags, the earliest of equal ones.
  cv("quota").set(0.0f);
  EXPECT_TRUE(roster().KickRandom(true, 3));
  EXPECT_TRUE(b->released);
  // The quota was already 0 and must not fall below it.
  EXPECT_EQ(cv("quota").int_value(), 0);
  // A dead bot first, whatever its frags.
  a->alive = false;
  cv("quota").set(4.0f);
  EXPECT_TRUE(roster().KickRandom(true, 3));
  EXPECT_TRUE(a->released);
  // The dead bot went first with 5 frags although a living one had 1, and the quota dropped from 4
  // to 3, so that the place is not filled again.
  EXPECT_EQ(cv("quota").int_value(), 3);
  // The engine has dropped neither yet: the next kick takes the bot left, then none is left to take.
  EXPECT_EQ(roster().count(), 3u);
  EXPECT_TRUE(roster().KickRandom(true, 3));
  EXPECT_TRUE(c->released);
  EXPECT_EQ(cv("quota").int_value(), 2);
  // With nobody left to kick the result is false and the quota stays at 2.
  EXPECT_FALSE(roster().KickRandom(true, 3));
  EXPECT_FALSE(roster().KickRandomForBalance(true));
  EXPECT_EQ(cv("quota").int_value(), 2);
  LevelDriver(E()).Frames(1);
  EXPECT_EQ(roster().count(), 0u);
}

// Team 0 has two bots against one, so the kick must come from it although the bot on team 1 has
// fewer frags.
TEST_F(Roster, KickForBalanceTakesTheLargerTeamOrAny) {
  Bot* t1 = AddBot("T1", 0);
  Bot* t2 = AddBot("T2", 0);
  Bot* ct = AddBot("CT", 1);
  ct->entity->v.frags = -3;  // would be first on any team
  EXPECT_TRUE(roster().KickRandomForBalance(false));
  EXPECT_FALSE(ct->released);
  EXPECT_TRUE(t1->released || t2->released);
  // The frame lets the engine drop the bot and the refresh updates the team counts. Without both,
  // the next call would still see two against one.
  LevelDriver(E()).Frames(1);
  ClientTable::instance().Refresh();
  // One each: any team, so the lowest frags.
  EXPECT_TRUE(roster().KickRandomForBalance(false));
  EXPECT_TRUE(ct->released);
}

TEST_F(Roster, RemoveAllKillAllAndFill) {
  AddBot("A");
  AddBot("B", 1);
  // A pending request would bring a bot back after the removal, so RemoveAll has to empty the
  // queue as well.
  roster().QueueRequest(true);
  size_t from = E().log.Mark();
  cv("quota").set(2.0f);
  roster().RemoveAll(true, true, false);
  EXPECT_EQ(E().log.ConsoleText(from), "Bots are removed from server.\n");
  EXPECT_EQ(cv("quota").int_value(), 0);
  EXPECT_TRUE(roster().creationQueue.empty());
  // The pause is still running, which keeps the quota pass from acting right after the removal.
  EXPECT_FALSE(roster().quotaPauseDeadline.passed());
  LevelDriver(E()).Frames(1);
  EXPECT_EQ(roster().count(), 0u);

  // 10 slots, 2 humans, 3 bots: 4 requests and one slot stays free.
  max_clients_ = 10;
  TearDown();
  SetUp();
  cv("autovacate").set(0.0f);
  E().ConnectHuman("H1", "10.0.0.1");
  E().ConnectHuman("H2", "10.0.0.2");
  for (const char* n : {"A", "B", "C"}) AddBot(n);
  ClientTable::instance().Refresh();
  from = E().log.Mark();
  // Five of ten slots are taken, so five are free and one is kept: four requests. Team 2 becomes 1
  // counted from zero, and a difficulty of 7 does not count as given.
  roster().FillServer(2, -1, 7, -1);
  EXPECT_EQ(roster().creationQueue.length(), 4u);
  EXPECT_EQ(roster().creationQueue.front().team, 1);
  EXPECT_FALSE(roster().creationQueue.front().difficultyGiven);
  // Filling one side makes the teams uneven, so the team limit has to be off or the requests would
  // be refused as stacked.
  EXPECT_EQ(cv("mp_limitteams").int_value(), 0);
  EXPECT_EQ(E().log.ConsoleText(from), "Fill server with CTs bots...\n");
  for (const char* n : {"D", "E", "F", "G", "H"}) AddBot(n);
  ClientTable::instance().Refresh();
  from = E().log.Mark();
  // Two humans and eight bots fill the ten slots, so the call must end without even its message.
  roster().FillServer(1, -1, -1, 2);
  EXPECT_EQ(E().log.ConsoleText(from), "");
}

TEST_F(Roster, KillBotGoesThroughTheTriggerHurtCreditedToTheWeapon) {
  Bot* b = AddBot("Victim");
  b->currentWeapon = 28;
  b->entity->v.armorvalue = 50.0f;
  int death = E().messages.Number("DeathMsg");
  roster().KillBot(b);
  ASSERT_NE(roster().hurtEntity, nullptr);
  EXPECT_EQ(b->entity->v.health, 0.0f);
  EXPECT_STREQ(fake_->last_damage_type, "16");
  // The damage is 600, far above what the health and the 50 armour can absorb, so one touch is
  // enough.
  EXPECT_FLOAT_EQ(roster().hurtEntity->v.dmg, 4.0f * 150.0f);
  EXPECT_NE(roster().hurtEntity->v.effects & kEffectNoDraw, 0);
  std::vector<Message> deaths = E().messages.OfType(death);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].Int(0), 1);  // the bot's own weapon
  EXPECT_EQ(deaths[0].Int(1), 1);
  // The bot holds weapon 28, and the death message names it as the rifle, not the hurt entity that
  // did the damage.
  EXPECT_EQ(deaths[0].Text(3), "weapon_ak47");
  // Dead bots are not killed again; the entity is reused.
  Edict* hurt = roster().hurtEntity;
  roster().KillBot(b);
  EXPECT_EQ(E().messages.OfType(death).size(), 1u);
  Bot* c = AddBot("Second");
  size_t from = E().log.Mark();
  // Team -1 means either side. The first bot is already dead, so only the second one dies, through
  // the same entity.
  roster().KillAll(-1, false);
  EXPECT_EQ(roster().hurtEntity, hurt);
  EXPECT_EQ(c->entity->v.health, 0.0f);
  EXPECT_EQ(E().log.ConsoleText(from), "All bots died...\n");
}

// Creating the hurt entity can fail when no entity is free. The bot is then killed with the game's
// own kill call instead.
TEST_F(Roster, KillBotFallsBackToTheClientKillWithoutAnEntity) {
  Bot* b = AddBot("Victim");
  // Takes every free entity, so the allocation inside KillBot has to fail.
  while (E().edicts.Allocate() != nullptr) {
  }
  roster().KillBot(b);
  EXPECT_EQ(roster().hurtEntity, nullptr);
  EXPECT_EQ(fake_->client_kill_calls, 1);
  EXPECT_EQ(b->entity->v.health, 0.0f);
}

// Compares the table as exact text, because the padding and tabs are part of the output. Frags of
// 2.7 are printed as 2: the fraction is cut, not rounded.
TEST_F(Roster, ListBotsByteForByte) {
  Bot* a = AddBot("Alan", 1, 4, kPersonalityNormal);
  a->entity->v.frags = 2.7f;
  a->alive = false;
  size_t from = E().log.Mark();
  roster().ListBots();
  EXPECT_EQ(E().log.ConsoleText(from),
            "index\tname               \tpersonality\tteam\tdiff\tfrag\tdeaths\talive\ttimeleft\n"
            "[0 ]\tAlan                  \tnormal    \tCT \t4  \t2  \t0  \tno \tunlimited\n"
            "1 bots\n");
  cv("rotate_bots").set(1.0f);
  // With rotation on, the last column shows the seconds until the stay timer ends in place of
  // unlimited.
  a->stayTimer.time = tstd::engine_time() + 42.0f;
  from = E().log.Mark();
  roster().ListBots();
  EXPECT_NE(E().log.ConsoleText(from).find("\tno \t42  secs\n"), std::string::npos);
}

// Each mode must set the teams of the weapons afresh. Calling knife, rifle and standard in a row
// shows that what one mode switched off comes back in the next.
TEST_F(Roster, WeaponModes) {
  auto teams_of = [](const char* name) {
    for (size_t i = 0; i < config().weapons.length(); ++i)
      if (config().weapons[i].name.equals(name))
        return std::pair<int, int>(config().weapons[i].team_standard, config().weapons[i].team_as);
    // No weapon uses -9 here, so a misspelled name fails the comparison instead of passing as a
    // weapon that is switched off with -1.
    return std::pair<int, int>(-9, -9);
  };
  size_t from = E().log.Mark();
  roster().SetWeaponMode(1);
  EXPECT_EQ(cv("jasonmode").int_value(), 1);
  EXPECT_EQ(teams_of("weapon_ak47"), std::make_pair(-1, -1));
  roster().SetWeaponMode(5);
  EXPECT_EQ(teams_of("weapon_famas"), std::make_pair(1, 2));
  EXPECT_EQ(teams_of("weapon_sg552"), std::make_pair(0, -1));
  EXPECT_EQ(teams_of("weapon_awp"), std::make_pair(-1, -1));
  roster().SetWeaponMode(0);
  EXPECT_EQ(cv("jasonmode").int_value(), 0);
  EXPECT_EQ(teams_of("weapon_shield"), std::make_pair(1, 2));
  EXPECT_EQ(teams_of("weapon_g3sg1"), std::make_pair(0, -1));
  // An unknown mode falls back to standard and prints the standard message a second time.
  roster().SetWeaponMode(9);
  EXPECT_EQ(E().log.ConsoleText(from),
            "Knife weapon mode selected.\nRifle weapon mode selected.\nStandard weapon mode selected.\n"
            "Standard weapon mode selected.\n");
}

// A bot that drops out is remembered so that it can return with the same settings. One that was
// rotated out is left out of the list, or the rotation would bring it straight back.
TEST_F(Roster, DisconnectionSavesProfilesUnlessRotatedOut) {
  cv("save_bots").set(2.0f);
  Bot* a = AddBot("Keeper", 1, 2, kPersonalityCareful);
  a->wantedModel = 3;
  Bot* b = AddBot("Rotated");
  b->rotatedOut = true;
  E().DropClient(a->entity);
  E().DropClient(b->entity);
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(roster().ownedBots.length(), 0u);
  ASSERT_EQ(roster().savedProfiles.length(), 1u);
  const BotRequest& p = roster().savedProfiles.front();
  EXPECT_FALSE(p.manual);
  EXPECT_STREQ(p.name.c_str(), "Keeper");
  EXPECT_EQ(p.difficulty, 2);
  EXPECT_EQ(p.personality, kPersonalityCareful);
  EXPECT_EQ(p.team, 1);
  // The saved model is the one the bot wanted, set by hand above.
  EXPECT_EQ(p.model, 3);
  // A human's disconnection touches no bot; a known commanding entity is forgotten.
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  // The pointer must not outlive the player, so the disconnection clears it.
  control().commanding = human;
  E().DropClient(human);
  EXPECT_EQ(control().commanding, nullptr);
}

// Tells apart what a new round clears and what a level reset clears. Each value is set to
// something else first, so that the change, or its absence, can be seen.
TEST_F(Roster, RoundAndLevelResets) {
  Bot* a = AddBot("A", 0);
  roster().teams[0].objectiveCallMade = true;
  roster().teams[1].sightings[2].time = 5.0f;
  roster().teams[1].lastMessageKind = 4;
  roster().roundEventFlags = 0;
  roster().autokillDeadline.set(3.0f);
  a->flashlightBattery = 1.0f;
  GameState::instance().OnNewRound();
  EXPECT_FALSE(roster().teams[0].objectiveCallMade);
  EXPECT_EQ(roster().teams[1].sightings[2].time, 0.0f);
  // The kind of the last message is the one team value set here that outlives a round.
  EXPECT_EQ(roster().teams[1].lastMessageKind, 4);
  EXPECT_EQ(roster().roundEventFlags, 6u);
  EXPECT_TRUE(roster().autokillDeadline.passed());
  EXPECT_EQ(a->flashlightBattery, 100.0f);

  roster().OnRoundWon(0);
  EXPECT_EQ(roster().lastWinnerTeam, 0);
  EXPECT_TRUE(GameState::instance().round_ended);

  roster().chatEventCallback = &CollectEvent;
  g_events.clear();
  roster().QueueRequest(true);
  roster().ResetForLevel();
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(roster().ownedBots.length(), 0u);
  EXPECT_EQ(roster().slots[0], nullptr);
  EXPECT_EQ(roster().lastWinnerTeam, -1);
  // The bots are destroyed but the queued request survives, so it can be carried out on the next
  // level.
  EXPECT_EQ(roster().creationQueue.length(), 1u);
  ASSERT_EQ(g_events.size(), 1u);
  // A release by the level reset is not reported as a kick.
  EXPECT_EQ(g_events[0].other, 0);
}

TEST_F(Roster, FakeAuthIdsAndPlayTimes) {
  Bot* bob = AddBot("Bob");
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  // Null for a human leaves the real identity alone.
  EXPECT_EQ(roster().GetFakeAuthId(human), nullptr);
  EXPECT_STREQ(roster().GetFakeAuthId(bob->entity), "BOT");
  cv("enable_fake_skyportids").set(1.0f);
  ASSERT_EQ(roster().CreateBot("Alan", 3, 0, -1, 0, true), kCreated);
  // The expected text is fixed, so the same name must give the same identity each time.
  EXPECT_STREQ(roster().GetFakeAuthId(roster().bots.tail()->owner->entity), "SKYPORT_0:1:13130240");

  float t = roster().GetFakePlayTime("Bobby", -5.0f);
  // The play time lies between 0.2 * 30 and 0.8 * 240 minutes, from 360 to 11520 seconds; one
  // second of slack covers rounding.
  EXPECT_GE(t, 0.2f * 30.0f * 60.0f - 1.0f);
  EXPECT_LE(t, 0.8f * 240.0f * 60.0f + 1.0f);
  // A name matches when it begins with a bot's whole name, as Bobby does with Bob. Bo is too short
  // and Carl fits none, so both get the caller's own value back.
  EXPECT_EQ(roster().GetFakePlayTime("Bo", -5.0f), -5.0f);
  EXPECT_EQ(roster().GetFakePlayTime("Carl", -5.0f), -5.0f);
}

TEST_F(Roster, TheKillNoticeTellsTheVictimsTeamAndTheCallback) {
  roster().chatEventCallback = &CollectEvent;
  g_events.clear();
  Bot* killer = AddBot("Killer", 0);
  Bot* victim = AddBot("Victim", 1);
  Bot* friend_of_victim = AddBot("Avenger", 1, 4);
  // Puts the killer 1000 units away, beyond the 384 at which the pause after a kill is left out.
  killer->entity->v.origin[0] = 1000.0f;
  // Starts without a recent sighting, so that taking the killer as enemy comes from the notice.
  friend_of_victim->enemySeenTime.clear();
  roster().OnKill(killer->entity, victim->entity);
  EXPECT_EQ(killer->lastVictim, victim->entity);
  EXPECT_FALSE(killer->pauseDeadline.passed());  // more than 384 units away
  EXPECT_FALSE(victim->alive);
  EXPECT_EQ(friend_of_victim->enemy, killer->entity);
  EXPECT_EQ(roster().teams[1].sightings[0].entity, killer->entity);
  ASSERT_EQ(g_events.size(), 2u);  // the victim's spawn handling, then the kill
  EXPECT_EQ(g_events[0].kind, 1);
  EXPECT_EQ(g_events[0].subject, 2);
  EXPECT_EQ(g_events[0].other, 1);
}

TEST_F(Roster, ATeammateThatSeesTheVictimCommentsOnTheKill) {
  Bot* teammate = AddBot("Witness", 0);
  Bot* victim = AddBot("Victim", 1);
  Edict* human = E().ConnectHuman("Shooter", "10.0.0.1");
  SetTeam(human, 0);
  human->v.health = 100.0f;
  // The victim stands 500 units away along x, so the wall added later from 200 to 220 lies between
  // the two.
  victim->entity->v.origin[0] = 500.0f;
  teammate->aliveTeammates = 1;  // the shooter; counted by the think, which this test does not run
  size_t before = teammate->messageQueue.length();
  roster().OnKill(human, victim->entity);
  ASSERT_EQ(teammate->messageQueue.length(), before + 1);
  EXPECT_EQ(teammate->messageQueue.last(), 200);
  EXPECT_EQ(teammate->queuedRadio, 76);
  // A wall between them: no word (once the memo's earlier clear trace has aged out).
  E().world.Add({{200, -50, -50}, {220, 50, 50}});
  Advance(0.2f);
  roster().OnKill(human, victim->entity);
  EXPECT_EQ(teammate->messageQueue.length(), before + 1);
  // A team kill: nothing either.
  E().world = BoxWorld();
  roster().OnKill(human, teammate->entity);
  EXPECT_EQ(teammate->messageQueue.length(), before + 1);
}

// Five queued requests become five bots that answer their menus; one dies, one is kicked, the level reset
// destroys the rest.
TEST_F(Roster, AScriptedScene) {
  for (const char* n : {"Alan", "Bert", "Carl", "Dave", "Ezra"}) config().bot_names.push(BotName{String(n), -1});
  for (int i = 0; i < 5; ++i) roster().QueueRequest(true);
  // Drains the queue directly instead of waiting for Maintain, which would space the bots out over
  // time.
  while (!roster().creationQueue.empty()) {
    BotRequest r = roster().creationQueue.pop_front();
    ASSERT_EQ(roster().CreateBot(r.name.c_str(), r.difficulty, r.personality, r.team, r.model, r.difficultyGiven),
              kCreated);
  }
  EXPECT_EQ(roster().count(), 5u);
  EXPECT_EQ(fake_->connect_calls, 5);
  ClientTable::instance().Refresh();
  for (Bot* b : roster().bots) {
    b->menuState = MenuState::TeamMenu;
    b->Update();
    EXPECT_TRUE(std::string(game().command_text) == "menuselect 1" ||
                std::string(game().command_text) == "menuselect 2");
    // The open team request was settled when the menu was answered, so wantedTeam is now 1 or 2.
    // The game counts from zero, hence the subtraction.
    SetTeam(b->entity, b->wantedTeam - 1);
    b->menuState = MenuState::ClassMenu;
    b->Update();
    EXPECT_FALSE(b->joinPending);
    // The fake game does not spawn the bots here, so life, health and the damage setting are given
    // by hand. KillBot needs them to have something to kill.
    b->alive = true;
    b->entity->v.health = 100.0f;
    b->entity->v.takedamage = 2.0f;
  }
  // Two commands per bot, one for the team and one for the class.
  EXPECT_EQ(fake_->client_command_calls, 10);
  size_t from = E().log.Mark();
  roster().ListBots();
  EXPECT_NE(E().log.ConsoleText(from).find("\n5 bots\n"), std::string::npos);

  Bot* dies = roster().bots.head()->owner;
  roster().KillBot(dies);
  EXPECT_EQ(dies->entity->v.health, 0.0f);
  Bot* kicked = roster().bots.tail()->owner;
  kicked->KickBot(false);
  LevelDriver(E()).Frames(2);
  // Dying does not remove a bot from the roster, so only the kicked one is missing. Its profile is
  // the single one saved.
  EXPECT_EQ(roster().count(), 4u);
  EXPECT_EQ(roster().savedProfiles.length(), 1u);
  roster().ResetForLevel();
  EXPECT_EQ(roster().count(), 0u);
  EXPECT_EQ(roster().ownedBots.length(), 0u);
}

}  // namespace
}  // namespace bot::test
