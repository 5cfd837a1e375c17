// The bot management commands from the server console: adding, kicking, removing, killing, fill, vote, modes,
// version, list, the console-variable listing and file, and the custom values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "engine/convar.h"
#include "tests/console_command_fixture.h"

namespace bot::test {
namespace {

// Each test types console lines through the fixture, compares the reply lines, and then looks at
// what the command left behind: queued bot requests, quota and other variables, kick lines, open
// menus or a written file. Commands to the engine wait in a queue until it is run, and the record
// of executed ones keeps growing during a test, so later checks count from an earlier total. A
// second fixture built on this one adds a game folder, saves the variables into it and finally
// runs the saved lines as commands to see the values return.
class Management : public ConsoleCommandTest {
 protected:
  // The index must be below the queue's length, so the tests assert the length before they read an
  // entry.
  const BotRequest& Queued(size_t i) { return roster().creationQueue[i]; }
  // The kick lines the console has run so far.
  std::vector<std::string> Kicks() {
    // Kick lines are only queued by the command, so the queue has to run before the record is
    // read. Nothing is cleared here: the result holds the kicks since the start of the test,
    // oldest first.
    E().commands.RunQueue();
    std::vector<std::string> out;
    for (const std::string& l : E().commands.executed)
      if (l.rfind("kick ", 0) == 0) out.push_back(l);
    return out;
  }
  // Copies n entries starting at from; from + n must not exceed the size of the list.
  static std::vector<std::string> Slice(const std::vector<std::string>& all, size_t from, size_t n) {
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from + n));
  }
};

TEST_F(Management, AddIsRefusedWithoutAUsableGraphAndItsAliasesOverrideTheArguments) {
  const std::vector<std::string> refused = Lines({"There is no graph found or graph is changed. Cannot create bot."});
  // The two refusals are tried apart: first with the changed flag set, then with the flag clear
  // but no nodes. The eight nodes added afterwards let the lines of the table through.
  graph().changed = true;
  EXPECT_EQ(Type("tn add 1 2 1"), refused);
  graph().changed = false;
  graph().nodes.clear();
  EXPECT_EQ(Type("tn add"), refused);
  EXPECT_TRUE(roster().creationQueue.empty());
  for (int i = 0; i < 8; ++i) graph().nodes.push(Node{});

  // A typed team counts from 1 and a queued one from 0, so the 2 in "tn add * * 2 * *" is queued
  // as 1; -1 stands for random or not given. In "tn addbot_t 3 0 2 4 Zed" the alias replaces the
  // typed 2 with team 0, while 3, 0, 4 and Zed keep their places as difficulty, personality, model
  // and name.
  struct Case {
    const char* line;
    int difficulty, personality, team, model;
    const char* name;
  } cases[] = {
      {"tn add_ct 1 2 1", 1, 2, 1, -1, ""},  // the alias wins over the team typed
      {"tn addbot_t 3 0 2 4 Zed", 3, 0, 0, 4, "Zed"},
      {"tn addhs 0", 4, 1, -1, -1, ""},  // the 0 typed is replaced
      {"tn addhs_t", 4, 1, 0, -1, ""},
      {"tn add * * 2 * *", -1, -1, 1, -1, ""},       // "*" is random
      {"tn add x y z 1 2 3 4 5", 0, 0, -1, 1, "2"},  // words read as 0, arguments past the name dropped
  };
  for (const Case& k : cases) {
    // Emptied for each line, so that entry 0 is the request this line made. A successful add
    // queues the request and prints nothing.
    roster().creationQueue.clear();
    EXPECT_TRUE(Type(k.line).empty()) << k.line;
    ASSERT_EQ(roster().creationQueue.length(), 1u) << k.line;
    const BotRequest& r = Queued(0);
    EXPECT_EQ(r.difficulty, k.difficulty) << k.line;
    EXPECT_EQ(r.personality, k.personality) << k.line;
    EXPECT_EQ(r.team, k.team) << k.line;
    EXPECT_EQ(r.model, k.model) << k.line;
    EXPECT_STREQ(r.name.c_str(), k.name) << k.line;
    EXPECT_TRUE(r.manual);
  }
}

TEST_F(Management, KickByTeamLowersTheQuotaButNeverBelowZero) {
  Bot* t = AddBot("Tee", 0);
  ASSERT_NE(t, nullptr);
  // The quota starts at 3. The kick_ct that finds no bot must leave it there, and the kick of Cee
  // lowers it to 2.
  SetVar("tn_quota", "3");
  EXPECT_TRUE(Type("tn kick_ct").empty());  // no counter-terrorist bot: nothing happens
  EXPECT_EQ(Text("tn_quota"), "3");
  EXPECT_TRUE(Kicks().empty());

  Bot* ct = AddBot("Cee", 1);
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(Type("tn kick 2"), Lines({"Bot 'Cee' kicked."}));  // the team as a number
  EXPECT_EQ(Kicks(), std::vector<std::string>{"kick \"Cee\""});
  EXPECT_EQ(Value("tn_quota"), 2.0f);

  // With the quota already at 0 the bot is still kicked, but the quota stays at 0 instead of going
  // to -1.
  SetVar("tn_quota", "0");
  EXPECT_EQ(Type("tn kick_t"), Lines({"Bot 'Tee' kicked."}));
  // Two, because the earlier kick of Cee is still in the record.
  EXPECT_EQ(Kicks().size(), 2u);
  EXPECT_EQ(Value("tn_quota"), 0.0f);

  // Kicks before the engine has dropped the first bot: each takes another bot, or none once the team is empty,
  // and only a bot that goes lowers the quota.
  ASSERT_NE(AddBot("C1", 1), nullptr);
  ASSERT_NE(AddBot("C2", 1), nullptr);
  // Three kicks are typed against two bots, so the quota goes from 5 to 3 and not to 2.
  SetVar("tn_quota", "5");
  EXPECT_EQ(Type("tn kick_ct"), Lines({"Bot 'C1' kicked."}));
  EXPECT_EQ(Type("tn kick_ct"), Lines({"Bot 'C2' kicked."}));
  EXPECT_TRUE(Type("tn kick_ct").empty());
  EXPECT_EQ(Value("tn_quota"), 3.0f);
  // Entries 0 and 1 are the kicks of Cee and Tee from above; the two new ones follow them.
  EXPECT_EQ(Slice(Kicks(), 2, 2), (std::vector<std::string>{"kick \"C1\"", "kick \"C2\""}));
  EXPECT_EQ(roster().count(), 0u);
}

TEST_F(Management, RemoveBotsOfATeamSetsTheQuotaToTheBotsLeft) {
  size_t kicks = 0;
  // Four spellings of the same request, which must have the same effect. The kick record is not
  // reset between passes, so kicks carries the total over and each pass may add exactly one.
  for (const char* line : {"tn removebots instant ct", "tn removebots ct", "tn kickall_ct", "tn removebots 2"}) {
    SCOPED_TRACE(line);
    // Each pass starts from an empty roster and builds the same three bots, since the pass before
    // has already kicked its C1.
    roster().ResetForLevel();
    ResetSingletons();
    ASSERT_NE(AddBot("T1", 0), nullptr);
    ASSERT_NE(AddBot("T2", 0), nullptr);
    ASSERT_NE(AddBot("C1", 1), nullptr);
    // Set well above the number of bots, to tell setting from lowering: taking one off would give
    // 8, while the two terrorists left give 2.
    SetVar("tn_quota", "9");
    // A request still waiting must go too, or the queue could bring in another bot after the
    // removal.
    BotRequest pending;
    roster().creationQueue.push_back(std::move(pending));
    EXPECT_TRUE(Type(line).empty());  // silent kicks
    std::vector<std::string> now = Kicks();
    ASSERT_EQ(now.size(), kicks + 1);
    EXPECT_EQ(now.back(), "kick \"C1\"");
    kicks = now.size();
    EXPECT_EQ(Value("tn_quota"), 2.0f);
    EXPECT_TRUE(roster().creationQueue.empty());
    // The deadline must still lie ahead once the command has run.
    EXPECT_FALSE(roster().quotaPauseDeadline.passed());
  }
  // Without a team every bot goes and the quota with them.
  EXPECT_EQ(Type("tn removebots instant"), Lines({"Bots are removed from server."}));
  EXPECT_EQ(Value("tn_quota"), 0.0f);
  // The two extra kicks are T1 and T2, left over from the last pass of the loop.
  EXPECT_EQ(Kicks().size(), kicks + 2);
}

TEST_F(Management, KillReadsSilentFromTheThirdArgument) {
  Bot* t = AddBot("Tee", 0);
  Bot* ct = AddBot("Cee", 1);
  ASSERT_TRUE(t != nullptr && ct != nullptr);
  // The fake game's counter only grows, so the checks compare with this starting value. Each kill
  // without a team adds 2, one call for each bot.
  int kills = fake_->client_kill_calls;
  EXPECT_EQ(Type("tn kill silent"), Lines({"All bots died..."}));  // no team, and argument 3 is empty
  EXPECT_EQ(fake_->client_kill_calls, kills + 2);
  // Counting "tn" as argument 0, "silently" is argument 3. It suppresses the reply although it is
  // not exactly "silent".
  EXPECT_TRUE(Type("tn kill all silently").empty());
  EXPECT_EQ(fake_->client_kill_calls, kills + 4);

  // A team: the roster kills that team's living bots.
  t->entity->v.deadflag = 0;
  t->entity->v.health = 100.0f;
  ct->entity->v.deadflag = 0;
  ct->entity->v.health = 100.0f;
  // Both bots were made alive by hand just before, so a dead Tee beside a living Cee shows that
  // the team was respected.
  EXPECT_TRUE(Type("tn kill t silent").empty());
  EXPECT_FALSE(game().IsAlive(t->entity));
  EXPECT_TRUE(game().IsAlive(ct->entity));
  EXPECT_EQ(Type("tn kill_ct"), Lines({"All bots died..."}));
  EXPECT_FALSE(game().IsAlive(ct->entity));
}

TEST_F(Management, FillVoteWeaponsAndFunRead) {
  EXPECT_EQ(Type("tn fill").size(), 3u);  // usage
  // The order is team, count, difficulty, personality: team 2 is queued as 1, the 3 gives three
  // requests, and 4 and 1 go into each request.
  EXPECT_EQ(Type("tn fill 2 3 4 1"), Lines({"Fill server with CTs bots..."}));
  ASSERT_EQ(roster().creationQueue.length(), 3u);
  EXPECT_EQ(Queued(0).team, 1);
  EXPECT_EQ(Queued(0).difficulty, 4);
  EXPECT_EQ(Queued(0).personality, 1);
  roster().creationQueue.clear();
  Type("tn fill ct 1");  // a team word reads as 0: any team, defaults for the rest
  ASSERT_EQ(roster().creationQueue.length(), 1u);
  EXPECT_EQ(Queued(0).team, -1);
  EXPECT_EQ(Queued(0).difficulty, -1);
  EXPECT_EQ(Queued(0).personality, -1);

  Bot* b = AddBot("Voter", 0);
  ASSERT_NE(b, nullptr);
  // Starts at 7 so that a vote for map 0 is seen to be stored and is not mistaken for an untouched
  // field.
  b->voteMapIndex = 7;
  EXPECT_EQ(Type("tn vote 0"), Lines({"All dead bots will vote for map #0."}));
  EXPECT_EQ(b->voteMapIndex, 0);
  EXPECT_EQ(Type("tn votemap 12"), Lines({"All dead bots will vote for map #12."}));
  EXPECT_EQ(b->voteMapIndex, 12);
  EXPECT_EQ(Type("tn vote").size(), 3u);

  const std::string usage = "Incorrect usage of \"tn weapons\" command. Correct usage is:\n";
  // Using at(0) makes a missing reply fail the test with an exception instead of reading past the
  // end of an empty list.
  EXPECT_EQ(Type("tn weapons Rifle").at(0), usage);  // names are case-sensitive
  EXPECT_EQ(Type("tn weapons").at(0), usage);
  EXPECT_EQ(Type("tn weapons rifle"), Lines({"Rifle weapon mode selected."}));
  EXPECT_EQ(Value("tn_jasonmode"), 0.0f);
  EXPECT_EQ(Type("tn weaponmode knife"), Lines({"Knife weapon mode selected."}));
  EXPECT_EQ(Value("tn_jasonmode"), 1.0f);

  // Starts from another mode so that the change shows. The typed word may have mixed case, but the
  // variable receives it in lower case.
  SetVar("tn_fun_mode", "imonmars");
  EXPECT_EQ(Type("tn fun ImSober"), Lines({"Back to Life, back to Reality"}));
  EXPECT_EQ(Text("tn_fun_mode"), "imsober");
  EXPECT_EQ(Type("tn omg TronIsBack"), Lines({"from the eighties with Love"}));
  EXPECT_EQ(Text("tn_fun_mode"), "tronisback");
  EXPECT_EQ(Type("tn fun off"), Lines({"Back to Life, back to Reality"}));
  EXPECT_EQ(Type("tn fun nosuch").at(0), "Incorrect usage of \"tn fun\" command. Correct usage is:\n");
  // Covers the two commands before it: "off" stored imsober in place of tronisback, and the
  // unknown word left that value alone.
  EXPECT_EQ(Text("tn_fun_mode"), "imsober");
}

TEST_F(Management, VersionSaysWhatTheBuildSetAndListShowsTheBots) {
  std::vector<std::string> out = Type("tn version");
  ASSERT_EQ(out.size(), 4u);
  // Checks only the fixed parts of a line: it begins with head, holds middle somewhere after head,
  // and ends with tail. The size test comes before the subtraction, which would wrap round on a
  // text shorter than tail.
  auto shaped = [](const std::string& text, const char* head, const char* middle, const char* tail) {
    return text.rfind(head, 0) == 0 && text.find(middle, std::strlen(head)) != std::string::npos &&
           text.size() > std::strlen(tail) &&
           text.compare(text.size() - std::strlen(tail), std::string::npos, tail) == 0;
  };
  EXPECT_TRUE(shaped(out[0], "Trevin v4.8.1 (ID ", ":", ")\n")) << out[0];
  EXPECT_TRUE(shaped(out[1], "   by ", "@", ")\n")) << out[1];
  EXPECT_TRUE(shaped(out[2], "   http", "://", "\n")) << out[2];
  char month[4] = {};
  // The time fields start at -1 because 0 is a valid hour, minute or second; a field that was not
  // read then fails the range check.
  int day = 0, year = 0, hour = -1, minute = -1, second = -1, used = 0;
  // Six fields are expected, not seven, since sscanf does not count %n. That one stores how many
  // characters were consumed, and the search for " with " starts from there. The month buffer has
  // room for three letters and the closing zero.
  ASSERT_EQ(std::sscanf(out[3].c_str(), "compiled: %3s %d %d %d:%d:%d on %n", month, &day, &year, &hour, &minute,
                        &second, &used),
            6)
      << out[3];
  EXPECT_TRUE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(month) != std::string::npos) << month;
  EXPECT_TRUE(day >= 1 && day <= 31 && year >= 2024 && hour >= 0 && hour < 24 && minute >= 0 && second >= 0);
  EXPECT_NE(out[3].find(" with ", static_cast<size_t>(used)), std::string::npos) << out[3];
  EXPECT_EQ(Type("tn about"), out);

  ASSERT_NE(AddBot("Lister", 1, 2, 1), nullptr);
  out = Type("tn listbots");
  // A heading, one row for the single bot, and the total.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].rfind("index", 0), 0u);
  EXPECT_NE(out[1].find("Lister"), std::string::npos);
  EXPECT_NE(out[1].find("rusher"), std::string::npos);
  EXPECT_NE(out[1].find("CT"), std::string::npos);
  EXPECT_EQ(out[2], "1 bots\n");
}

TEST_F(Management, MenuCmdOpensTheCommandMenuOnlyForTheLiving) {
  Edict* player = Human("Player");
  ClientTable::instance().find(player)->flags |= kClientRemoteAccess;
  // Each row after the first changes one thing: the dead flag, the health, the movement type, the
  // word, or the case of "cmd". The first row alone may reach the command menu; the others fall
  // back to the main menu.
  struct Case {
    int deadflag;
    float health;
    int movetype;
    const char* line;
    int32_t menu;
  } cases[] = {
      {0, 100.0f, kMoveWalk, "tn menu cmd", CommandMenu}, {2, 100.0f, kMoveWalk, "tn menu cmd", MainMenu},
      {0, 0.0f, kMoveWalk, "tn menu cmd", MainMenu},      {0, 100.0f, kMoveNoClip, "tn menu cmd", MainMenu},
      {0, 100.0f, kMoveWalk, "tn botmenu", MainMenu},     {0, 100.0f, kMoveWalk, "tn menu CMD", MainMenu},
  };
  for (const Case& k : cases) {
    // The same player serves all the rows, so the three state fields are written anew before each
    // command.
    player->v.deadflag = k.deadflag;
    player->v.health = k.health;
    player->v.movetype = k.movetype;
    TypeAs(player, k.line);
    EXPECT_EQ(OpenMenu(player), k.menu) << k.line << " " << k.deadflag << " " << k.health << " " << k.movetype;
  }
  // The graph editor's menu needs an editor, who need not be the one asking.
  EXPECT_EQ(TypeAs(player, "tn graphmenu"), Lines({"Unable to open graph editor without setting the editor player."}));
  // The editor is someone other than the player who types, and the menu still opens for the one
  // who typed.
  graph().editor = Human("Other");
  TypeAs(player, "tn wpmenu");
  EXPECT_EQ(OpenMenu(player), GraphPage1Menu);
  // From the server console nothing is shown.
  EXPECT_TRUE(Type("tn menu").empty());
}

TEST_F(Management, TheCvarsListingMatchesPartsOfFullNamesAndLeavesOneReplyPerFrame) {
  // A reply left from before. The listing must drop it, otherwise the queue would hold ten entries
  // instead of nine.
  control().QueueReply(Control::kReplyToServer, "stale\n", nullptr);
  EXPECT_TRUE(Type("tn cvars quota").empty());
  Control& c = control();
  // Three variables match "quota", and each takes three replies: the name, the help text and a
  // blank. They wait in the queue, which is why the command itself returned no lines.
  ASSERT_EQ(c.replies.length(), 9u);
  EXPECT_FALSE(c.queueReplies);
  std::vector<std::string> seen;
  size_t mark = E().log.Mark();
  // The limit of 200 frames, 4 seconds of game time at 0.02 a frame, ends the loop even if replies
  // stop coming. The clock moves on after each flush, and a flush may print one line or none.
  for (int frame = 0; frame < 200 && seen.size() < 9; ++frame) {
    size_t before = Prints(mark).size();
    c.FlushReplies();
    std::vector<std::string> now = Prints(mark);
    ASSERT_LE(now.size(), before + 1) << "two replies in one frame";
    if (now.size() > before) seen.push_back(now.back());
    Advance(0.02f);
  }
  EXPECT_EQ(seen,
            Lines({"name: tn_quota", "info: Number of bots to keep in the game.", " ", "name: tn_quota_mode",
                   "info: \"normal\"; \"fill\" keeps the number of players; \"match\" keeps bots in proportion "
                   "to humans.",
                   " ", "name: tn_quota_match", "info: Number of players to match in the \"match\" quota mode.", " "}));
  // Case-sensitive, and the borrowed game variables never show.
  Type("tn cvars QUOTA");
  // The loop above drained the queue, so anything in it now would come from this command.
  EXPECT_TRUE(c.replies.empty());
  Type("tn cvars mp_freeze");
  EXPECT_TRUE(c.replies.empty());
  // No word: every variable with a help text, three replies each.
  Type("tn cvars");
  // The expected total is worked out from the registry: variables that have a help text and are
  // bound to the engine. Requiring more than 100 keeps the comparison from passing on an empty
  // registry.
  size_t helped = 0;
  ConVarRegistry& registry = ConVarRegistry::instance();
  for (size_t i = 0; i < registry.count(); ++i)
    helped += !registry.record(i).help.empty() && registry.record(i).owner->bound() ? 1 : 0;
  EXPECT_GT(helped, 100u);
  EXPECT_EQ(c.replies.length(), 3 * helped);
}

TEST_F(Management, CvarsDefaultsRevertsThePluginsVariablesButNotTheGames) {
  // A whole number, a decimal and a text are moved off their defaults, together with one variable
  // of the game that must keep its 9.
  SetVar("tn_quota", "3");
  SetVar("tn_think_fps", "55.5");
  SetVar("tn_quota_mode", "fill");
  SetVar("mp_freezetime", "9");
  EXPECT_EQ(Type("tn cvars defaults"), Lines({"Bots cvars has been reverted to their default values."}));
  EXPECT_EQ(Value("tn_quota"), 9.0f);
  EXPECT_EQ(Value("tn_think_fps"), 40.0f);
  EXPECT_EQ(Text("tn_quota_mode"), "normal");
  EXPECT_EQ(Text("mp_freezetime"), "9");
}

TEST_F(Management, ShowCustomListsEveryCustomValue) {
  // Values already in the config would add lines to the listing, so the map is emptied first.
  config().customVariables.clear();
  *config().customVariables.insert(String("AlphaName")) = String("one");
  std::vector<std::string> out = Type("tn show_custom");
  EXPECT_EQ(out, Lines({"Current values for custom config items:", "  AlphaName = one"}));
}

// Adds a game folder with de_saved as the map, so that saving writes real files which the tests
// can read back.
class CvarsFile : public Management {
 protected:
  void SetUp() override {
    Management::SetUp();
    UseGameFolder("de_saved");
  }
  // The lines of a variable's block in a written file: from its comment to the blank line after its value.
  static std::vector<std::string> Block(const std::string& file, const std::string& name) {
    std::vector<std::string> lines;
    // The line break before the name and the blank and quote after it pin the whole name, so
    // tn_quota does not match tn_quota_mode. A variable missing from the file gives an empty list.
    size_t at = file.find("\n" + name + " \"");
    if (at == std::string::npos) return lines;
    // A block opens with a bare "//" line. The "// " line inside the block ends in a blank, so the
    // backward search does not stop there.
    size_t start = file.rfind("\n//\n", at);
    size_t end = file.find("\n\n", at + 1);
    // The length takes in the line break at end, so each line in part is closed by one and the
    // loop's find succeeds each time.
    std::string part = file.substr(start + 1, end - start);
    for (size_t p = 0; p < part.size();) {
      size_t n = part.find('\n', p);
      lines.push_back(part.substr(p, n - p));
      p = n + 1;
    }
    return lines;
  }
};

TEST_F(CvarsFile, SaveWritesTheHeaderAndEachVariableInItsNumberForm) {
  // The text of the value picks the number form: "40.0" has a decimal point, so the default and
  // limits are written as 40.0, 10.0 and 90.0. Further down the value "55" has none, and they
  // become 40, 10 and 90.
  SetVar("tn_think_fps", "40.0");
  SetVar("tn_quota", "9");
  SetVar("tn_quota_mode", "fill");
  EXPECT_EQ(Type("tn cvars save"), Lines({"Bots cvars has been written to file."}));
  std::string file = Read(kTrevin + "conf/trevin.cfg");
  EXPECT_EQ(file.rfind("//\n// @package: Trevin\n// @version: 4.8.1\n// @author: ", 0), 0u) << file.substr(0, 200);
  EXPECT_NE(file.find("\n// @filename: trevin.cfg\n// \n// Main configuration file for Trevin. Can be executed "
                      "using the 'exec' command.\n//\n"),
            std::string::npos);
  EXPECT_EQ(Block(file, "tn_think_fps"), (std::vector<std::string>{"//", "// Bot think steps per second.", "// ---",
                                                                   "// Default: \"40.0\", Min: \"10.0\", Max: \"90.0\"",
                                                                   "// ", "tn_think_fps \"40.0\""}));
  EXPECT_NE(file.find("\ntn_think_fps \"40.0\"\n\n//\n"), std::string::npos);
  EXPECT_EQ(Block(file, "tn_quota"),
            (std::vector<std::string>{"//", "// Number of bots to keep in the game.", "// ---",
                                      "// Default: \"9\", Min: \"0\", Max: \"32\"", "// ", "tn_quota \"9\""}));
  // A text variable has no limits, so its line gives the default alone. Entry 3 of a block is that
  // line and entry 5 the assignment.
  EXPECT_EQ(Block(file, "tn_quota_mode")[3], "// Default: \"normal\"");
  EXPECT_EQ(Block(file, "tn_quota_mode")[5], "tn_quota_mode \"fill\"");
  // Values are truncated toward zero in the whole-number form; the version has no help text and is left out.
  SetVar("tn_think_fps", "55");
  SetVar("tn_quota", "-0");
  Type("tn cvars save");
  file = Read(kTrevin + "conf/trevin.cfg");
  EXPECT_EQ(Block(file, "tn_think_fps")[3], "// Default: \"40\", Min: \"10\", Max: \"90\"");
  EXPECT_EQ(Block(file, "tn_think_fps")[5], "tn_think_fps \"55\"");
  EXPECT_EQ(file.find("tn_version"), std::string::npos);
  EXPECT_EQ(file.find("mp_freezetime"), std::string::npos);
  // No temporary file may remain beside the finished one.
  EXPECT_FALSE(Exists(kTrevin + "conf/trevin.cfg.tmp"));
  // It holds the remote-access password: readable by the owner only.
  struct stat st {};
  ASSERT_EQ(::stat(std::string(folder_->Path(kTrevin + "conf/trevin.cfg")).c_str(), &st), 0);
  // The mask drops the file-type bits that stat also returns and leaves only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CvarsFile, AHelpTextOfSeveralLinesStaysAComment) {
  ConVarRecord* r = ConVarRegistry::instance().FindRecord("tn_quota");
  ASSERT_NE(r, nullptr);
  // The registry outlives this test, so the help text is copied here and put back before the first
  // check on the file.
  String help(r->help);
  r->help.assign("First line.\nSecond line.");
  Type("tn cvars save");
  r->help = help;
  std::string file = Read(kTrevin + "conf/trevin.cfg");
  // The line break in the help becomes a break followed by a comment mark. Without the mark,
  // "Second line." would run as a command when the file is executed.
  EXPECT_NE(file.find("//\n// First line.\n//  Second line.\n// ---\n"), std::string::npos);
}

TEST_F(CvarsFile, SaveMapNamesTheMapAndRefusesOneThatCannotNameAFile) {
  EXPECT_EQ(Type("tn cvars save_map"), Lines({"Bots cvars has been written to file."}));
  std::string file = Read(kTrevin + "conf/maps/de_saved.cfg");
  EXPECT_NE(file.find("\n// @filename: de_saved.cfg\n// \n// Map configuration file for Trevin."), std::string::npos);

  for (const char* map : {"../../escape", "a/b", ""}) {
    SCOPED_TRACE(map);
    // The command takes the map name from the engine's globals, so changing it there is enough.
    E().globals()->map_name = E().strings.Alloc(map);
    std::vector<std::string> out = Type("tn cvars save_map");
    ASSERT_EQ(out.size(), 1u);
    // Only the start of the reply is fixed; whatever follows it is left open.
    EXPECT_EQ(out[0].rfind("Unable to write cvars to the map config file: the map name cannot name a file", 0), 0u)
        << out[0];
  }
  // From conf/maps, "../../escape" leads up to the plug-in's own folder, so this is where the file
  // would have appeared.
  EXPECT_FALSE(Exists(kTrevin + "escape.cfg"));
  EXPECT_FALSE(Exists("escape.cfg"));
}

TEST_F(CvarsFile, AValueThatWouldBreakTheFileIsRefusedAndTheOldFileStays) {
  // A good save comes first, to give the refused ones a file that they must leave unchanged.
  ASSERT_EQ(Type("tn cvars save"), Lines({"Bots cvars has been written to file."}));
  const std::string before = Read(kTrevin + "conf/trevin.cfg");
  // A quote would end the value early, and a line end would turn the rest of the value into a
  // command of its own.
  for (const char* value : {"a\"b", "line\nend", "cr\rhere"}) {
    SetVar("tn_quota_mode", value);
    EXPECT_EQ(Type("tn cvars save"),
              Lines({"Unable to write cvars to config file: the value of tn_quota_mode holds a quote or a line end."}))
        << value;
    EXPECT_EQ(Read(kTrevin + "conf/trevin.cfg"), before);
  }
  // A folder that cannot take the file: the reply, and nothing else changes.
  SetVar("tn_quota_mode", "normal");
  // The value was made valid again first, so the save gets past the value check and fails on the
  // missing folder.
  std::filesystem::remove_all(folder_->Path(kTrevin + "conf"));
  EXPECT_EQ(Type("tn cvars save").back(), "Unable to write cvars to config file. tstd::File not accessible\n");
}

TEST_F(CvarsFile, TheSavedFileRunAsConsoleCommandsGivesEveryVariableItsValueBack) {
  // Values of each kind: bounded with and without a decimal, texts with blanks, semicolons and slashes.
  SetVar("tn_quota", "5");
  SetVar("tn_think_fps", "62.5");
  SetVar("tn_quota_mode", "match");
  SetVar("tn_password", "pass word; with // and \\ in it");
  SetVar("tn_ping_updater_interval", "1.75");  // more digits than the one-decimal form holds
  // A copy of what a variable held before the save; the registry cannot supply it later, because
  // the defaults overwrite the values.
  struct Want {
    std::string name, text;
    float value;
    bool bounded;
  };
  std::vector<Want> want;
  ConVarRegistry& registry = ConVarRegistry::instance();
  for (size_t i = 0; i < registry.count(); ++i) {
    const ConVarRecord& r = registry.record(i);
    // The same choice as in the listing: a variable without help text is not written to the file,
    // so it could not come back from it.
    if (!r.help.empty() && r.owner->bound())
      want.push_back({r.name.c_str(), r.owner->AsText(), r.owner->AsFloat(), r.has_bounds});
  }
  ASSERT_EQ(Type("tn cvars save"), Lines({"Bots cvars has been written to file."}));
  Type("tn cvars defaults");
  // Shows that the values were really reset, so the matches below come from the file and not from
  // values that never changed.
  ASSERT_EQ(Text("tn_quota"), "9");
  // The start-up's replay: every line of the main file a console command.
  config().RunMainConfigLines(tstd::StringRef(Read(kTrevin + "conf/trevin.cfg").c_str()), true);
  // The replayed lines are queued as commands; until the queue runs, the variables still hold
  // their defaults.
  E().commands.RunQueue();
  ASSERT_EQ(Text("tn_quota"), "5");
  for (const Want& w : want) {
    // A bounded number may come back with different text, as its written form can differ from what
    // was set, so its value is compared. The others must return character for character.
    if (w.bounded) EXPECT_EQ(Value(w.name.c_str()), w.value) << w.name;
    else EXPECT_EQ(Text(w.name.c_str()), w.text) << w.name;
  }
  // Compared with the literal text as well, so this check does not depend on the copy taken before
  // the save.
  EXPECT_EQ(Text("tn_password"), "pass word; with // and \\ in it");
}

}  // namespace
}  // namespace bot::test
