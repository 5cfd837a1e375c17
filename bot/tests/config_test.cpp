// The configuration object against the test engine and a temporary game folder: file access and the version
// rule, the main and map configurations, custom variables and translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/config.h"
#include "console/control.h"
#include "console/utility.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "engine/game.h"
#include "fresh_process.h"
#include "graph/data_store.h"
#include "support/http_client.h"
#include "support/logger.h"
#include "support/net_test_peer.h"
#include "support/platform.h"
#include "tests/testengine/game_folder.h"
#include "tests/unit_fixture.h"

namespace bot::test {
namespace {

namespace fs = std::filesystem;

// Runs the bot's configuration object on real files in a temporary game folder and checks what
// comes out. A test writes files below conf, sets variables through cv(), calls a loader, and then
// looks at the queued console commands, the printed text, the logged lines or the object's tables.
// Marks taken from the engine log separate the output of one load from that of the load before.
// Config, the logger and the variable registry are shared by the process, so the fixture sets them
// up before a test and detaches them afterwards. Decisions made once per process are tested in a
// process of their own.
const std::string kConf = "dunmark/addons/trevin/conf/";
// The two %d take the major and minor number that were read from the header. VersionHeaderRule
// builds its expected lines from this text, so a new wording or minimum has to be entered here as
// well.
constexpr const char* kOutdated =
    "configuration is from an outdated bot version (found %d.%d, minimum required 4.7). Please remove or update your "
    "bot configs, so they're regenerated.";

// Builds a dedicated server by default. A derived fixture picks the other kind through dedicated_,
// and the helpers below turn engine log entries and files into plain strings to compare.
class ConfigTest : public BindingUnitTest {
 protected:
  void SetUp() override {
    EngineProfile profile;
    // The profile is fixed here, so dedicated_ must have its value before SetUp runs; a change
    // made in a test body comes too late.
    profile.dedicated = dedicated_;
    ServerTestEngine& e = MakeEngine(profile);
    e.cvars.Define("developer", "0");
    // Tests change variables through cv(), and the registry is a single instance, so values are
    // rewound here and again in TearDown to keep one test's settings out of the next.
    RewindVariables();
    ConVarRegistry::Instance().RegisterWithEngine(false);
    folder_ = std::make_unique<GameFolder>(TREVIN_TEST_WORK_DIR);
    folder_->MakeFolder(kConf + "lang");
    folder_->MakeFolder(kConf + "maps");
    folder_->Enter();
    DataFolder::instance().DetectLibraryFolder(String("/opt/server/bin/trevin_amd64.so"));
    game().flags.assign(0);
    game().ForgetEngineAnswers();
    config().SetupMemoryFiles();
    control().commandingClient = nullptr;
    control().queueReplies = false;
    control().skipTranslation = false;
    // The callback captures this, which is why TearDown clears it first, while logged_ still
    // exists.
    tstd::logger().set_print([this](const char* text) { logged_.push_back(text); });
  }
  void TearDown() override {
    tstd::logger().set_print(nullptr);
    DataFolder::instance().ForgetFolders();
    folder_->Leave();
    folder_.reset();
    RewindVariables();
    BindingUnitTest::TearDown();
  }

  void Write(const std::string& relative, const std::string& content) { folder_->Write(kConf + relative, content); }
  void Remove(const std::string& relative) { fs::remove(folder_->Path(kConf + relative)); }
  std::string Read(const std::string& relative) {
    // Binary mode keeps line ends as they are on disk, so a file can be compared byte for byte
    // with its backup.
    std::ifstream in(folder_->Path(kConf + relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& relative) { return fs::exists(folder_->Path(kConf + relative)); }
  // Console lines the plug-in queued since the mark, line feeds dropped.
  std::vector<std::string> Queued(size_t from = 0) {
    std::vector<std::string> out;
    for (const std::string& a : engine_->log.Args("EngineServerCommand", from)) {
      // The log holds a text argument in quotes. The entry "echo a\n" loses its first and last
      // character here and its line feed below, which leaves: echo a.
      std::string line = a.substr(1, a.size() - 2);
      EXPECT_FALSE(line.empty() || line.back() != '\n') << "a console line without its line end: " << line;
      // EXPECT_FALSE above reports a bad line but carries on, so the test is repeated to keep
      // pop_back off an empty string.
      if (!line.empty() && line.back() == '\n') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  std::string Printed(size_t from = 0) { return engine_->log.ConsoleText(from); }
  // Names go without the prefix here: cv("quota") is the variable that the files and the engine
  // call tn_quota.
  std::string Text(const char* name) { return cv(name).AsText(); }
  // Returns the outcome alone and drops the contents; "missing" is the line to expect in logged_
  // when the file isn't found.
  ConfigOpenResult Open(const char* name, bool language = false) {
    String contents;
    return config().OpenConfig(name, "missing", contents, language);
  }
  // Counts whole lines that are equal to the text, not lines that contain it.
  int Logged(const std::string& text) const {
    return static_cast<int>(std::count(logged_.begin(), logged_.end(), text));
  }

  bool dedicated_ = true;
  std::unique_ptr<GameFolder> folder_;
  std::vector<std::string> logged_;
};

// ---- version rule and file access ----

TEST_F(ConfigTest, VersionHeaderRule) {
  // With 57 characters after the 8 of "@version" the number starts at offset 65, past the 64
  // characters searched, so the rule finds 0.0 and refuses.
  const std::string pad(57, 'x');
  // The numbers are compared as integers, not as a decimal fraction: 4.10 is newer than 4.7, and
  // 4.6.9 counts as 4.6. A missing minor number is 0, so "5" passes as 5.0 while "4" fails as 4.0.
  // Text without a header is accepted, but a header without a number is refused. The major and
  // minor fields are checked for refused rows.
  struct Case {
    std::string contents;
    bool accepted;
    int major, minor;
  } cases[] = {
      {"// @version: 4.7\n", true, 4, 7},
      {"// @version: 4.6.9\n", false, 4, 6},
      {"// @version 5\n", true, 5, 0},
      {"// @version: 4.10\n", true, 4, 10},
      {"@version" + pad + "4.8", false, 0, 0},
      {"a = 1 // @version: 3.9 here\n", false, 3, 9},
      {"a = 1\nb = 2\n", true, 0, 0},
      {"@version", false, 0, 0},
      {"@version: 4", false, 4, 0},
  };
  for (const Case& c : cases) {
    // The checks below count the lines of a single case, so lines of the previous one must go.
    logged_.clear();
    EXPECT_EQ(config().CheckVersionHeader("names", c.contents.c_str()), c.accepted) << c.contents;
    if (!c.accepted) {
      char expected[256];
      std::snprintf(expected, sizeof expected, kOutdated, c.major, c.minor);
      ASSERT_EQ(logged_.size(), 1u) << c.contents;
      EXPECT_EQ(logged_[0], std::string("names.cfg: ") + expected);
    } else {
      EXPECT_TRUE(logged_.empty()) << c.contents;
    }
  }
  // The window ends 64 characters after the header's start: a minor number beyond it is not seen.
  std::string edge = "@version" + std::string(54, ' ') + "4.9";
  // The 4 is at offset 62, the dot at 63 and the 9 at 64, just outside. The rule reads 4.0 and
  // refuses.
  EXPECT_FALSE(config().CheckVersionHeader("chat", edge.c_str()));
}

// Opening and remembering are two steps. OpenConfig compares the file with the remembered contents
// but doesn't record them itself, so a caller can hold back RememberFile when parsing fails and
// get Loaded again next time.
TEST_F(ConfigTest, OpenConfigFollowsTheFileThroughChangesAndRemoval) {
  Write("custom.cfg", "a = 1\n");
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Loaded);
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Loaded);  // not yet remembered
  // The contents passed here must equal the file's bytes, or the next open would see a difference.
  config().RememberFile("custom", "a = 1\n");
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Unchanged);
  // The length stays the same, so this catches a comparison that looks at sizes alone.
  Write("custom.cfg", "a = 2\n");  // one byte
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Loaded);
  config().RememberFile("custom", "a = 2\n");
  Write("custom.cfg", "a = 2\n\n");  // the size
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Loaded);
  config().RememberFile("custom", "a = 2\n\n");
  Remove("custom.cfg");
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Failed);
  // A failed open drops the record. That is why the same bytes, written again below, come back as
  // Loaded and not as Unchanged.
  EXPECT_EQ(config().loadedFiles.length(), 0u);
  Write("custom.cfg", "a = 2\n\n");
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Loaded);
  // A refused header forgets the file too.
  config().RememberFile("custom", "a = 2\n\n");
  Write("custom.cfg", "// @version 4.1\n");
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Failed);
  EXPECT_EQ(config().loadedFiles.length(), 0u);
  // Holds for the unchanged and refused opens too: a buffer taken from the engine is given back on
  // those paths as well.
  EXPECT_EQ(engine_->files_loaded, engine_->files_freed);
}

TEST_F(ConfigTest, EmptyFileIsMissingAndLanguageFilesFallBackSilently) {
  Write("custom.cfg", "");
  // A file of zero bytes is treated like an absent one, including the log line the caller
  // supplied.
  EXPECT_EQ(Open("custom"), ConfigOpenResult::Failed);
  EXPECT_EQ(logged_, std::vector<std::string>{"missing"});
  logged_.clear();
  Write("lang/en_chat.cfg", "x = 1\n");
  // No de_chat.cfg exists yet, so the open falls back to en_chat.cfg. The empty log shows that the
  // fallback isn't reported.
  cv("language").SetText("de");
  String contents;
  EXPECT_EQ(config().OpenConfig("chat", "missing", contents, true), ConfigOpenResult::Loaded);
  EXPECT_STREQ(contents.c_str(), "x = 1\n");
  EXPECT_TRUE(logged_.empty());
  Write("lang/de_chat.cfg", "y = 2\n");
  // Once the file for the chosen language exists it wins over the English one.
  EXPECT_EQ(config().OpenConfig("chat", "missing", contents, true), ConfigOpenResult::Loaded);
  EXPECT_STREQ(contents.c_str(), "y = 2\n");
  // English needs no language file: nothing read, nothing logged.
  Write("lang/en_lang.cfg", "Lang { }\n");
  cv("language").SetText("en");
  size_t mark = engine_->log.Mark();
  // Failed here means that there is no table to load, not that something went wrong. The file
  // written above exists, and the read count of 0 proves it wasn't even asked for.
  EXPECT_EQ(Open("lang", true), ConfigOpenResult::Failed);
  EXPECT_EQ(engine_->log.Count("EngineLoadFile", mark), 0);
  EXPECT_TRUE(logged_.empty());
  EXPECT_EQ(engine_->files_loaded, engine_->files_freed);
}

TEST_F(ConfigTest, ALanguageCodeNeverLeavesTheLanguageFolder) {
  Write("lang/en_chat.cfg", "x = 1\n");
  Write("evil_chat.cfg", "y = 1\n");
  // Put into the path lang/<code>_chat.cfg unchecked, this code would lead to conf/evil_chat.cfg,
  // which exists and holds y = 1. Getting x = 1 shows that the English file was used instead.
  cv("language").SetText("../evil");
  String contents;
  EXPECT_EQ(config().OpenConfig("chat", "missing", contents, true), ConfigOpenResult::Loaded);
  EXPECT_STREQ(contents.c_str(), "x = 1\n");
  config().OpenConfig("chat", "missing", contents, true);
  EXPECT_EQ(logged_.size(), 1u);  // the refusal, once
  // The longest code here has 16 letters and passes; the one with 17 in the list below fails.
  // Hyphen and underscore are allowed, while dots, slashes, blanks and line feeds are not.
  for (const char* ok : {"de", "pt-BR", "zh_TW", "abcdefghijklmnop"}) EXPECT_TRUE(Config::IsUsableLanguage(ok)) << ok;
  for (const char* bad : {"", "a/b", "a b", "abcdefghijklmnopq", "de\n", "..", "de.x"})
    EXPECT_FALSE(Config::IsUsableLanguage(bad)) << bad;
}

// ---- main configuration ----

const char* const kMainConfig =
    "// comment\n"
    "  # another\n"
    "; third\n"
    "/single\n"
    "\n"
    "tn_quota \"9\"\r\n"
    "tn_debug_overlay_color \"10 20 30\"\n"
    "\ttn_chatter_path\tsound/other \n"
    "echo hello world\n"
    "tn_autovacate 0";

// With true, as at GameInit, lines are passed on as console commands in file order, and even the
// variables are left to the engine's command handling.
TEST_F(ConfigTest, GameInitRunsEveryLineAsACommand) {
  Write("trevin.cfg", kMainConfig);
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  config().LoadMainConfig(true);
  // Five of the ten lines remain. Blanks, tabs and carriage returns at the ends are trimmed, but
  // quotes and the inner tab stay, and the last line gets a line feed although the file has none
  // there.
  std::vector<std::string> expected = {"tn_quota \"9\"", "tn_debug_overlay_color \"10 20 30\"",
                                       "tn_chatter_path\tsound/other", "echo hello world", "tn_autovacate 0"};
  EXPECT_EQ(Queued(), expected);
  EXPECT_EQ(engine_->files_loaded, engine_->files_freed);
}

TEST_F(ConfigTest, LongLinesNulBytesAndCarriageReturnsNeverStopTheLoad) {
  // A 2048-byte line reaches the engine cut to 2047 bytes, its line end included; CR-only ends are no line ends.
  std::string longLine = "echo " + std::string(2043, 'x');
  // The length 8 is given by hand, because a string built from the literal alone would end at the
  // NUL.
  std::string text = longLine + "\ntn_quota 3\rtn_autovacate 0\n" + std::string("echo a\0b", 8) + "\n";
  Write("trevin.cfg", text);
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  config().LoadMainConfig(true);
  std::vector<std::string> queued = Queued();
  // Stops the test here if a line was lost, since the checks below index the list.
  ASSERT_EQ(queued.size(), 3u);
  // 2047 bytes reach the engine, and the line feed is one of them, so 2046 bytes of text are left.
  EXPECT_EQ(queued[0], longLine.substr(0, 2046));
  EXPECT_EQ(queued[1], "tn_quota 3\rtn_autovacate 0");
  EXPECT_EQ(queued[2], "echo a");  // the engine's text ends at the NUL
  size_t mark = engine_->log.Mark();
  // The commands queued by the first load are not run in this test, so the quota still has its own
  // value, 9, when this load compares it with the file.
  config().LoadMainConfig(false);
  // At a level start the carriage return separates words as a blank does: "3" is the protected quota's value.
  EXPECT_EQ(Text("quota"), "9");
  EXPECT_NE(Printed(mark).find("(9/3)"), std::string::npos);
  // Both echo lines are queued again. The quota line names a variable and is handled by the loader
  // itself.
  EXPECT_EQ(Queued(mark).size(), 2u);
}

// With false, as at a level start, a line that names a variable is assigned directly. Variables on
// the ignore list keep a value changed at run time, and the difference is printed as
// (current/stored).
TEST_F(ConfigTest, LevelStartAssignsWithTheIgnoreList) {
  Write("trevin.cfg", kMainConfig);
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  cv("quota").SetText("5");
  cv("autovacate").SetText("1");
  config().LoadMainConfig(false);
  EXPECT_EQ(Text("quota"), "5");
  EXPECT_NE(Printed().find("Bot CVAR 'tn_quota' differs from the stored in the config (5/9)."), std::string::npos);
  // The default text follows the value that is in force after the load: the kept 5 here, not the
  // file's 9. For a variable that takes the file's value, such as the overlay colour below, it
  // becomes that value.
  EXPECT_STREQ(ConVarRegistry::Instance().FindRecord("tn_quota")->default_text.c_str(), "5");
  EXPECT_EQ(Text("autovacate"), "1");
  EXPECT_NE(Printed().find("(1/0)"), std::string::npos);
  // Quoted values stay whole, as the engine's command line keeps them.
  EXPECT_EQ(Text("debug_overlay_color"), "10 20 30");
  EXPECT_STREQ(ConVarRegistry::Instance().FindRecord("tn_debug_overlay_color")->default_text.c_str(), "10 20 30");
  EXPECT_EQ(Text("chatter_path"), "sound/other");
  // Of the five lines, echo is the one that names no variable, so it alone goes to the console
  // queue.
  EXPECT_EQ(Queued(), std::vector<std::string>{"echo hello world"});

  // With the quota at 0 the configured value takes over without a word.
  cv("quota").SetText("0");
  size_t mark = engine_->log.Mark();
  config().LoadMainConfig(false);
  EXPECT_EQ(Text("quota"), "9");
  EXPECT_EQ(Printed(mark).find("tn_quota"), std::string::npos);
  // Case alone is no difference.
  Write("trevin.cfg", "tn_quota_mode NORMAL\n");
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  // Puts the variable on the ignore list, so a difference in more than case would keep the old
  // value and print the message.
  cv("ignore_cvars_on_changelevel").SetText("tn_quota_mode");
  mark = engine_->log.Mark();
  config().LoadMainConfig(false);
  // The file's spelling is taken over even though the variable is on the list.
  EXPECT_EQ(Text("quota_mode"), "NORMAL");
  EXPECT_EQ(Printed(mark).find("differs"), std::string::npos);
}

TEST_F(ConfigTest, AMissingOrEmptyMainConfigQueuesOneSaveAnUnreadableOneNone) {
  config().LoadMainConfig(false);
  // The save is queued and not run in this test, so no file appears before the next step writes an
  // empty one.
  EXPECT_EQ(Queued(), std::vector<std::string>{"tn cvars save"});
  EXPECT_EQ(Logged("Bot main config file is not found."), 1);
  // An empty file is written afresh, as a missing one is.
  Write("trevin.cfg", "");
  size_t mark = engine_->log.Mark();
  config().LoadMainConfig(false);
  EXPECT_EQ(Queued(mark), std::vector<std::string>{"tn cvars save"});
  // One that cannot be read (here a folder of that name) is the operator's: never replaced by itself.
  Remove("trevin.cfg");
  // A folder makes the path exist while a read of it fails, which separates unreadable from
  // missing without touching file permissions.
  fs::create_directory(folder_->Path(kConf + "trevin.cfg"));
  mark = engine_->log.Mark();
  config().LoadMainConfig(false);
  EXPECT_TRUE(Queued(mark).empty());
  EXPECT_TRUE(fs::is_directory(folder_->Path(kConf + "trevin.cfg")));
  fs::remove(folder_->Path(kConf + "trevin.cfg"));
}

// The file asks for 4, the load with the platform flag gives 3, and the next load without it gives
// 4 again. The cap applies to the value being assigned and leaves no trace for later loads.
TEST_F(ConfigTest, AndroidCapsTheDifficulty) {
  Write("trevin.cfg", "tn_difficulty 4\n");
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  tstd::platform().mobile_a = true;
  config().LoadMainConfig(false);
  // The flag belongs to a process-wide object, so it is cleared before anything is checked.
  tstd::platform().mobile_a = false;
  EXPECT_EQ(cv("difficulty").AsInt(), 3);
  config().LoadMainConfig(false);
  EXPECT_EQ(cv("difficulty").AsInt(), 4);
}

// The log switch and the connectivity check are decided once per process, at its first load.
class ConfigFreshProcess : public FreshProcess<ConfigTest> {};

// The first load sees "Yes", which is not the lower-case word, and settles that logging stays on.
// The second file has the right word but comes too late, so no message is printed either.
TEST_F(ConfigFreshProcess, TheLogSwitchIsDecidedOnceAndYesMustBeLowerCase) {
  InFreshProcess([&] {
    Write("trevin.cfg", "echo\n");
    Write("custom.cfg", "DisableLogFile = \"Yes\"\nCheckConnectivityHost = \"\"\n");
    config().LoadMainConfig(false);
    EXPECT_TRUE(tstd::logger().enabled());
    Write("custom.cfg", "DisableLogFile = yes\nCheckConnectivityHost = \"\"\n");
    config().LoadMainConfig(false);
    EXPECT_TRUE(tstd::logger().enabled());  // decided by the first load
    EXPECT_EQ(Printed().find("Bot logging is disabled."), std::string::npos);
  });
}

TEST_F(ConfigFreshProcess, TheLogSwitchTurnsTheLogOff) {
  InFreshProcess([&] {
    Write("trevin.cfg", "echo\n");
    // The value need not be exactly "yes": this longer word that begins with it switches the log
    // off too.
    Write("custom.cfg", "DisableLogFile = yesplease\nCheckConnectivityHost = \"\"\n");
    config().LoadMainConfig(false);
    EXPECT_FALSE(tstd::logger().enabled());
    EXPECT_NE(Printed().find("Bot logging is disabled.\n"), std::string::npos);
    Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
    config().LoadMainConfig(false);
    EXPECT_FALSE(tstd::logger().enabled());
    // A later load without the entry does not bring the log back, as the check above shows, so the
    // test switches it on by hand.
    tstd::logger().set_enabled(true);
  });
}

TEST_F(ConfigFreshProcess, TheConnectivityCheckStartsOnceAtTheFirstLoad) {
  InFreshProcess([&] {
    // Supplies a real local endpoint to connect to. It has to live until the wait at the end is
    // over.
    tstd::testing::Listener listener;
    Write("trevin.cfg", "echo\n");
    Write("custom.cfg", "CheckConnectivityHost = \"" + listener.endpoint() + "\"\n");
    int before = tstd::http_client().generation();
    config().LoadMainConfig(false);
    // The generation counts up when a check starts. A load with false leaves it alone, the first
    // load with true adds 1, and a repeated load with true adds nothing.
    EXPECT_EQ(tstd::http_client().generation(), before);
    config().LoadMainConfig(true);
    EXPECT_EQ(tstd::http_client().generation(), before + 1);
    config().LoadMainConfig(true);
    EXPECT_EQ(tstd::http_client().generation(), before + 1);
    // The result arrives some time after the load has returned, so the state is polled for up to
    // 30 seconds.
    EXPECT_TRUE(tstd::testing::wait_until(
        [] { return tstd::http_client().connectivity() == tstd::HttpClient::kReachable; }, std::chrono::seconds(30)));
  });
}

TEST_F(ConfigTest, ADedicatedServerNeverBindsTheMenuKey) {
  Write("trevin.cfg", "echo\n");
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  config().LoadMainConfig(false);
  // rfind with position 0 tests the start of the line, so the word "bind" further along would not
  // count.
  for (const std::string& line : Queued()) EXPECT_NE(line.rfind("bind", 0), 0u) << line;
}

class ListenConfigTest : public ConfigTest {
 protected:
  // Set in the constructor because gtest calls SetUp after it, and SetUp builds the engine profile
  // from this value.
  ListenConfigTest() { dedicated_ = false; }
};

TEST_F(ListenConfigTest, AListenServerBindsTheKeyAtEveryLoadAndRefusesUnsafeKeys) {
  Write("trevin.cfg", "echo\n");
  Write("custom.cfg", "CheckConnectivityHost = \"\"\n");
  config().LoadMainConfig(true);
  config().LoadMainConfig(false);
  std::vector<std::string> binds;
  for (const std::string& line : Queued())
    if (line.rfind("bind", 0) == 0) binds.push_back(line);
  // One bind comes from the GameInit load and one from the level start, so the key is bound again
  // at each of them.
  EXPECT_EQ(binds, std::vector<std::string>(2, "bind \"=\" \"tn menu\""));
  // The key is placed between quotes in a console line. A quote, a semicolon or a line feed could
  // end the argument or the command, and the first key would then leave quit as a command of its
  // own.
  for (const char* key : {"x\";quit", "a;b", "k\n"}) {
    cv("bind_menu_key").SetText(key);
    size_t mark = engine_->log.Mark();
    config().LoadMainConfig(false);
    for (const std::string& line : Queued(mark)) EXPECT_NE(line.rfind("bind", 0), 0u) << line;
  }
  int refusals = 0;
  for (const std::string& l : logged_) refusals += l.find("menu key") != std::string::npos ? 1 : 0;
  // Three keys were refused but one line was logged: the refusal is reported once, not at each
  // load.
  EXPECT_EQ(refusals, 1);
  cv("bind_menu_key").SetText("");
  size_t mark = engine_->log.Mark();
  config().LoadMainConfig(false);
  for (const std::string& line : Queued(mark)) EXPECT_NE(line.rfind("bind", 0), 0u) << line;
}

TEST_F(ConfigTest, TheMapConfigRunsWhenItExists) {
  engine_->globals()->map_name = engine_->strings.Alloc("de_dust");
  size_t mark = engine_->log.Mark();
  // Without a file for the map nothing is queued and nothing is printed, since having none is the
  // normal case.
  config().ExecMapConfig();
  EXPECT_TRUE(Queued(mark).empty());
  EXPECT_EQ(Printed(mark), "");
  Write("maps/de_dust.cfg", "tn_quota 3\n");
  config().ExecMapConfig();
  // The path is relative to the game folder, so it lacks the leading "dunmark/" of kConf. The same
  // path appears in the printed message.
  EXPECT_EQ(Queued(mark), std::vector<std::string>{"exec addons/trevin/conf/maps/de_dust.cfg"});
  EXPECT_EQ(Printed(mark), "Executed map-specific config: addons/trevin/conf/maps/de_dust.cfg\n");
  // A name that cannot be a path component is never executed.
  engine_->globals()->map_name = engine_->strings.Alloc("de\";quit");
  mark = engine_->log.Mark();
  config().ExecMapConfig();
  EXPECT_TRUE(Queued(mark).empty());
}

// ---- custom variables ----

TEST_F(ConfigTest, CustomVariablesBuiltInsFileEntriesAndRemoval) {
  config().LoadCustom();
  // With no file the table holds the built-in entries alone. Adding or removing a built-in changes
  // this number here and after the removal below.
  EXPECT_EQ(config().customVariables.count(), 21u);
  auto fetch = [](const char* name) { return std::string(config().FetchCustomVariable(name).c_str()); };
  // The names the readers look for: the bomb's model, entity classes and other plug-ins' variables.
  const std::pair<const char*, const char*> looked_for[] = {
      {"C4ModelName", "c4.mdl"},         {"AMXParachuteCvar", "sv_parachute"}, {"CustomDKDMSpawnPoint", "view_spawn"},
      {"DKDMDetectCvar", "dkdm_active"}, {"ZMDetectCvar", "zp_delay,zp_on"},   {"ZMDelayCvar", "zp_delay"},
      {"ZMInfectedTeam", "T"},           {"ModeWallClassname", "test_effect"},
  };
  for (const auto& [name, value] : looked_for) EXPECT_EQ(fetch(name), value) << name;
  // Every switch is off.
  for (const char* name : {"EnableFakeBotFeatures", "DisableLogFile", "DisableSpawnControl", "UnlockThinkFPS"})
    EXPECT_EQ(fetch(name), "no") << name;
  // The two lists as the loader derives them: one blocked command, no clan tags.
  ASSERT_EQ(config().blockedClientCommands.length(), 1u);
  EXPECT_STREQ(config().blockedClientCommands[0].c_str(), "lastinv");
  EXPECT_EQ(config().clanTags.length(), 0u);
  // The endpoints in the forms their readers take: the connectivity host as host:443, the graph database's download
  // and worker bases over HTTPS, its legacy base and upload over plain HTTP.
  const std::string host = fetch("CheckConnectivityHost");
  // ":443" has 4 characters, so a longer text proves that a host stands before the port. The slash
  // test rules out a scheme or a path.
  EXPECT_TRUE(host.size() > 4 && host.ends_with(":443") && host.find('/') == std::string::npos) << host;
  for (const char* name : {"GraphGithubDownload", "GraphRussiaDownload", "GraphWorkersUpload", "GraphRussiaWorker"})
    EXPECT_TRUE(fetch(name).starts_with("https://") && fetch(name).size() > 8) << name << " " << fetch(name);
  EXPECT_TRUE(fetch("GraphLegacyBase").starts_with("http://")) << fetch("GraphLegacyBase");
  EXPECT_TRUE(fetch("GraphLegacyUpload").starts_with("http://")) << fetch("GraphLegacyUpload");
  EXPECT_TRUE(fetch("GraphLegacyUpload").ends_with("/upload")) << fetch("GraphLegacyUpload");

  Write("custom.cfg",
        "C4ModelName = bomb.mdl\n"
        "Section {\n  ZMInfectedTeam = CT\n  Deeper { ModeWallClassname = lost }\n}\n"
        "Extra = 1\n"
        "Extra = 2\n"
        "BlockedClientCommands = \"lastinv, drop  say\"\n"
        "ClanTags = \"[ ] ( ) |\"\n");
  // Entries one block deep are read as if they stood at the top, so ZMInfectedTeam becomes CT.
  // Those two blocks deep are ignored, and ModeWallClassname keeps its built-in value. Of two
  // entries with the same name the last one counts.
  config().LoadCustom();
  EXPECT_STREQ(config().FetchCustomVariable("C4ModelName").c_str(), "bomb.mdl");
  EXPECT_STREQ(config().FetchCustomVariable("ZMInfectedTeam").c_str(), "CT");
  EXPECT_STREQ(config().FetchCustomVariable("ModeWallClassname").c_str(), "test_effect");
  EXPECT_STREQ(config().FetchCustomVariable("Extra").c_str(), "2");
  const auto& blocked = config().blockedClientCommands;
  // Commas and blanks both separate, and a run of them counts as one, so the double blank gives no
  // empty command.
  ASSERT_EQ(blocked.length(), 3u);
  EXPECT_STREQ(blocked[0].c_str(), "lastinv");
  EXPECT_STREQ(blocked[1].c_str(), "drop");
  EXPECT_STREQ(blocked[2].c_str(), "say");
  const auto& tags = config().clanTags;
  // The five marks are taken in pairs of opening and closing. The single | at the end has no
  // partner and is dropped.
  ASSERT_EQ(tags.length(), 2u);
  EXPECT_STREQ(tags[0].open.c_str(), "[");
  EXPECT_STREQ(tags[0].close.c_str(), "]");
  EXPECT_STREQ(tags[1].open.c_str(), "(");
  EXPECT_STREQ(tags[1].close.c_str(), ")");

  // An unchanged file is not parsed again; a removed one gives back every built-in.
  config().customVariables.insert(String("Marker"))->assign("kept");
  config().LoadCustom();
  EXPECT_STREQ(config().FetchCustomVariable("Marker").c_str(), "kept");
  Remove("custom.cfg");
  config().LoadCustom();
  // Back to the same 21: the entries Marker and Extra are gone, and the changed ones have their
  // built-in values again.
  EXPECT_EQ(config().customVariables.count(), 21u);
  EXPECT_STREQ(config().FetchCustomVariable("C4ModelName").c_str(), "c4.mdl");
  EXPECT_EQ(config().clanTags.length(), 0u);
  ASSERT_EQ(config().blockedClientCommands.length(), 1u);

  logged_.clear();
  // An unknown name gives an empty string rather than a failure, and the log line is written on
  // both calls.
  for (int i = 0; i < 2; ++i) EXPECT_STREQ(config().FetchCustomVariable("Extra").c_str(), "");
  EXPECT_EQ(Logged("Trying to fetch unknown custom variable: Extra"), 2);
}

TEST_F(ConfigTest, ABrokenCustomFileKeepsTheBuiltInsAndTheOldClanTags) {
  Write("custom.cfg", "ClanTags = \"< >\"\nC4ModelName = x.mdl\n");
  config().LoadCustom();
  ASSERT_EQ(config().clanTags.length(), 1u);
  // The block is not closed. The valid assignment before it must not take effect, because the file
  // is rejected as a whole.
  Write("custom.cfg", "C4ModelName = y.mdl\nBlock {\n");
  logged_.clear();
  config().LoadCustom();
  // The value is the built-in one, neither x.mdl from the last good file nor y.mdl from the broken
  // one. The derived clan tags below do survive from the good file.
  EXPECT_STREQ(config().FetchCustomVariable("C4ModelName").c_str(), "c4.mdl");
  EXPECT_EQ(config().clanTags.length(), 1u);
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0].rfind("custom.cfg: line ", 0), 0u) << logged_[0];
  // Not remembered: the same broken file is tried again.
  config().LoadCustom();
  EXPECT_EQ(logged_.size(), 2u);
}

// ---- translation ----

TEST_F(ConfigTest, TranslationKeys) {
  // The key is a hash of the text's letters. When none are left it is 0, which a caller can tell
  // from a usable key.
  EXPECT_EQ(MakeTranslationKey("-----"), 0u);
  EXPECT_EQ(MakeTranslationKey("\n"), 0u);
  EXPECT_EQ(MakeTranslationKey(""), 0u);
  // FNV-1a of the single byte 's'.
  EXPECT_EQ(MakeTranslationKey("%s"), (2166136261u ^ 's') * 16777619u);
  // Blanks, line breaks and punctuation are dropped before hashing, so a translator may lay out
  // the original text in the file differently.
  EXPECT_EQ(MakeTranslationKey("Bot kicked."), MakeTranslationKey("  Bot\n\tkicked!!"));
  EXPECT_EQ(MakeTranslationKey("Bot kicked."), String("Botkicked").hash());
  EXPECT_NE(MakeTranslationKey("Bot kicked."), MakeTranslationKey("bot kicked."));
  // The two UTF-8 bytes of the accented letter are left out, like punctuation.
  EXPECT_EQ(MakeTranslationKey("caf\xc3\xa9"), String("caf").hash());
}

TEST_F(ConfigTest, BlockNamesAndRelayout) {
  // Words are capitalised and joined. Five words fit here with 20 letters, while the next name
  // stops after two words with 25, so length and not the number of words ends a name.
  EXPECT_STREQ(Config::TranslationBlockName("bot kicked from the game.", 1).c_str(), "BotKickedFromTheGame");
  EXPECT_STREQ(Config::TranslationBlockName("averyveryverylongword next more", 1).c_str(), "AveryveryverylongwordNext");
  // Without letters the name is made from the key in eight hexadecimal digits: 0xabc becomes
  // 00000abc.
  EXPECT_STREQ(Config::TranslationBlockName("--- ...", 0xabc).c_str(), "Entry00000abc");
  // The blank lines of the original are put back between the translated lines, and so is its final
  // line feed in the next check. The last check has three lines against two, which can't be
  // matched, so the text is returned as it was.
  EXPECT_STREQ(Config::RelayoutTranslation("One.\n\nTwo.", "Eins.\nZwei.").c_str(), "Eins.\n\nZwei.");
  EXPECT_STREQ(Config::RelayoutTranslation("One.\n\nTwo.\n", "Eins.\nZwei.").c_str(), "Eins.\n\nZwei.\n");
  EXPECT_STREQ(Config::RelayoutTranslation("One.\n\nTwo.", "A\nB\nC").c_str(), "A\nB\nC");
}

// Each block serves one check below: a plain text, one with an argument, one whose arguments
// disagree, one with a blank line between paragraphs, one without a translation, and an entry that
// is not a block.
const char* const kGerman =
    "// @version: 4.8\n"
    "Lang {\n"
    "  Kicked {\n    raw Original {\n      Bot kicked from the game.\n    }\n"
    "    raw Translated {\n      Bot aus dem Spiel geworfen.\n    }\n  }\n"
    "  Named {\n    raw Original {\n      Bot '%s' kicked.\n    }\n    raw Translated {\n      Bot '%s' geworfen.\n    "
    "}\n  }\n"
    "  Bad {\n    raw Original {\n      Quota is %d.\n    }\n    raw Translated {\n      Quote ist %s.\n    }\n  }\n"
    "  Paragraphs {\n    raw Original {\n      First part.\n\n      Second part.\n    }\n"
    "    raw Translated {\n      Erster Teil.\n      Zweiter Teil.\n    }\n  }\n"
    "  Empty {\n    raw Original {\n      Nothing here.\n    }\n  }\n"
    "  stray = 1\n"
    "}\n";

TEST_F(ConfigTest, LoadingALanguageFileAndTranslating) {
  Write("lang/de_lang.cfg", kGerman);
  cv("language").SetText("de");
  config().LoadLanguage();
  EXPECT_EQ(Logged("lang.cfg: unexpected entry 'stray'. Entry ignored."), 1);
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot aus dem Spiel geworfen.");
  // The comma makes no difference to the key, but the small b does. The text is therefore not
  // found, comes back unchanged and is collected as missing.
  EXPECT_STREQ(config().Translate("bot kicked, from the game"), "bot kicked, from the game");  // case counts
  EXPECT_STREQ(config().Translate("Bot '%s' kicked."), "Bot '%s' geworfen.");
  // The file's translation has a single line break; the blank line is taken from the original.
  EXPECT_STREQ(config().Translate("First part.\n\nSecond part."), "Erster Teil.\n\nZweiter Teil.");
  EXPECT_STREQ(config().Translate("Nothing here."), "Nothing here.");
  // A translation that takes other arguments is never a format: English, logged once.
  logged_.clear();
  EXPECT_STREQ(config().Translate("Quota is %d."), "Quota is %d.");
  EXPECT_STREQ(config().Translate("Quota is %d."), "Quota is %d.");
  EXPECT_EQ(logged_.size(), 1u);
  EXPECT_EQ(config().missingTranslations.count(), 2u);  // the lower-case text and "Nothing here."
  // A translation that was refused for its arguments does exist in the file, so its text is not
  // listed as missing.
  EXPECT_EQ(config().missingTranslations.find(MakeTranslationKey("Quota is %d.")), nullptr);

  // An unchanged file keeps the table; the missing texts start again.
  config().LoadLanguage();
  // The collected texts are cleared even though the file itself is not parsed again.
  EXPECT_EQ(config().missingTranslations.count(), 0u);
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot aus dem Spiel geworfen.");
  // Back to English: no file, no message, no translation left.
  logged_.clear();
  cv("language").SetText("en");
  config().LoadLanguage();
  EXPECT_TRUE(logged_.empty());
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot kicked from the game.");
  // With an empty table the lookup above collects nothing, so plain English use does not fill the
  // list.
  EXPECT_EQ(config().missingTranslations.count(), 0u);
}

TEST_F(ConfigTest, ATranslationIsUsedOnlyWithTheArgumentsOfTheProgramsText) {
  // The arguments must agree in number, order and type. %% takes none, %ld wants a long where an
  // int is passed, %*d wants one int more, %n writes through a pointer, and a lone % at the end is
  // incomplete. Fewer arguments than the original has are refused too.
  struct Case {
    const char* text;         // the program's format
    const char* translation;  // from the file
    bool used;
  } cases[] = {
      {"Bot '%s' kicked.", "Bot '%-12s' geworfen.", true},  // flags and widths take nothing
      {"Quota %d of %d.", "Quote %d von %d (100%%).", true},
      {"Quota %d of %d.", "Quote %d von %s.", false},
      {"Quota %d of %d.", "Quote %d.", false},
      {"Quota %d.", "Quote %d %d.", false},
      {"Quota %d.", "Quote %ld.", false},
      {"Quota %d.", "Quote %*d.", false},
      {"Quota %d.", "Quote %n%d.", false},
      {"Quota %d.", "Quote %d %", false},
      {"Done.", "Fertig %s.", false},
  };
  for (const Case& c : cases) {
    // Builds a file with one block and no Lang around it. The raw text stands on lines of its own,
    // so quotes and percent signs need no escaping.
    std::string file =
        "E { raw Original {\n" + std::string(c.text) + "\n}\n raw Translated {\n" + c.translation + "\n}\n}\n";
    // Parses the text directly, without a file or its remembered contents, so the table is
    // replaced for each case.
    ASSERT_TRUE(config().ParseLanguage(file.c_str()));
    EXPECT_STREQ(config().Translate(c.text), c.used ? c.translation : c.text) << c.translation;
  }
  // Texts sharing a key ("*" is no letter) are judged each on its own: the verdict of one never serves the other.
  ASSERT_TRUE(config().ParseLanguage("E { raw Original {\nWidth %*d.\n}\n raw Translated {\nBreite %*d.\n}\n}\n"));
  // Both originals reduce to the same key. The translation takes two ints, which fits this text
  // but not "Width %d.", where one is passed. The third lookup repeats the first to show that the
  // refusal in between was not stored for the key.
  EXPECT_STREQ(config().Translate("Width %*d."), "Breite %*d.");
  EXPECT_STREQ(config().Translate("Width %d."), "Width %d.");
  EXPECT_STREQ(config().Translate("Width %*d."), "Breite %*d.");
}

TEST_F(ConfigTest, ALanguageFileWithoutLangBlockAndMissingFiles) {
  // The entry stands at the top level, which is accepted just as entries inside a Lang block are.
  Write("lang/fr_lang.cfg",
        "E { raw Original {\n Bots are removed from server.\n}\n raw Translated {\n Partis.\n}\n}\n");
  cv("language").SetText("fr");
  config().LoadLanguage();
  EXPECT_STREQ(config().Translate("Bots are removed from server."), "Partis.");
  cv("language").SetText("it");
  logged_.clear();
  config().LoadLanguage();
  EXPECT_EQ(logged_,
            (std::vector<std::string>{"Specified language not found.", "Couldn't load language configuration."}));
  // With neither an Italian nor an English file the French table must not stay in use, so it is
  // emptied.
  EXPECT_TRUE(config().translations.empty());
  // A syntax error keeps what the table held.
  Write("lang/fr_lang.cfg", "E {\n");
  cv("language").SetText("fr");
  Write("lang/en_lang.cfg", "E { raw Original {\n Yes.\n}\n raw Translated {\n Ja.\n}\n}\n");
  cv("language").SetText("it");
  config().LoadLanguage();  // the English fallback file
  EXPECT_STREQ(config().Translate("Yes."), "Ja.");
  Write("lang/en_lang.cfg", "E {\n");
  logged_.clear();
  config().LoadLanguage();
  // One line is logged, the syntax error. The messages for a missing file do not follow it,
  // because the file was found.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0].rfind("lang.cfg: line ", 0), 0u);
  // A broken file leaves the previous table in place, unlike a missing one, which empties it.
  EXPECT_STREQ(config().Translate("Yes."), "Ja.");
}

TEST_F(ConfigTest, WriteBackOfMissingTranslations) {
  cv("language").SetText("de");
  Write("lang/de_lang.cfg", "Lang { Old { raw Original {\n Old.\n}\n raw Translated {\n Alt.\n}\n} }\n");
  config().LoadLanguage();
  // The return value is the number of texts written. With 0 the file is not rewritten, so no
  // backup appears.
  EXPECT_EQ(config().WriteMissingTranslations(), 0);  // nothing collected: untouched
  EXPECT_FALSE(Exists("lang/de_lang.cfg.bak"));
  const std::string old = Read("lang/de_lang.cfg");
  // Called for its side effect: a text that isn't in the table is added to missingTranslations.
  config().Translate("Bot kicked from the game.");
  config().Translate("Two lines\nof text.");
  EXPECT_EQ(config().WriteMissingTranslations(), 2);
  // The backup holds the previous file byte for byte, and the temporary file used for the new one
  // is gone after success.
  EXPECT_EQ(Read("lang/de_lang.cfg.bak"), old);
  EXPECT_FALSE(Exists("lang/de_lang.cfg.tmp"));
  // The old file had no version header, and rewriting it does not add one.
  EXPECT_EQ(Read("lang/de_lang.cfg").find("@version"), std::string::npos);
  EXPECT_EQ(config().missingTranslations.count(), 0u);
  // The written texts are also in the table now, as translations of themselves, so this lookup
  // finds one and the list stays empty.
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot kicked from the game.");
  EXPECT_EQ(config().missingTranslations.count(), 0u);
  // The written file loads back: old entries kept, new ones translate to themselves.
  config().LoadLanguage();
  EXPECT_STREQ(config().Translate("Old."), "Alt.");
  EXPECT_STREQ(config().Translate("Two lines\nof text."), "Two lines\nof text.");
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot kicked from the game.");
  EXPECT_EQ(config().missingTranslations.count(), 0u);
  EXPECT_NE(Read("lang/de_lang.cfg").find("BotKickedFromTheGame"), std::string::npos);
}

TEST_F(ConfigTest, WriteBackCreatesANewFileThatPassesTheVersionRule) {
  cv("language").SetText("es");
  Write("lang/en_lang.cfg", "Lang { A { raw Original {\n A.\n}\n raw Translated {\n B.\n}\n} }\n");
  config().LoadLanguage();  // the English fallback gives a table, so texts are collected
  config().Translate("Bot kicked from the game.");
  // The text goes to the file of the chosen language, which does not exist yet, and not into the
  // English file that supplied the table.
  EXPECT_EQ(config().WriteMissingTranslations(), 1);
  const std::string text = Read("lang/es_lang.cfg");
  size_t package = text.find("@package: Trevin"), version = text.find("@version: 4.8"), author = text.find("@author: ");
  ASSERT_NE(package, std::string::npos) << text;
  EXPECT_LT(package, version);
  EXPECT_LT(version, author);
  EXPECT_LT(author, text.find("BotKickedFromTheGame"));
  EXPECT_FALSE(Exists("lang/es_lang.cfg.bak"));
  // The header says 4.8, which meets the minimum of 4.7. Otherwise the next load would refuse the
  // file that was just written.
  EXPECT_TRUE(config().CheckVersionHeader("lang", text.c_str()));
  config().LoadLanguage();
  EXPECT_STREQ(config().Translate("Bot kicked from the game."), "Bot kicked from the game.");
}

TEST_F(ConfigTest, WriteBackRefusesABrokenFileAndAnUnwritableFolder) {
  cv("language").SetText("de");
  Write("lang/de_lang.cfg", "Lang { A { raw Original {\n A.\n}\n raw Translated {\n B.\n}\n} }\n");
  config().LoadLanguage();
  config().Translate("Collected.");
  // The file is damaged after it was loaded. The write-back reads it again, and rewriting from
  // what it could parse would lose the operator's entries.
  Write("lang/de_lang.cfg", "Lang {\n");
  logged_.clear();
  EXPECT_EQ(config().WriteMissingTranslations(), -1);
  // -1 reports a failure, and the collected text is kept, so a later attempt can still write it.
  EXPECT_EQ(config().missingTranslations.count(), 1u);
  EXPECT_EQ(Read("lang/de_lang.cfg"), "Lang {\n");
  // A folder in the way of the temporary file: the old file stays whole.
  Write("lang/de_lang.cfg", "Lang { }\n");
  // The inner folder x keeps the one in the way from being empty, so a plain remove can't clear it
  // either.
  folder_->MakeFolder(kConf + "lang/de_lang.cfg.tmp/x");
  logged_.clear();
  EXPECT_EQ(config().WriteMissingTranslations(), -1);
  EXPECT_EQ(Logged("Couldn't write language configuration file."), 1);
  // The new contents go to the temporary file first. When that fails, the real file has not been
  // touched.
  EXPECT_EQ(Read("lang/de_lang.cfg"), "Lang { }\n");
  EXPECT_EQ(config().missingTranslations.count(), 1u);
}

}  // namespace
}  // namespace bot::test
