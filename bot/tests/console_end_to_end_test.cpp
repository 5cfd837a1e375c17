// The console through the built plug-in on a dedicated server: start-up, two levels, commands, remote access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world_fixture.h"

namespace bot::test {
namespace {

const std::vector<LevelDriver::Spawn> kSpawns = {{"info_player_start", {0, 0, 0}},
                                                 {"info_player_deathmatch", {512, 0, 0}}};

class ConsoleEndToEnd : public WorldTest {
 protected:
  void Set(const char* name, const char* text) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    ASSERT_NE(r, nullptr) << name;
    world().engine.table()->get<EngineSlot::EngineSetVariableText>()(r, text);
  }
  std::string Text(const char* name) {
    EngineVariableRecord* r = world().engine.cvars.Find(name);
    return r != nullptr && r->text != nullptr ? r->text : "<missing>";
  }
  // The server console's lines since the mark.
  std::string Console(size_t mark) { return world().engine.log.ConsoleText(mark); }
  std::string Type(const std::string& line) {
    size_t mark = world().engine.log.Mark();
    world().engine.commands.Execute(line);
    return Console(mark);
  }
  // Text messages to one client since a count: destination and text.
  std::vector<std::pair<int, std::string>> TextsTo(Edict* client, size_t from) {
    std::vector<std::pair<int, std::string>> out;
    int id = world().engine.messages.Number("TextMsg");
    std::vector<Message> all = world().engine.messages.OfType(id);
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].target == client) out.push_back({all[i].Int(0), all[i].Text(1)});
    return out;
  }
  size_t TextCount() { return world().engine.messages.OfType(world().engine.messages.Number("TextMsg")).size(); }
  static int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ConsoleEndToEnd, ADedicatedServerRunWithCommandsAndRemoteAccess) {
  ServerTestWorld& w = MakeWorld();
  ServerTestEngine& e = w.engine;
  ASSERT_TRUE(w.StartStandalone());
  FakeGameControl* game = w.Game();
  ASSERT_NE(game, nullptr);

  // Postload: the plug-in's own variables in table order (no Fornax-only ones here), then the two command words.
  std::vector<std::string> names = e.cvars.RegisteredNames();
  ASSERT_GE(names.size(), 118u);
  EXPECT_EQ(names[0], "tn_debug");
  EXPECT_EQ(names[117], "tn_bots_kill_on_endround");
  EXPECT_EQ(Text("tn_version"), "4.8.1");
  EXPECT_EQ(Text("tn_move_during_throw"), "-");
  EXPECT_EQ(e.cvars.Find("tn_think_fps_disable"), nullptr);
  EXPECT_TRUE(e.commands.Has("tn"));
  EXPECT_TRUE(e.commands.Has("trevin"));
  size_t registered = e.cvars.Registrations().size();
  // No level yet: the console command does nothing.
  EXPECT_EQ(Type("tn"), "");

  // Level one: the first spawn registers the missing game variables with their fallbacks and logs the rest.
  size_t mark = e.log.Mark();
  w.level.Start("de_first", kSpawns);
  const auto& regs = e.cvars.Registrations();
  ASSERT_EQ(regs.size(), registered + 3);
  EXPECT_EQ(regs[registered].name, "mp_buytime");
  EXPECT_EQ(regs[registered].flags, 12);
  EXPECT_EQ(Text("mp_buytime"), "1");
  EXPECT_EQ(Text("mp_maxmoney"), "16000");
  EXPECT_EQ(Occurrences(Console(mark), "Got nullptr on cvar mp_footsteps!"), 1);

  // Console commands.
  std::string listing = Type("tn");
  EXPECT_EQ(
      listing.rfind("usage tn <command> [arguments]\nvalid commands are: \n  add            - adding specific", 0), 0u);
  EXPECT_EQ(Occurrences(listing, "\n  "), 14);
  EXPECT_EQ(Type("trevin help Add"), "No help found for \"Add\"\n");
  EXPECT_EQ(Type("tn NoSuch"), "Unknown command: nosuch\n");
  EXPECT_EQ(Type("tn graph"),
            "Unable to use graph edit commands without setting graph editor player. Please use \"graph "
            "acquire_editor\" to acquire rights for graph editing.\n");

  // The slow frame puts a bogus value back with its message and the version back silently.
  Set("tn_think_fps", "abc");
  Set("tn_version", "0.1");
  mark = e.log.Mark();
  w.level.Frames(40, 0.05f);
  EXPECT_EQ(Text("tn_think_fps"), "40");
  EXPECT_EQ(Text("tn_version"), "4.8.1");
  EXPECT_EQ(Occurrences(Console(mark),
                        "Bogus value for cvar 'tn_think_fps', min is '10.0' and max is '90.0', and we're got 'abc', "
                        "value reverted to default '40.0'.\n"),
            1);

  // A player without remote access: refused, and the game never sees the command.
  Edict* player = e.ConnectHuman("Player", "10.0.0.5");
  ASSERT_NE(player, nullptr);
  w.level.Frames(2, 0.05f);
  int game_commands = game->client_command_calls;
  size_t texts = TextCount();
  e.ClientCommand(player, "tn add");
  EXPECT_EQ(game->client_command_calls, game_commands);
  EXPECT_EQ(TextsTo(player, texts),
            (std::vector<std::pair<int, std::string>>{{2, "Access to Trevin commands is restricted.\n"}}));
  e.ClientCommand(player, "say hello");
  EXPECT_EQ(game->client_command_calls, game_commands + 1);

  // The password in the user information grants access.
  Set("tn_password", "Secret");
  e.SetUserInfo(player, "_tnpw", "secret");
  texts = TextCount();
  e.ClientCommand(player, "tn help version");
  EXPECT_EQ(TextsTo(player, texts)[0].second, "Access to Trevin commands is restricted.\n");
  e.SetUserInfo(player, "_tnpw", "Secret");
  texts = TextCount();
  e.ClientCommand(player, "tn help version");
  EXPECT_EQ(TextsTo(player, texts),
            (std::vector<std::pair<int, std::string>>{{2, "Command: \"tn version\"\n"},
                                                      {2, "Format: version [no arguments]\n"},
                                                      {2, "Help: Displays version information about bot build.\n"},
                                                      {2, "Aliases: version, ver, about\n"}}));
  EXPECT_EQ(game->client_command_calls, game_commands + 1);

  // A menu opened with the rights: its keys run bot commands (here the bots control menu).
  int show_menu = e.messages.Number("ShowMenu");
  // The plug-in's menus to the player; the game's own ("#Team_Select" and the like) are left out.
  auto menus_to_player = [&] {
    size_t n = 0;
    for (const Message& m : e.messages.OfType(show_menu)) n += m.target == player && m.Text(3)[0] != '#' ? 1 : 0;
    return n;
  };
  e.ClientCommand(player, "tn menu");
  e.ClientCommand(player, "menuselect 1");
  EXPECT_EQ(game->client_command_calls, game_commands + 1);
  size_t menus = menus_to_player();
  e.ClientCommand(player, "tn help version");  // typed at the console again

  // A changed password withdraws it at the next slow frame; the player commanded last, so the player reads it.
  // Help is printed without running a handler, so the command still counts as typed at the console: no centred
  // copy.
  Set("tn_password", "Changed");
  texts = TextCount();
  w.level.Frames(40, 0.05f);
  EXPECT_EQ(TextsTo(player, texts),
            (std::vector<std::pair<int, std::string>>{{2, "Player Player had lost remote access to Trevin.\n"}}));
  texts = TextCount();
  e.ClientCommand(player, "tn");
  EXPECT_EQ(TextsTo(player, texts).size(), 1u);
  // The withdrawal closed the open menu (one message with no keys), and its keys are the game's now.
  std::vector<Message> shown = e.messages.OfType(show_menu);
  ASSERT_EQ(menus_to_player(), menus + 1);
  EXPECT_EQ(shown.back().target, player);
  EXPECT_EQ(shown.back().Int(0), 0);
  EXPECT_EQ(shown.back().Text(3), "");
  for (const char* key : {"menuselect 2", "menuselect 4"}) e.ClientCommand(player, key);
  EXPECT_EQ(game->client_command_calls, game_commands + 3);
  EXPECT_EQ(menus_to_player(), menus + 1);

  // Between levels nothing is dispatched.
  w.level.End();
  EXPECT_EQ(Type("tn"), "");
  texts = TextCount();
  game_commands = game->client_command_calls;
  e.ClientCommand(player, "tn");
  EXPECT_EQ(game->client_command_calls, game_commands + 1);

  // Level two re-binds everything and registers nothing twice.
  mark = e.log.Mark();
  w.level.Start("de_second", kSpawns);
  EXPECT_EQ(e.cvars.Registrations().size(), registered + 3);
  EXPECT_EQ(Occurrences(Console(mark), "Got nullptr on cvar mp_footsteps!"), 1);
  // Level one found no main config and wrote one with the values of that moment: the level start applied its
  // empty password, so the operator sets it again.
  EXPECT_EQ(Text("tn_password"), "");
  Set("tn_password", "Changed");
  e.SetUserInfo(player, "_tnpw", "Changed");
  texts = TextCount();
  e.ClientCommand(player, "tn nosuch");
  EXPECT_EQ(TextsTo(player, texts), (std::vector<std::pair<int, std::string>>{{2, "Unknown command: nosuch\n"}}));

  // Once the player has left, replies of later checks go to the server console.
  e.DropClient(player);
  Set("tn_think_fps", "abc");
  texts = TextCount();
  mark = e.log.Mark();
  w.level.Frames(40, 0.05f);
  EXPECT_EQ(TextCount(), texts);
  EXPECT_EQ(Occurrences(Console(mark), "Bogus value for cvar 'tn_think_fps'"), 1);
  w.level.End();
  w.Unload();
}

// Wrong passwords are counted per address: leaving and joining again from another port starts no new count.
TEST_F(ConsoleEndToEnd, AGuesserWhoReconnectsIsStillLockedOut) {
  ServerTestWorld& w = MakeWorld();
  ServerTestEngine& e = w.engine;
  ASSERT_TRUE(w.StartStandalone());
  w.level.Start("de_guess", kSpawns);
  Set("tn_password", "Secret");
  auto has_access = [&](Edict* client) {
    size_t texts = TextCount();
    e.ClientCommand(client, "tn help version");
    std::vector<std::pair<int, std::string>> replies = TextsTo(client, texts);
    return !replies.empty() && replies[0].second == "Command: \"tn version\"\n";
  };
  Edict* guesser = e.ConnectHuman("Guesser", "10.0.0.9:27005");
  ASSERT_NE(guesser, nullptr);
  w.level.Frames(2, 0.05f);
  const std::vector<std::string> guesses = {"a", "b", "c", "d"};
  for (const std::string& guess : guesses) e.SetUserInfo(guesser, "_tnpw", guess);
  e.DropClient(guesser);
  w.level.Frames(2, 0.05f);
  guesser = e.ConnectHuman("Guesser", "10.0.0.9:27011");
  w.level.Frames(2, 0.05f);
  size_t mark = e.log.Mark();
  e.SetUserInfo(guesser, "_tnpw", "e");  // the fifth wrong password from that address
  EXPECT_EQ(Occurrences(Console(mark), "are ignored for 30 seconds after 5 wrong passwords."), 1);
  e.SetUserInfo(guesser, "_tnpw", "Secret");
  EXPECT_FALSE(has_access(guesser));
  // Leaving does not end the lock-out either; another address is not touched by it.
  e.DropClient(guesser);
  guesser = e.ConnectHuman("Guesser", "10.0.0.9:27012");
  Edict* other = e.ConnectHuman("Other", "10.0.0.10:27005");
  w.level.Frames(2, 0.05f);
  e.SetUserInfo(guesser, "_tnpw", "Secret");
  e.SetUserInfo(other, "_tnpw", "Secret");
  EXPECT_FALSE(has_access(guesser));
  EXPECT_TRUE(has_access(other));
  // Once the lock-out is over the password counts again.
  w.level.Frames(620, 0.05f);
  e.SetUserInfo(guesser, "_tnpw", "x");
  e.SetUserInfo(guesser, "_tnpw", "Secret");
  EXPECT_TRUE(has_access(guesser));
  w.level.End();
  w.Unload();
}

TEST_F(ConsoleEndToEnd, AListenServerTakesCommandsFromItsHostOnly) {
  EngineProfile profile;
  profile.dedicated = false;
  ServerTestWorld& w = MakeWorld(profile);
  ServerTestEngine& e = w.engine;
  ASSERT_TRUE(w.StartStandalone());
  FakeGameControl* game = w.Game();
  w.level.Start("de_listen", kSpawns);  // the host connects from the loopback address
  Edict* host = w.level.host();
  ASSERT_NE(host, nullptr);
  Edict* guest = e.ConnectHuman("Guest", "10.0.0.6");
  w.level.Frames(2, 0.05f);
  // The host's console is the server's; the graph table has no editor-rights entries here.
  size_t mark = e.log.Mark();
  e.ClientCommand(host, "tn graph acquire_editor");
  EXPECT_EQ(Occurrences(Console(mark), "\n   "), 33);
  EXPECT_EQ(Console(mark).find("acquire_editor -"), std::string::npos);
  // A password means nothing on a listen server.
  Set("tn_password", "pw");
  e.SetUserInfo(guest, "_tnpw", "pw");
  w.level.Frames(40, 0.05f);
  int game_commands = game->client_command_calls;
  size_t texts = TextCount();
  e.ClientCommand(guest, "trevin help");
  EXPECT_EQ(game->client_command_calls, game_commands);
  EXPECT_EQ(TextsTo(guest, texts),
            (std::vector<std::pair<int, std::string>>{{2, "Access to Trevin commands is restricted.\n"}}));
  // The server console runs as the host.
  EXPECT_EQ(Type("tn help g").rfind("Command: \"tn g\"\n", 0), 0u);
  w.level.End();
  w.Unload();
}

// Under a host that keeps the record it is given instead of copying it, every variable still stands alone.
TEST_F(ConsoleEndToEnd, HostedEveryVariableHandsOverARecordOfItsOwn) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "copied");
    ServerTestWorld& w = MakeWorld();
    FakePluginHost::Options options;
    options.game_library = w.GameLibraryPath();
    options.keep_variable_records = keep;
    ASSERT_TRUE(w.StartHosted(options));
    ServerTestEngine& e = w.engine;
    const auto& regs = e.cvars.Registrations();
    ASSERT_GE(regs.size(), 118u);
    for (size_t i = 0; i < regs.size(); ++i)
      for (size_t j = i + 1; j < regs.size(); ++j) ASSERT_NE(regs[i].address, regs[j].address) << regs[i].name;
    struct Want {
      const char* name;
      const char* text;
    } wants[] = {{"tn_debug", "0"},
                 {"tn_quota", "9"},
                 {"tn_version", "4.8.1"},
                 {"tn_password_key", "_tnpw"},
                 {"tn_bots_kill_on_endround", "0"}};
    for (const Want& want : wants) {
      EngineVariableRecord* r = e.cvars.Find(want.name);
      ASSERT_NE(r, nullptr) << want.name;
      EXPECT_STREQ(r->name, want.name);
      EXPECT_STREQ(r->text, want.text) << want.name;
    }
    // The plug-in reads what the console sets, through whichever record the engine holds.
    w.level.Start("de_hosted", kSpawns);
    Set("tn_think_fps", "abc");
    size_t mark = e.log.Mark();
    w.level.Frames(40, 0.05f);
    EXPECT_EQ(Text("tn_think_fps"), "40");
    EXPECT_EQ(Occurrences(Console(mark), "Bogus value for cvar 'tn_think_fps'"), 1);
    EXPECT_EQ(Type("tn help cvars"),
              "Command: \"tn cvars\"\nFormat: cvars [save|save_map|cvar|defaults]\nHelp: Display all the cvars with "
              "their descriptions.\n");
    w.level.End();
    w.Unload();
    world_.reset();
  }
}

}  // namespace
}  // namespace bot::test
