// The console front end against the test engine: the command table, dispatch, access, replies and their queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/config.h"
#include "console/control.h"
#include "server/console_commands.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Tests how typed lines become commands and how the replies travel back. Type plays the server
// console by setting the commanding client itself and calling ExecuteCommand, while Send goes
// through HandleClientCommand, which decides on access first. Replies are then read from two
// records, the engine's "ServerPrint" log and the "TextMsg" messages, both of which keep growing
// during a test, so a mark or count is taken before the step under test. Command, reply and access
// state lives in control() and the client table and carries over from one step to the next.
// ListenConsole repeats the set-up for a server that is not dedicated.
class Console : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    text_msg_ = E().messages.Register("TextMsg", -1);
    MessageIds::instance().Register("TextMsg", text_msg_);
    // With no host, Type commands with a null client, which is how the dedicated server's own
    // console appears to control().
    game().host = nullptr;
    Control& c = control();
    console_commands().BuildCommands();
    c.levelInactive = false;
    c.commandingClient = nullptr;
    c.fromConsole = false;
    c.queueReplies = false;
    c.replyDeadline.clear();
  }
  void TearDown() override {
    // The ids were handed out by this test's engine, so they are dropped before the base class
    // takes the world down.
    MessageIds::instance().ForgetEngineIds();
    control().commandingClient = nullptr;
    control().replies.clear();
    // Some tests push records of their own, so the table is emptied here and built afresh by the
    // next SetUp.
    control().commands.clear();
    game().host = nullptr;
    BotWorldTest::TearDown();
  }

  // The server console's "tn" callback: the host (none on a dedicated server) commands, typed at a console.
  std::vector<std::string> Type(const std::string& line) {
    // The mark is taken before the run, so the returned prints are those of this command alone.
    size_t mark = E().log.Mark();
    E().commands.SetArguments(line);
    Control& c = control();
    c.CollectArguments();
    c.commandingClient = game().host;
    c.fromConsole = true;
    c.ExecuteCommand();
    E().commands.ClearArguments();
    return Prints(mark);
  }
  // A client's command through the client-command entry; true when the game must not see it.
  bool Send(Edict* client, const std::string& line) {
    E().commands.SetArguments(line);
    // The commanding client is not set here, unlike in Type: the entry point has to choose it, and
    // several tests check what it leaves behind.
    bool handled = console_commands().HandleClientCommand(client);
    E().commands.ClearArguments();
    return handled;
  }
  Edict* Human(const char* name) {
    Edict* e = E().ConnectHuman(name, "10.0.0.2");
    // The table has to learn of the new player before a test can look up its flags with find().
    ClientTable::instance().Refresh();
    return e;
  }
  std::vector<std::string> Prints(size_t from) {
    std::vector<std::string> out;
    for (const std::string& a : E().log.Args("ServerPrint", from)) out.push_back(a.substr(1, a.size() - 2));
    return out;
  }
  struct Text {
    int destination;  // 4 centre, 2 console
    std::string text;
    Edict* target;
  };
  std::vector<Text> Texts(size_t from = 0) {
    std::vector<Text> out;
    std::vector<Message> all = E().messages.OfType(text_msg_);
    // Passing an earlier TextCount() as the start leaves out the messages sent before it.
    for (size_t i = from; i < all.size(); ++i) out.push_back({all[i].Int(0), all[i].Text(1), all[i].target});
    return out;
  }
  size_t TextCount() { return E().messages.OfType(text_msg_).size(); }
  void SetVar(const char* name, const char* text) {
    EngineVariableRecord* r = E().cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    E().table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  static std::string Line(const char* format, const char* a, const char* b) {
    char text[256];
    // The buffer limits the line to 255 characters; the formats and help texts used here are far
    // shorter.
    std::snprintf(text, sizeof text, format, a, b);
    return text;
  }
  int text_msg_ = -1;
};

// Listed commands with their help, as the bare command word shows them.
const char* const kListed[][2] = {
    {"add", "Adding specific bot into the game."},
    {"kick", "Kicks off the random bot from the game."},
    {"removebots", "Kicks all the bots from the game."},
    {"kill", "Kills the specified team / all the bots."},
    {"fill", "Fill the server (add bots) with specified parameters."},
    {"vote", "Forces all the bots to vote for the specified map."},
    {"weapons", "Sets the bots' weapon mode to use."},
    {"fun", "Sets the classic fun mode for everyone to enjoy."},
    {"menu", "Opens the main bot menu, or command menu if specified."},
    {"version", "Displays version information about bot build."},
    {"graphmenu", "Opens and displays bots graph editor."},
    {"list", "Lists the bots currently playing on server."},
    {"graph", "Handles graph operations."},
    {"cvars", "Display all the cvars with their descriptions."},
};

// Changes A to Z and leaves other bytes alone, whatever the locale, which is enough for the
// English help texts.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

TEST_F(Console, TheBareWordListsFourteenCommandsAndTrevinIsTheSame) {
  for (const char* word : {"tn", "trevin", "TN"}) {
    std::vector<std::string> out = Type(word);
    std::string w = Lower(word);
    // Sixteen prints are the usage line, the heading and the fourteen rows of kListed.
    ASSERT_EQ(out.size(), 16u) << word;
    EXPECT_EQ(out[0], "usage " + w + " <command> [arguments]\n");
    EXPECT_EQ(out[1], "valid commands are: \n");
    // The rows must come in table order. The name is padded to 14 columns and the help text is
    // shown in lower case, although the record keeps its capitals.
    for (size_t i = 0; i < 14; ++i)
      EXPECT_EQ(out[i + 2], Line("  %-14.11s - %s\n", kListed[i][0], Lower(kListed[i][1]).c_str()));
  }
  // Any other word is not a bot command: it reaches the game.
  E().commands.SetArguments("tnx help");
  control().CollectArguments();
  // The false result tells the caller that the line was not consumed.
  EXPECT_FALSE(control().ExecuteCommand());
  E().commands.ClearArguments();
}

TEST_F(Console, ALongFirstAliasIsCutToElevenColumnsInTheListing) {
  CommandRecord r;
  // The listing shows the part before the slash. Its 16 letters are cut to 11 and padded to 14
  // columns, so three spaces of padding and the one before the dash make four.
  r.aliases.assign("abcdefghijklmnop/x");
  r.help.assign("Long One.");
  // New records go to the end of the table, which is why the last printed line is the one to
  // check.
  control().commands.push(std::move(r));
  std::vector<std::string> out = Type("tn");
  EXPECT_EQ(out.back(), "  abcdefghijk    - long one.\n");
}

TEST_F(Console, HelpListsAllSixteenAndFindsOneByItsAliasAsTyped) {
  std::vector<std::string> out = Type("tn help");
  int commands = 0;
  // Searching backwards from position 0 can match only at the start, so this counts the lines that
  // begin with the prefix.
  for (const std::string& l : out) commands += l.rfind("Command: ", 0) == 0;
  // The fourteen listed commands plus show_custom and debug, which the bare word leaves out.
  EXPECT_EQ(commands, 16);
  auto at = std::find(out.begin(), out.end(), "Command: \"tn kill\"\n");
  ASSERT_NE(at, out.end());
  // In the full help an entry with several aliases takes five prints: command, format, help,
  // aliases and a blank separator.
  std::vector<std::string> kill(at, at + 5);
  EXPECT_EQ(kill, (std::vector<std::string>{"Command: \"tn kill\"\n", "Format: kill [team] [silent]\n",
                                            "Help: Kills the specified team / all the bots.\n",
                                            "Aliases: kill, killbots, killall, kill_ct, kill_t\n", "\n\n"}));
  // One alias: no alias line; the unlisted commands are there too.
  at = std::find(out.begin(), out.end(), "Command: \"tn cvars\"\n");
  ASSERT_NE(at, out.end());
  // With the alias line left out, the separator moves up from the fifth place to the fourth.
  EXPECT_EQ(at[3], "\n\n");
  EXPECT_NE(std::find(out.begin(), out.end(), "Command: \"tn show_custom\"\n"), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), "Command: \"tn debug\"\n"), out.end());

  // The heading repeats the alias that was asked for, while the format, help and alias lines come
  // from the record shared by all its aliases. Help for one command ends without the blank
  // separator.
  EXPECT_EQ(Type("tn help add_ct"),
            (std::vector<std::string>{
                "Command: \"tn add_ct\"\n", "Format: add [difficulty] [personality] [team] [model] [name]\n",
                "Help: Adding specific bot into the game.\n",
                "Aliases: add, addbot, add_ct, addbot_ct, add_t, addbot_t, addhs, addhs_t, addhs_ct\n"}));
  // The word after "help" is an argument and keeps its case, so "Add" does not match "add".
  EXPECT_EQ(Type("trevin help Add"), std::vector<std::string>{"No help found for \"Add\"\n"});
}

TEST_F(Console, CommandNamesMatchInAnyCaseAndMisuseGetsTheUsageReplies) {
  EXPECT_TRUE(Type("tn Add_CT").empty());  // matched: it queues a bot and prints nothing
  // The command word has been put in lower case before it is matched, and the reply names that
  // alias, while the format line shows the record's own "fill".
  EXPECT_EQ(Type("tn FillServer"),
            (std::vector<std::string>{"Incorrect usage of \"tn fillserver\" command. Correct usage is:\n",
                                      "\n\tfill [team] [count] [difficulty] [personality]\n\n",
                                      "Please type \"tn help fillserver\" to get more information.\n"}));
  EXPECT_EQ(Type("tn fill 1"), std::vector<std::string>{"Fill server with Terrorists bots...\n"});
  EXPECT_EQ(Type("tn nosuch"), std::vector<std::string>{"Unknown command: nosuch\n"});
  // The arguments are emptied after a run, so a later call cannot see the words of the last
  // command.
  EXPECT_TRUE(control().arguments.empty());
  // A handler that wants the host's console.
  CommandRecord r;
  r.aliases.assign("hostonly");
  // The handler just returns a result code; the wording of the reply comes from the dispatcher,
  // which adds the name as typed.
  r.handler = [](Control&) { return CommandResult::ListenServerOnly; };
  control().commands.push(std::move(r));
  EXPECT_EQ(Type("tn hostonly"),
            std::vector<std::string>{"Command \"tn hostonly\" is only available from the listenserver console.\n"});
  EXPECT_FALSE(control().fromConsole);  // cleared after every run
}

TEST_F(Console, ArgumentsReadAsTextAndIntegers) {
  // One line covers the parsing rules: capitals in the first three words, a number with a letter
  // after it, a number too large for 32 bits, and quotes round a space.
  E().commands.SetArguments("TN Help AbC -12x 99999999999 \"two words\"");
  Control& c = control();
  c.CollectArguments();
  EXPECT_EQ(std::string(c.Argument(0).data, c.Argument(0).length), "tn");
  EXPECT_EQ(std::string(c.Argument(1).data, c.Argument(1).length), "help");
  EXPECT_EQ(std::string(c.Argument(2).data, c.Argument(2).length), "AbC");  // later words keep their case
  // Reading stops at the first character that is not a digit, so "-12x" gives -12.
  EXPECT_EQ(c.ArgumentInt(3), -12);
  // A number beyond the range is held at the largest 32-bit value instead of wrapping round.
  EXPECT_EQ(c.ArgumentInt(4), INT32_MAX);
  EXPECT_EQ(std::string(c.Argument(5).data, c.Argument(5).length), "two words");
  // An index past the end or below zero gives an empty argument, and as an integer it reads as 0,
  // so handlers can ask for optional arguments without counting them.
  EXPECT_TRUE(c.Argument(6).empty());
  EXPECT_TRUE(c.Argument(-1).empty());
  EXPECT_EQ(c.ArgumentInt(9), 0);
  String matched;
  // The typed word must equal one whole name between the slashes, with the same case; a prefix
  // such as "gr" or an empty word does not match.
  EXPECT_TRUE(Control::MatchAlias("graph/g/w", "w", matched));
  EXPECT_STREQ(matched.c_str(), "w");
  EXPECT_FALSE(Control::MatchAlias("graph/g/w", "G", matched));
  EXPECT_FALSE(Control::MatchAlias("graph/g/w", "gr", matched));
  EXPECT_FALSE(Control::MatchAlias("graph/g/w", "", matched));
  E().commands.ClearArguments();
}

TEST_F(Console, TheGraphCommandOnADedicatedServerNeedsAnEditor) {
  const std::string gate =
      "Unable to use graph edit commands without setting graph editor player. Please use \"graph acquire_editor\" "
      "to acquire rights for graph editing.\n";
  // The gate stops both the bare command and a subcommand that exists, so on a dedicated server
  // nothing is listed until an editor is set.
  EXPECT_EQ(Type("tn graph"), std::vector<std::string>{gate});
  EXPECT_EQ(Type("tn graph on"), std::vector<std::string>{gate});
  // Past the gate: their handlers answer.
  EXPECT_EQ(Type("tn graph stats").at(0), "Nodes: 3 - T Points: 0\n");
  // With no commanding client there is nobody to receive the rights, and the handler answers with
  // a refusal.
  EXPECT_EQ(Type("tn graph acquire_editor"),
            std::vector<std::string>{"This command should not be executed from SFDS console.\n"});
  // With an editor: 36 subcommands, then the status line.
  Edict* editor = Human("Editor");
  graph().editor = editor;
  // The short alias must reach the same command as "graph".
  std::vector<std::string> out = Type("tn g");
  ASSERT_EQ(out.size(), 37u);
  EXPECT_EQ(out[0], "   on - Enables displaying of graph, nodes, noclip cheat\n");
  EXPECT_EQ(out[34], "   acquire_editor - Acquires rights to edit graph on dedicated server.\n");
  EXPECT_EQ(out[35], "   release_editor - Releases graph editing rights.\n");
  EXPECT_EQ(out[36], "Currently Graph Status Disabled\n");
  // Having one edit flag set is enough for the status line to say that the graph is enabled.
  graph().editFlags = 2;
  EXPECT_EQ(Type("tn graph").back(), "Currently Graph Status Enabled\n");
  // TearDown in this fixture does not touch the graph, so the editor and the flags are put back
  // here; otherwise the next test would start past the gate.
  graph().editor = nullptr;
  graph().editFlags = 0;
}

class ListenConsole : public Console {
 protected:
  void SetUp() override {
    // Has to come before Console::SetUp, so that the world and the command table are made for a
    // listen server.
    dedicated_ = false;
    Console::SetUp();
  }
};

TEST_F(ListenConsole, TheGraphSubcommandsTheirHelpAndTheirUsage) {
  std::vector<std::string> out = Type("tn graph");
  // Thirty-four subcommands and the status line: the dedicated server's 36 without acquire_editor
  // and release_editor.
  ASSERT_EQ(out.size(), 35u);  // no editor-rights subcommands on a listen server
  EXPECT_EQ(out[33], "   iterate_camp - Allows to go through all camp points on map.\n");
  EXPECT_EQ(out[34], "Currently Graph Status Disabled\n");
  // A name that matches nothing: the list without the status line.
  out = Type("tn graph acquire_editor");
  EXPECT_EQ(out.size(), 34u);
  EXPECT_EQ(Type("tn graph help delete"),
            (std::vector<std::string>{"Command: \"tn graph delete\"\n", "Format: delete [nearest|index]\n",
                                      "Help: Deletes single graph node from map.\n"}));
  // Help for an unknown subcommand falls back to the same list of 34, again without the status
  // line.
  EXPECT_EQ(Type("tn graph help nosuch").size(), 34u);
  // Misuse is reported twice: first the subcommand prints its own usage, then the failure is
  // passed up and the outer command prints its usage too. Both name the alias "w" as typed, while
  // the outer format line says "graph".
  EXPECT_EQ(Type("tn w setradius"),
            (std::vector<std::string>{"Incorrect usage of \"tn w setradius\" command. Correct usage is:\n",
                                      "\n\tsetradius [radius] [nearest|index]\n\n", "Please use correct format.\n",
                                      "Incorrect usage of \"tn w\" command. Correct usage is:\n",
                                      "\n\tgraph [help]\n\n", "Please type \"tn help w\" to get more information.\n"}));
  EXPECT_TRUE(Type("tn graph setradius 40").empty());
  EXPECT_EQ(Type("tn graph iterate_camp next"),
            std::vector<std::string>{"Before calling for 'next' / 'end' camp point, you should hit 'begin'.\n"});
  // A missing argument is misuse as well, and it gives six lines like the setradius case above.
  EXPECT_EQ(Type("tn graph iterate_camp").size(), 6u);
  // Subcommand names are compared as typed.
  EXPECT_EQ(Type("tn graph ON").size(), 34u);
}

TEST_F(ListenConsole, TheDebugSubcommandsWithoutTheEditorGate) {
  std::vector<std::string> out = Type("tn debug");
  // Eight subcommands and nothing after them, since the status line belongs to the graph command.
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], "   slay - Kills a player by id or name (or host for listenserver).\n");
  EXPECT_EQ(out[7],
            "   translate - Lists untranslated strings collected during play; 'write' appends them to the language "
            "config, 'reset' clears the list.\n");
  EXPECT_EQ(Type("tn debug help god"),
            (std::vector<std::string>{"Command: \"tn debug god\"\n", "Format: god [id|name|host]\n",
                                      "Help: Toggles god mode on host entity (listenserver) or a player.\n"}));
}

TEST_F(Console, WithoutRemoteAccessAClientIsRefusedAndTheGameNeverSeesIt) {
  Edict* player = Human("Player");
  size_t texts = TextCount();
  // A refusal still counts as handled. Returning false here would pass the line on to the game.
  EXPECT_TRUE(Send(player, "tn add"));
  std::vector<Text> out = Texts(texts);
  ASSERT_EQ(out.size(), 1u);  // typed at its console: no centred copy
  EXPECT_EQ(out[0].destination, 2);
  EXPECT_EQ(out[0].text, "Access to Trevin commands is restricted.\n");
  EXPECT_EQ(out[0].target, player);
  // A refused client must not stay the commanding one, or later replies would go to it.
  EXPECT_EQ(control().commandingClient, nullptr);
  // No client is no server console.
  size_t mark = E().log.Mark();
  EXPECT_FALSE(Send(nullptr, "tn"));
  EXPECT_TRUE(Prints(mark).empty());
  // Anything else is the game's.
  EXPECT_FALSE(Send(player, "say hello"));
  EXPECT_EQ(control().commandingClient, nullptr);
  // With remote access the command runs and the client stays the commanding one.
  ClientTable::instance().find(player)->flags |= kClientRemoteAccess;
  texts = TextCount();
  EXPECT_TRUE(Send(player, "tn help add"));
  EXPECT_EQ(control().commandingClient, player);
  // Four messages for the command, format, help and alias lines, each sent once because the
  // command was typed at a console.
  ASSERT_EQ(Texts(texts).size(), 4u);
  EXPECT_EQ(Texts(texts)[0].text, "Command: \"tn add\"\n");
  // Between levels commands go to the game, except a bot's blocked ones.
  control().levelInactive = true;
  EXPECT_FALSE(Send(player, "tn"));
}

TEST_F(ListenConsole, OnlyTheHostMayCommandAListenServer) {
  Edict* host = Human("Host");
  Edict* guest = Human("Guest");
  game().host = host;
  EXPECT_TRUE(Send(host, "tn help version"));
  EXPECT_EQ(control().commandingClient, host);
  // The host reads its console on the server's.
  size_t mark = E().log.Mark();
  // The flag is cleared after a run, so it has to be set again before replying by hand.
  control().fromConsole = true;
  control().PrintReply("to the host");
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"to the host\n"});
  size_t texts = TextCount();
  // On a listen server the guest is turned away although a host is set, and the line is kept from
  // the game.
  EXPECT_TRUE(Send(guest, "tn version"));
  ASSERT_EQ(Texts(texts).size(), 1u);
  EXPECT_EQ(Texts(texts)[0].text, "Access to Trevin commands is restricted.\n");
  // Remote access means nothing here: passwords are for dedicated servers.
  SetVar("tn_password", "pw");
  E().SetUserInfo(guest, "_tnpw", "pw");
  // The guest joined second, so its info buffer is number 2. The password is right and both the
  // direct check and the slow-frame update run, yet the flag must stay clear.
  control().CheckClientPassword(guest, E().InfoBuffer(2).c_str());
  control().UpdateRemoteAccess();
  EXPECT_EQ(ClientTable::instance().find(guest)->flags & kClientRemoteAccess, 0);
}

TEST_F(Console, ABotsBlockedCommandIsSwallowedInAnyCase) {
  // The list is replaced, so the result does not depend on what the configuration blocks by
  // default.
  config().blockedClientCommands.clear();
  config().blockedClientCommands.push(String("lastinv"));
  config().blockedClientCommands.push(String("drop"));
  Edict* bot = E().CreateFakeClient("Bot");
  Edict* human = Human("Human");
  ClientTable::instance().Refresh();
  // The first word alone decides: "DROP now" is blocked by "drop" whatever follows it.
  for (const char* line : {"lastinv", "LastInv", "DROP now"}) EXPECT_TRUE(Send(bot, line)) << line;
  // The whole word has to match, so a longer word that starts with a blocked one still goes
  // through.
  EXPECT_FALSE(Send(bot, "lastinvx"));
  EXPECT_FALSE(Send(bot, "say hi"));
  // The block applies to bots; a human sending the same word is not stopped by it.
  EXPECT_FALSE(Send(human, "lastinv"));
  // Also between levels.
  control().levelInactive = true;
  EXPECT_TRUE(Send(bot, "lastinv"));
}

TEST_F(Console, ThePasswordGrantsAndTheSlowFrameWithdraws) {
  Edict* player = Human("Player");
  int slot = game().EntityIndex(player);
  auto access = [&] { return (ClientTable::instance().find(player)->flags & kClientRemoteAccess) != 0; };
  // Stores the value under the client's password key and hands the whole info buffer to the check,
  // as a change of client settings would.
  auto offer = [&](const char* value) {
    E().SetUserInfo(player, "_tnpw", value);
    control().CheckClientPassword(player, E().InfoBuffer(slot).c_str());
  };
  offer("Secret");
  EXPECT_FALSE(access());  // no password set: nobody gains access
  SetVar("tn_password", "Secret");
  // The comparison is exact: a different case fails, and so does the right password with a
  // character added.
  offer("secret");
  EXPECT_FALSE(access());
  offer("Secret!");
  EXPECT_FALSE(access());
  offer("Secret");
  EXPECT_TRUE(access());
  // Access kept while the password holds; a changed password withdraws it with a reply.
  size_t mark = E().log.Mark();
  control().UpdateRemoteAccess();
  EXPECT_TRUE(access());
  EXPECT_TRUE(Prints(mark).empty());
  // The client's buffer still holds the old value, so the next update finds a mismatch and
  // withdraws the access.
  SetVar("tn_password", "Other");
  control().UpdateRemoteAccess();
  EXPECT_FALSE(access());
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"Player Player had lost remote access to Trevin.\n"});
  // The slow frame grants it when the buffer holds the password.
  E().SetUserInfo(player, "_tnpw", "Other");
  mark = E().log.Mark();
  control().UpdateRemoteAccess();
  EXPECT_TRUE(access());
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"Player Player had gained full remote access to Trevin.\n"});
  // An emptied password takes access away silently.
  SetVar("tn_password", "");
  mark = E().log.Mark();
  control().UpdateRemoteAccess();
  EXPECT_FALSE(access());
  EXPECT_TRUE(Prints(mark).empty());
  // A disconnect forgets it.
  SetVar("tn_password", "Other");
  control().UpdateRemoteAccess();
  ASSERT_TRUE(access());
  control().ForgetClient(player);
  // Checked by slot, because the flag must be gone from the table entry that a later player may
  // take over.
  EXPECT_EQ(ClientTable::instance().entry(slot).flags & kClientRemoteAccess, 0);
}

TEST_F(Console, WrongPasswordsLockAClientOutForThirtySeconds) {
  std::vector<std::string> logged;
  static std::vector<std::string>* sink = nullptr;
  // The print callback captures nothing, so it reaches this test's vector through a static
  // pointer.
  sink = &logged;
  tstd::logger().set_server_thread();
  tstd::logger().set_print([](const char* text) { sink->push_back(text); });
  SetVar("tn_password", "Secret");
  Edict* player = Human("Player");
  int slot = game().EntityIndex(player);
  auto access = [&] { return (ClientTable::instance().find(player)->flags & kClientRemoteAccess) != 0; };
  auto offer = [&](const char* value) {
    E().SetUserInfo(player, "_tnpw", value);
    control().CheckClientPassword(player, E().InfoBuffer(slot).c_str());
  };
  for (int i = 0; i < 5; ++i) offer("guess");
  // Five wrong tries start the lockout, and it is logged once rather than for each try.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("ignored for 30 seconds"), std::string::npos);
  // During the lockout even the right password is ignored.
  offer("Secret");
  EXPECT_FALSE(access());
  control().UpdateRemoteAccess();  // nor by the slow frame
  EXPECT_FALSE(access());
  // At 29 seconds the client is still locked out; another 1.5 makes 30.5, just past the limit, and
  // the same offer is then accepted.
  Advance(29.0f);
  offer("Secret");
  EXPECT_FALSE(access());
  Advance(1.5f);
  offer("Secret");
  EXPECT_TRUE(access());
  EXPECT_EQ(logged.size(), 1u);
  // A change without the key is no try.
  for (int i = 0; i < 8; ++i) {
    E().InfoBuffer(slot) = "\\name\\Player";
    control().CheckClientPassword(player, E().InfoBuffer(slot).c_str());
  }
  offer("Secret");
  EXPECT_TRUE(access());
  EXPECT_EQ(logged.size(), 1u);
  // The callback writes to a vector that dies with this test, so it is removed before the test
  // returns.
  tstd::logger().set_print(tstd::Logger::Print());
}

TEST_F(Console, ShortRepliesAlsoShowInTheCentreOutsideAConsoleCommand) {
  Edict* player = Human("Player");
  Control& c = control();
  c.commandingClient = player;
  // The limit is 96 characters, counted without the newline: 96 go to the centre (4) and then the
  // console (2), 97 to the console alone. An empty reply counts as short, and a console command
  // suppresses the centre copy at any length.
  struct Case {
    size_t length;
    bool from_console;
    std::vector<int> destinations;
  } cases[] = {
      {96, false, {4, 2}},
      {97, false, {2}},
      {96, true, {2}},
      {0, false, {4, 2}},
  };
  for (const Case& k : cases) {
    c.fromConsole = k.from_console;
    std::string text(k.length, 'r');
    size_t texts = TextCount();
    c.PrintReply("%s", text.c_str());
    std::vector<int> destinations;
    for (const Text& t : Texts(texts)) {
      destinations.push_back(t.destination);
      EXPECT_EQ(t.text, text + "\n");
      EXPECT_EQ(t.target, player);
    }
    EXPECT_EQ(destinations, k.destinations) << k.length << " " << k.from_console;
  }
  // A commanding client that left: the server console.
  E().DropClient(player);
  size_t mark = E().log.Mark();
  size_t texts = TextCount();
  c.PrintReply("after %d", 1);
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"after 1\n"});
  EXPECT_EQ(TextCount(), texts);
}

TEST_F(Console, LongRepliesArriveInPiecesThatKeepCharactersWhole) {
  Edict* player = Human("Player");
  Control& c = control();
  c.commandingClient = player;
  c.fromConsole = true;
  // A piece holds at most 125 bytes, and the newline makes every text here 300 bytes. After 123
  // letters the two-byte character ends exactly at byte 125 and stays in the first piece. After
  // 124 it would be split, so that piece closes at 124, the next takes 125 and the last 51.
  struct Case {
    std::string text;  // without the newline
    std::vector<size_t> pieces;
  } cases[] = {
      {std::string(299, 'a'), {125, 125, 50}},
      {std::string(123, 'a') + "\xC3\xA9" + std::string(174, 'b'), {125, 125, 50}},
      {std::string(124, 'a') + "\xC3\xA9" + std::string(173, 'b'), {124, 125, 51}},
  };
  for (const Case& k : cases) {
    size_t texts = TextCount();
    c.PrintReply("%s", k.text.c_str());
    std::vector<size_t> lengths;
    std::string joined;
    for (const Text& t : Texts(texts)) {
      EXPECT_EQ(t.destination, 2);
      lengths.push_back(t.text.size());
      joined += t.text;
    }
    EXPECT_EQ(lengths, k.pieces);
    // Joining the pieces must give back the text with a single newline at the end, so nothing is
    // lost or repeated at the cuts.
    EXPECT_EQ(joined, k.text + "\n");
  }
}

TEST_F(Console, OutsideTextIsDataAndNeverEndsTheProcess) {
  std::string huge(5000, 'x');
  // The long reply may come back as several prints, so they are joined before the comparison. The
  // words before the name take 17 bytes, which leaves 2030 of the 5000.
  std::vector<std::string> out = Type("tn " + huge);
  std::string joined;
  for (const std::string& p : out) joined += p;
  // Cut at 2047 bytes; no room is left for the newline.
  EXPECT_EQ(joined, "Unknown command: " + std::string(2047 - 17, 'x'));
  // A multi-byte character across the cut is dropped whole.
  std::string wide = std::string(2028, 'y') + "\xE2\x82\xAC" + "zz";
  out = Type("tn " + wide);
  joined.clear();
  for (const std::string& p : out) joined += p;
  EXPECT_EQ(joined, "Unknown command: " + std::string(2028, 'y') + "\n");
  // Invalid bytes and conversions pass through as they are.
  EXPECT_EQ(Type("tn %n%s%d\xFF\xFE"), std::vector<std::string>{"Unknown command: %n%s%d\xFF\xFE\n"});
  EXPECT_EQ(Type("tn help %s%n"), std::vector<std::string>{"No help found for \"%s%n\"\n"});
  // Without arguments the format is the text: a percent sign stays.
  size_t mark = E().log.Mark();
  control().PrintReply("100% sure, %s and %n");
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"100% sure, %s and %n\n"});
}

TEST_F(Console, QueuedRepliesLeaveOnePerFrameAtLeastAFiftiethApartInOrder) {
  Edict* player = Human("Player");
  Control& c = control();
  c.queueReplies = true;
  size_t before = E().log.Mark();
  for (int i = 0; i < 10; ++i) c.PrintReply("server %d", i);
  // The commanding client changes halfway, so the queue has to remember the receiver of a reply
  // from the moment it was queued.
  c.commandingClient = player;
  for (int i = 10; i < 20; ++i) c.PrintReply("client %d", i);
  c.queueReplies = false;
  // Nothing may leave while replies are being queued; all twenty wait for FlushReplies.
  EXPECT_TRUE(Prints(before).empty());
  EXPECT_EQ(TextCount(), 0u);
  ASSERT_EQ(c.replies.length(), 20u);
  std::vector<std::string> seen;
  std::vector<float> times;
  size_t mark = E().log.Mark();
  size_t texts = TextCount();
  size_t prints_seen = 0, texts_seen = 0;
  // Frames are 0.02 seconds long, so a gap of 0.05 takes three of them. Twenty replies need about
  // 58 frames, and the limit of 100 ends the loop if the queue stalls.
  for (int frame = 0; frame < 100 && seen.size() < 20; ++frame) {
    c.FlushReplies();
    std::vector<std::string> now = Prints(mark);
    std::vector<Text> sent = Texts(texts);
    // Prints and texts are counted together, because the limit of one reply per frame is shared by
    // both kinds of receiver.
    ASSERT_LE(now.size() + sent.size(), prints_seen + texts_seen + 1) << "two replies in one frame";
    if (now.size() > prints_seen) seen.push_back(now.back());
    if (sent.size() > texts_seen) seen.push_back(sent.back().text);
    if (now.size() + sent.size() > prints_seen + texts_seen) times.push_back(E().globals()->time);
    prints_seen = now.size();
    texts_seen = sent.size();
    Advance(0.02f);
  }
  ASSERT_EQ(seen.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[i], (i < 10 ? "server " : "client ") + std::to_string(i) + "\n") << i;
  // The small allowance covers rounding in the float clock.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.05f - 1e-4f) << i;
  // Client replies went to the console only, none centred.
  for (const Text& t : Texts(texts)) EXPECT_EQ(t.destination, 2);
}

TEST_F(Console, ADepartedClientsQueuedRepliesAreDroppedAndTheNextStillWaits) {
  Edict* first = Human("First");
  Edict* second = Human("Second");
  Control& c = control();
  c.queueReplies = true;
  c.commandingClient = first;
  c.PrintReply("one");
  c.commandingClient = second;
  c.PrintReply("two");
  c.PrintReply("three");
  c.commandingClient = nullptr;
  c.PrintReply("four");
  c.queueReplies = false;
  // The second client is made the commanding one again, so that ForgetClient has both queued
  // replies and the commanding role to clear.
  c.commandingClient = second;
  size_t texts = TextCount();
  c.FlushReplies();  // "one"
  ASSERT_EQ(Texts(texts).size(), 1u);
  // The disconnect hook forgets the second client: its replies and its commanding.
  c.ForgetClient(second);
  EXPECT_EQ(c.commandingClient, nullptr);
  // "two" and "three" went with the client, which leaves "four" for the server console.
  ASSERT_EQ(c.replies.length(), 1u);
  size_t mark = E().log.Mark();
  // The wait after "one" still applies although the replies in between are gone: 0.03 seconds is
  // too early, and 0.06 is past the 0.05 needed.
  Advance(0.03f);
  c.FlushReplies();
  EXPECT_TRUE(Prints(mark).empty());  // still waiting
  Advance(0.03f);
  c.FlushReplies();
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"four\n"});
  // A client whose entity went without the hook: its reply is dropped when its turn comes, and it keeps the pace.
  c.queueReplies = true;
  c.commandingClient = first;
  c.PrintReply("lost");
  c.commandingClient = nullptr;
  c.PrintReply("after");
  c.queueReplies = false;
  // Marks the entity as unused without calling ForgetClient, so the queue still holds a reply for
  // it.
  first->free = 1;
  Advance(0.06f);
  texts = TextCount();
  mark = E().log.Mark();
  // Enough time has passed for "lost" to have its turn. It is dropped without output, but it uses
  // up the turn, so "after" is not sent in its place.
  c.FlushReplies();
  EXPECT_EQ(TextCount(), texts);
  EXPECT_TRUE(Prints(mark).empty());
  // 0.02 seconds after the dropped reply is still too soon; the further 0.04 brings it to 0.06 and
  // lets "after" go.
  Advance(0.02f);
  c.FlushReplies();
  EXPECT_TRUE(Prints(mark).empty());
  Advance(0.04f);
  c.FlushReplies();
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"after\n"});
  // The entity is put back in use before TearDown runs.
  first->free = 0;
}

TEST_F(Console, OnTheLegacyGameRepliesStayEnglish) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  control().PrintReply("Bots are removed from server.");
  // The choice is made anew for each reply: the flag is set while the game is a legacy one, and
  // the next reply after the game flags are cleared turns it off again.
  EXPECT_TRUE(control().skipTranslation);
  game().flags.assign(0);
  control().PrintReply("Bots are removed from server.");
  EXPECT_FALSE(control().skipTranslation);
}

}  // namespace
}  // namespace bot::test
