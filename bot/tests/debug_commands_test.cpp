// The debug subcommands on dedicated and listen servers: finding the target player, slay, slap, god, notarget,
// exec to a bot and to a human, and the memory, http and translation diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "support/http_client.h"
#include "tests/console_command_fixture.h"

namespace bot::test {
namespace {

// Two human players whose names overlap are connected for each test: "Bob" is contained in
// "Bobby", so the text Bob is ambiguous while Bobby is not. Tests that need Bob alone have to name
// him by index.
class DebugCommands : public ConsoleCommandTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the players can join only once it has set up the server.
    ConsoleCommandTest::SetUp();
    bob_ = Human("Bob");
    bobby_ = Human("Bobby");
  }
  // Just the first line of the usage reply. More lines can follow it, so tests compare it with the
  // first entry and not with the whole output.
  std::string Usage(const char* sub) {
    return std::string("Incorrect usage of \"tn debug ") + sub + "\" command. Correct usage is:\n";
  }
  Edict* bob_ = nullptr;
  Edict* bobby_ = nullptr;
};

// A text that is a whole number is taken as an index; anything else, including "-" and "1x", is a
// part of a name with case respected. An index too large for an int is clamped, so 99999999999 is
// reported as 2147483647. "%s%n" must come back unchanged, which shows that typed text is not used
// as a format.
TEST_F(DebugCommands, TargetsByIndexNameAndHostOnADedicatedServer) {
  const int bob = game().EntityIndex(bob_), bobby = game().EntityIndex(bobby_);
  char by_index[64];
  std::snprintf(by_index, sizeof by_index, "tn debug notarget %d", bobby);
  struct Case {
    std::string line;
    std::vector<std::string> replies;
  } cases[] = {
      {"tn debug notarget Bob",
       Lines({"Multiple players match \"Bob\". Be more specific.", "Matches: \"Bob\", \"Bobby\""})},
      {"tn debug notarget Bobby", Lines({"Notarget enabled for player \"Bobby\"."})},
      {"tn debug notarget bob", Lines({"Player with name \"bob\" not found."})},
      {"tn debug notarget by", Lines({"Notarget disabled for player \"Bobby\"."})},  // any part of the name
      {by_index, Lines({"Notarget enabled for player \"Bobby\"."})},
      {"tn debug notarget 0", Lines({"Player with index 0 not found."})},
      {"tn debug notarget -3", Lines({"Player with index -3 not found."})},
      {"tn debug notarget 33", Lines({"Player with index 33 not found."})},
      {"tn debug notarget 99999999999", Lines({"Player with index 2147483647 not found."})},
      {"tn debug notarget 30", Lines({"Player with index 30 not found."})},  // a free slot
      {"tn debug notarget -", Lines({"Player with name \"-\" not found."})},
      {"tn debug notarget 1x", Lines({"Player with name \"1x\" not found."})},
      {"tn debug notarget host", Lines({"'host' target is only available on listenserver."})},
      {"tn debug notarget \"\"",
       Lines({"Multiple players match \"\". Be more specific.", "Matches: \"Bob\", \"Bobby\""})},
      {"tn debug notarget %s%n", Lines({"Player with name \"%s%n\" not found."})},
  };
  // The order of the cases matters, since notarget toggles and the state carries over: Bobby is
  // enabled by name, disabled through "by" and enabled again by index.
  for (const Case& k : cases) EXPECT_EQ(Type(k.line), k.replies) << k.line;
  // Bob was matched only together with Bobby, and an ambiguous match must change nobody.
  EXPECT_EQ(bob_->v.flags & kFlagNoTarget, 0);
  EXPECT_NE(bobby_->v.flags & kFlagNoTarget, 0);
  (void)bob;
  // With one player left an empty text names that player.
  E().DropClient(bob_);
  EXPECT_EQ(Type("tn debug notarget \"\""), Lines({"Notarget disabled for player \"Bobby\"."}));
  // Without a target: the dispatcher's usage, not a reply of the targeting.
  EXPECT_EQ(Type("tn debug notarget").at(0), Usage("notarget"));
  // A missing target gives the usage, while a target that matches nobody gives the targeting's own
  // reply and no usage.
  EXPECT_EQ(Type("tn debug slay").at(0), Usage("slay"));
  EXPECT_EQ(Type("tn debug slay nobody"), Lines({"Player with name \"nobody\" not found."}));
}

// Killing is observed through the fake game library's call counter, so a refusal has to leave the
// counter as well as the reply right.
TEST_F(DebugCommands, SlayAndSlapWorkOnTheLivingOnly) {
  int kills = fake_->client_kill_calls;
  EXPECT_EQ(Type("tn debug slay Bobby"), Lines({"Slaying player \"Bobby\"."}));
  EXPECT_EQ(fake_->client_kill_calls, kills + 1);
  // Set by hand, so the refusals below do not depend on what the fake does to a player when its
  // kill function is called.
  bobby_->v.deadflag = 2;
  EXPECT_EQ(Type("tn debug slay Bobby"), Lines({"Player \"Bobby\" is not alive."}));
  EXPECT_EQ(Type("tn debug slap Bobby 10"), Lines({"Player \"Bobby\" is not alive."}));
  EXPECT_EQ(fake_->client_kill_calls, kills + 1);

  // Bob is addressed by index because his name would also match Bobby.
  const std::string bob = std::to_string(game().EntityIndex(bob_));
  struct Case {
    std::string damage;
    const char* reply;
    // Health is not restored between the rows, so the one row that takes effect comes last: 100
    // less 30 leaves 70. A negative damage is echoed in the reply but does not heal.
    float health;
  } cases[] = {
      {"", "Slapped player \"Bob\" (damage: 0, health: 100).", 100.0f},
      {"0", "Slapped player \"Bob\" (damage: 0, health: 100).", 100.0f},
      {"-5", "Slapped player \"Bob\" (damage: -5, health: 100).", 100.0f},  // not applied
      {"abc", "Slapped player \"Bob\" (damage: 0, health: 100).", 100.0f},
      {"30", "Slapped player \"Bob\" (damage: 30, health: 70).", 70.0f},
  };
  for (const Case& k : cases) {
    // Starting from 10 shows that the push is added and not assigned: 10 plus 256 gives 266. It is
    // applied even when the damage is 0 or negative.
    bob_->v.velocity[2] = 10.0f;
    EXPECT_EQ(Type("tn debug slap " + bob + " " + k.damage), Lines({k.reply})) << k.damage;
    EXPECT_EQ(bob_->v.velocity[2], 266.0f) << k.damage;
    EXPECT_EQ(bob_->v.health, k.health) << k.damage;
  }
  // Brings Bob back from 70 so that the reply and the kill come from the 500 alone.
  bob_->v.health = 100.0f;
  bob_->v.velocity[2] = 0.0f;
  EXPECT_EQ(Type("tn debug slap " + bob + " 500"), Lines({"Player \"Bob\" was killed by slap."}));
  EXPECT_EQ(fake_->client_kill_calls, kills + 2);
  // A deadly slap goes through the kill function instead of the push, so the velocity stays 0.
  EXPECT_EQ(bob_->v.velocity[2], 0.0f);
}

// Without a target on a dedicated server the reason comes first and the usage after it. With a
// target the command toggles, so the same line enables and then disables.
TEST_F(DebugCommands, GodWithoutATargetIsForListenServersOnly) {
  std::vector<std::string> out = Type("tn debug god");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "'god' without target is only available on listenserver. Use \"god <id|name>\" instead.\n");
  EXPECT_EQ(out[1], Usage("god"));
  EXPECT_EQ(Type("tn debug god Bobby"), Lines({"God mode enabled for player \"Bobby\"."}));
  bobby_->v.deadflag = 2;  // need not be alive
  EXPECT_EQ(Type("tn debug god Bobby"), Lines({"God mode disabled for player \"Bobby\"."}));
  EXPECT_EQ(Type("tn debug god nobody"), Lines({"Player with name \"nobody\" not found."}));
}

// The two kinds of target take different routes: a bot's command goes through the game library,
// counted by the fake, and a human's through the engine's client command, seen in the engine log.
TEST_F(DebugCommands, ExecRunsOnABotFromAnyCommanderAndOnAHumanFromTheConsoleOnly) {
  Bot* b = AddBot("Runner", 0);
  ASSERT_NE(b, nullptr);
  const std::string bot = std::to_string(game().EntityIndex(b->entity));
  const std::string bob = std::to_string(game().EntityIndex(bob_));
  EXPECT_EQ(Type("tn debug exec " + bot).at(0), Usage("exec"));

  int commands = fake_->client_command_calls;
  EXPECT_EQ(Type("tn debug exec " + bot + " say extra words"), Lines({"Executed command on player \"Runner\"."}));
  EXPECT_EQ(fake_->client_command_calls, commands + 1);
  EXPECT_STREQ(game().command_text, "say");  // only one word: further ones need quotes
  // Quotes keep the words together as one argument, and the percent sign has to reach the bot as
  // typed.
  Type("tn debug exec " + bot + " \"say 100% sure\"");
  EXPECT_STREQ(game().command_text, "say 100% sure");

  size_t mark = E().log.Mark();
  EXPECT_EQ(Type("tn debug exec " + bob + " \"name x; quit\""), Lines({"Executed command on player \"Bob\"."}));
  // The text is sent in one piece, semicolon included, with a line break added at its end.
  EXPECT_EQ(E().log.Args("EngineClientCommand", mark), std::vector<std::string>{bob + ", \"name x; quit\n\""});

  // A player with remote access may steer bots, but not another human's console.
  Edict* admin = Human("Admin");
  ClientTable::instance().find(admin)->flags |= kClientRemoteAccess;
  mark = E().log.Mark();
  EXPECT_EQ(TypeAs(admin, "tn debug exec " + bob + " quit"),
            Lines({"Commands can be executed on human players from the server console only."}));
  // The reply alone would not prove the refusal; the engine must not have been called for Bob
  // either.
  EXPECT_EQ(E().log.Count("EngineClientCommand", mark), 0);
  // Read again because the quoted say above has raised the counter since the first reading.
  commands = fake_->client_command_calls;
  EXPECT_EQ(TypeAs(admin, "tn debug exec " + bot + " kill"), Lines({"Executed command on player \"Runner\"."}));
  EXPECT_EQ(fake_->client_command_calls, commands + 1);
}

TEST_F(DebugCommands, TheDiagnostics) {
  EXPECT_EQ(Type("tn debug memory"), Lines({"Unsupported on release builds."}));

  // The folder's name returns below as the file name in the download url, "de_diag.graph".
  UseGameFolder("de_diag");
  SetVar("tn_graph_url", "http://127.0.0.1:9/db");
  SetVar("tn_graph_url_upload", "https://127.0.0.1:9/db/upload");
  std::vector<std::string> out = Type("tn debug http");
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[0], "resolver: getaddrinfo (AF_INET only, dns timeout 3000ms).\n");
  EXPECT_NE(out[1].find("Mbed TLS"), std::string::npos) << out[1];
  const std::string bundle = "dunmark/addons/trevin/conf/extra/cacert.pem";
  EXPECT_EQ(out[2].rfind("cacert: " + bundle + " (", 0), 0u) << out[2];
  // Whether the bundle can be loaded depends on the machine, so the test demands agreement with
  // the client: the line says "loaded" exactly when chain_loaded() is true.
  EXPECT_EQ(out[2] == "cacert: " + bundle + " (loaded).\n", tstd::http_client().chain_loaded()) << out[2];
  EXPECT_EQ(out[3], "download: http://127.0.0.1:9/db.\n");
  EXPECT_EQ(out[4], "upload: https://127.0.0.1:9/db/upload.\n");
  EXPECT_EQ(out[5], "download url: http://127.0.0.1:9/db/graph/de_diag.graph.\n");
  EXPECT_EQ(out[6], "can download: yes, can collect: yes.\n");
  // Earlier tests in the process may have used the shared client, so the expected status is read
  // from it and not written as a constant.
  EXPECT_EQ(out[7], "last http status: " + std::to_string(tstd::http_client().last_status()) + ".\n");
  // Two settings change together: the download address becomes empty and the upload address goes
  // from https to http. Both answers then turn to no.
  SetVar("tn_graph_url", "");
  SetVar("tn_graph_url_upload", "http://127.0.0.1:9/db/upload");
  out = Type("tn debug http");
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[6], "can download: no, can collect: no.\n");
}

TEST_F(DebugCommands, TranslateListsResetsAndWrites) {
  UseGameFolder("de_lang");
  SetVar("tn_language", "xx");
  // A reference to the live configuration, so texts inserted here are the ones the command lists,
  // clears and writes.
  Config& c = config();
  c.missingTranslations.clear();
  EXPECT_EQ(Type("tn debug translate"),
            Lines({"No missing translations found yet. Play for a while, then run this command again."}));
  // Emptied again after the command has run, so that the count of 2 below rests on the two
  // inserted texts alone.
  c.missingTranslations.clear();
  *c.missingTranslations.insert(0x1234abcdu) = String("First text");
  *c.missingTranslations.insert(0x00000042u) = String("Second text");
  std::vector<std::string> out = Type("tn debug translate RESET");  // exact words only: this lists
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "Found 2 untranslated strings (language: 'xx', hash of original is the lookup key):\n");
  std::vector<std::string> entries = {out[1], out[2]};
  // Sorted because the listing order is not part of the contract. Hashes are padded to eight hex
  // digits, so 0x42 becomes 00000042 and sorts first.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, Lines({"  00000042 Second text", "  1234abcd First text"}));
  EXPECT_EQ(out[3], "Translate these strings into lang/xx_lang.cfg, then run 'tn debug translate reset'.\n");

  EXPECT_EQ(Type("tn debug translate reset"), Lines({"Missing translations list cleared."}));
  EXPECT_TRUE(c.missingTranslations.empty());
  EXPECT_EQ(Type("tn debug translate write"), Lines({"No missing translations to write."}));
  *c.missingTranslations.insert(0x1234abcdu) = String("First text");
  out = Type("tn debug translate write");
  ASSERT_FALSE(out.empty());
  // Other lines may come before the summary, so only the last one is compared.
  EXPECT_EQ(out.back(), "Appended 1 entries to lang/xx_lang.cfg, originals are used as translations for now.\n");
  EXPECT_TRUE(Exists(kTrevin + "conf/lang/xx_lang.cfg"));
}

class ListenDebugCommands : public DebugCommands {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which builds the server by it. The host can be assigned only
    // afterwards, since Bob does not exist until then.
    dedicated_ = false;
    DebugCommands::SetUp();
    game().host = bob_;
  }
};

// On a listen server both "host" and a god command without a target lead to Bob, even though his
// name alone would be ambiguous.
TEST_F(ListenDebugCommands, HostIsTheListenServersHost) {
  EXPECT_EQ(Type("tn debug notarget host"), Lines({"Notarget enabled for player \"Bob\"."}));
  EXPECT_EQ(Type("tn debug god"), Lines({"God mode enabled for player \"Bob\"."}));
  EXPECT_EQ(Type("tn debug god"), Lines({"God mode disabled for player \"Bob\"."}));
  EXPECT_EQ(bob_->v.flags & kFlagGodMode, 0);
  // The host's console may run a command in a guest's.
  size_t mark = E().log.Mark();
  const std::string bobby = std::to_string(game().EntityIndex(bobby_));
  EXPECT_EQ(Type("tn debug exec " + bobby + " say"), Lines({"Executed command on player \"Bobby\"."}));
  // The reply is backed by one engine call, which shows that the command really went to the guest.
  EXPECT_EQ(E().log.Count("EngineClientCommand", mark), 1);
  // Without a host: no host target, and no reply from the targeting.
  game().host = nullptr;
  // The two commands differ without a host: god explains itself, while notarget with "host" prints
  // nothing at all.
  EXPECT_EQ(Type("tn debug god"), Lines({"Host entity not found on listenserver."}));
  EXPECT_EQ(Type("tn debug notarget host"), std::vector<std::string>{});
}

}  // namespace
}  // namespace bot::test
