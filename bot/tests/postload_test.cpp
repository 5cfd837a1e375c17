// Start-up inside GiveFnptrsToDll: folders, log, trust anchors, engine detection, detections and the banner.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/world_fixture.h"

namespace fs = std::filesystem;

namespace bot::test {
namespace {

// The SIMD part of the flag list on this machine.
std::string SimdSuffix() {
  // A processor with both extensions gives "SIMD: 4.1 & 4.2", one with only the first gives "SIMD:
  // 4.1", and one with neither gives an empty string, which FlagsLine reads as no SIMD entry.
  std::string present;
  if (__builtin_cpu_supports("sse4.1")) present = "4.1";
  if (__builtin_cpu_supports("sse4.2")) present += present.empty() ? "4.2" : " & 4.2";
  return present.empty() ? "" : "SIMD: " + present;
}

// The SIMD part follows the named flags after a comma. "None" is left for the case where both are
// empty, so a row that names no flags still expects the SIMD part on a machine that has it.
std::string FlagsLine(const std::string& named) {
  std::string simd = SimdSuffix();
  if (named.empty()) return simd.empty() ? "None" : simd;
  return simd.empty() ? named : named + ", " + simd;
}

// The punctuation around the description and the flags belongs to the searched text, so a surplus
// flag before or after the expected ones makes the search fail instead of matching as a substring.
std::string Banner(const std::string& description, const std::string& named) {
  return "\nTrevin v4.8.1 successfully loaded for game: Dunmark " + description + ".\n\tFlags: " + FlagsLine(named) +
         ".\n\n";
}

// Keeps everything up to and including the first end marker. A file that cannot be opened leaves
// the text empty, so the marker is not found and the empty result lets the caller skip its test.
std::string FirstCertificate() {
  std::ifstream in("/etc/ssl/certs/ca-certificates.crt");
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  const std::string end = "-----END CERTIFICATE-----\n";
  size_t at = text.find(end);
  return at == std::string::npos ? "" : text.substr(0, at + end.size());
}

using Postload = WorldTest;

TEST_F(Postload, CreatesTheDataFoldersAndWritesTheDaysLog) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  for (const char* folder : {"conf/lang", "data/train", "data/graph", "data/logs", "data/owf"})
    EXPECT_TRUE(fs::is_directory(w.DataFolder() + "/" + folder)) << folder;
  // The name uses the local day: on the third of April it starts with L0304, followed by the
  // four-digit year.
  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "L%d%m%Y", std::localtime(&now));
  std::ifstream log(w.DataFolder() + "/data/logs/trevin_" + date + ".txt");
  ASSERT_TRUE(log.good());
  std::stringstream text;
  text << log.rdbuf();
  // Without a bundle the one error line is in the file and on the console.
  EXPECT_NE(text.str().find("(ERROR): HTTPS certificate bundle"), std::string::npos);
  EXPECT_NE(w.engine.log.ConsoleText().find("HTTPS certificate bundle"), std::string::npos);
  EXPECT_NE(w.engine.log.ConsoleText().find("will be refused.\n"), std::string::npos) << "each logged line ends";
}

// The limit is inclusive: 4 * 1024 * 1024 = 4194304 bytes are accepted and 4194305 are refused.
TEST_F(Postload, ABundleOfFourMebibytesIsReadOneByteMoreIsNot) {
  std::string certificate = FirstCertificate();
  if (certificate.empty()) GTEST_SKIP() << "no system certificate to build a bundle from";
  for (size_t size : {size_t{4194304}, size_t{4194305}}) {
    SCOPED_TRACE(size);
    // Newlines after the certificate bring the file to the exact size without touching the
    // certificate itself, so only the size can decide the outcome. The subtraction is unsigned and
    // needs a certificate shorter than the bundle.
    std::string bundle = certificate + std::string(size - certificate.size(), '\n');
    ServerTestWorld::Layout layout;
    layout.files = {{"dunmark/addons/trevin/conf/extra/cacert.pem", bundle}};
    ServerTestWorld& w = MakeWorld({}, layout);
    ASSERT_TRUE(w.StartStandalone());
    bool complained = w.engine.log.ConsoleText().find("HTTPS certificate bundle") != std::string::npos;
    EXPECT_EQ(complained, size > 4194304);
    // This world ends before the next pass builds its own; w must not be used past this point.
    world_.reset();
  }
}

// The first two fields are the input, engine and game library; the last two are what the banner
// must show. The SIMD part is left out of named because it depends on the machine.
struct EngineRow {
  EngineKind kind;
  const char* variant;
  const char* description;
  const char* named;
};

TEST_F(Postload, EngineAndLibraryDecideTheBanner) {
  // BotVoice goes with every library here but the legacy one, and FakePing additionally needs the
  // plain engine. The legacy library changes the description to "Legacy" on the plain engine only;
  // on Fornax3D the engine's description stays.
  const EngineRow rows[] = {
      {EngineKind::Plain, "modern", "v1.6", "BotVoice, FakePing"},
      {EngineKind::Fornax3D, "modern", "v1.6 @ Fornax3D Grell", "BotVoice"},
      {EngineKind::NG, "modern", "v1.6", "BotVoice"},
      {EngineKind::Both, "modern", "v1.6 @ Fornax3D Grell", "BotVoice"},
      {EngineKind::Plain, "legacy", "Legacy", ""},
      {EngineKind::Fornax3D, "legacy", "v1.6 @ Fornax3D Grell", ""},
      {EngineKind::Plain, "regamelib", "v1.6", "BotVoice, ReGameLib, FakePing"},
  };
  for (const EngineRow& row : rows) {
    SCOPED_TRACE(std::string(row.variant) + " " + row.description);
    EngineProfile profile;
    profile.kind = row.kind;
    ServerTestWorld::Layout layout;
    layout.variant = row.variant;
    ServerTestWorld& w = MakeWorld(profile, layout);
    ASSERT_TRUE(w.StartStandalone());
    EXPECT_NE(w.engine.log.ConsoleText().find(Banner(row.description, row.named)), std::string::npos)
        << w.engine.log.ConsoleText();
    // Fornax3D-only variables exist only there.
    std::vector<std::string> registered = w.engine.cvars.RegisteredNames();
    bool fornax_only = std::find(registered.begin(), registered.end(), "tn_think_fps_disable") != registered.end();
    EXPECT_EQ(fornax_only, row.kind == EngineKind::Fornax3D || row.kind == EngineKind::Both);
    // The first registered variable is the same for each engine, which lets the order test below
    // use tn_debug as the mark for the start of registration.
    EXPECT_EQ(registered.front(), "tn_debug");
    world_.reset();
  }
}

// The variables are defined in the engine before start-up. The resfds_minor value matters only
// where resfds is true, and named lists the flags in the order the banner prints them.
struct DetectionRow {
  const char* name;
  bool dedicated;
  std::vector<std::pair<std::string, std::string>> variables;
  bool resfds;
  int resfds_minor;
  const char* named;
};

TEST_F(Postload, EngineDetectionsSetTheirFlags) {
  // When host_sf25_extended_structs exists its value decides, so 0 means no SF25 even beside a
  // skyport variable of 1; without it, a skyport value of 2 is enough. For EmberlineClient both
  // variables must exist, even with empty values, and the server must not be dedicated. ReSFDS
  // counts from minor 15 on, so 14 gives no flag.
  const DetectionRow rows[] = {
      {"sf25 on", true, {{"host_sf25_extended_structs", "1"}}, false, 15, "BotVoice, FakePing, SF25"},
      {"sf25 off wins",
       true,
       {{"host_sf25_extended_structs", "0"}, {"sv_use_skyport_networking", "1"}},
       false,
       15,
       "BotVoice, FakePing"},
      {"skyport", true, {{"sv_use_skyport_networking", "2"}}, false, 15, "BotVoice, FakePing, SF25"},
      {"emberline listen",
       false,
       {{"sv_userinfo_transmitted_fields", ""}, {"sv_rcon_whitelist_address", ""}},
       false,
       15,
       "BotVoice, FakePing, EmberlineClient"},
      {"emberline needs both", false, {{"sv_userinfo_transmitted_fields", ""}}, false, 15, "BotVoice, FakePing"},
      {"emberline dedicated",
       true,
       {{"sv_userinfo_transmitted_fields", ""}, {"sv_rcon_whitelist_address", ""}},
       false,
       15,
       "BotVoice, FakePing"},
      {"resfds", true, {}, true, 15, "BotVoice, ReSFDS, FakePing"},
      {"resfds too old", true, {}, true, 14, "BotVoice, FakePing"},
  };
  for (const DetectionRow& row : rows) {
    SCOPED_TRACE(row.name);
    EngineProfile profile;
    profile.dedicated = row.dedicated;
    profile.resfds = row.resfds;
    profile.resfds_minor = row.resfds_minor;
    ServerTestWorld& w = MakeWorld(profile);
    // Detection runs during start-up, so a variable defined after StartStandalone would come too
    // late to set a flag.
    for (const auto& [name, value] : row.variables) w.engine.cvars.Define(name, value);
    ASSERT_TRUE(w.StartStandalone());
    EXPECT_NE(w.engine.log.ConsoleText().find(Banner("v1.6", row.named)), std::string::npos)
        << w.engine.log.ConsoleText();
    world_.reset();
  }
}

TEST_F(Postload, AGameFolderWithTrailingSlashAndBlanksStillFindsTheLibrary) {
  EngineProfile profile;
  profile.game_dir = "/srv/server/dunmark/ ";
  ServerTestWorld& w = MakeWorld(profile);
  // The engine's file system reads this game folder below the working folder; the check stays on the machine.
  w.folder.Write("srv/server/dunmark/ /addons/trevin/conf/custom.cfg", "CheckConnectivityHost = \"\"\n");
  ASSERT_TRUE(w.StartStandalone());
  // A count of exactly one shows that the library was found from the untidy path and was not
  // called a second time.
  EXPECT_EQ(w.Game()->give_calls, 1);
}

TEST_F(Postload, RunsItsStepsInOrderBeforeTheGameGetsTheTable) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.LoadPlugin());
  w.GiveFnptrs();
  const std::vector<Call>& calls = w.engine.log.All();
  // Gives the position of the first matching call, or -1 when there is none; empty args match any
  // arguments. Positions can be compared as times because the log keeps the calls in order.
  auto first = [&](const std::string& entry, const std::string& args) {
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i].entry == entry && (args.empty() || calls[i].args == args)) return static_cast<int>(i);
    return -1;
  };
  int engine_probe = first("EngineFindVariable", "\"host_ver\"");
  int variables = first("EngineRegisterVariable", "\"tn_debug\"");
  int tn = first("AddServerCommand", "\"tn\"");
  int trevin = first("AddServerCommand", "\"trevin\"");
  int meta = first("AddServerCommand", "\"meta\"");
  int sf25 = first("EngineFindVariable", "\"host_sf25_extended_structs\"");
  // The game library's own message registration stands for the moment it starts to work with the
  // table.
  int game = first("RegUserMsg", "\"TextMsg\", -1");
  // A call that never happened has position -1 and would pass as "earlier" in the comparisons
  // below, so presence is asserted first.
  for (int at : {engine_probe, variables, tn, trevin, meta, sf25, game}) ASSERT_GE(at, 0);
  EXPECT_LT(engine_probe, variables);
  EXPECT_LT(variables, tn);
  EXPECT_LT(tn, trevin);
  EXPECT_LT(trevin, meta);
  EXPECT_LT(meta, sf25);
  EXPECT_LT(sf25, game);
}

TEST_F(Postload, StandaloneRegistersTheNoticeCommand) {
  ServerTestWorld& w = MakeWorld();
  ASSERT_TRUE(w.StartStandalone());
  ASSERT_TRUE(w.engine.commands.Has("meta"));
  // The mark keeps the start-up output out of the exact comparison that follows.
  size_t mark = w.engine.log.Mark();
  w.engine.commands.Execute("meta");
  EXPECT_EQ(w.engine.log.ConsoleText(mark),
            "You're launched standalone version of Trevin. Metamod is not installed or not enabled!\n");
  // The bot commands run without a reply yet; they never reach the engine's traps.
  w.engine.commands.Execute("tn help");
  EXPECT_EQ(w.engine.trap_count(), 0);
}

}  // namespace
}  // namespace bot::test
