// The command line, the start request and the restart's arguments.
#include <gtest/gtest.h>

#include "internal/app/app.h"
#include "internal/app/startup.h"
#include "internal/link/link.h"

namespace app {
namespace {

// Feeds tables of argument lists to ParseCommandLine and restartArgs, and links to
// StartRequestFromLink, and compares flags, error texts and log output. At a start,
// serverlink::Find first takes the link out and the parser gets the rest; for a restart,
// restartArgs filters the arguments instead.
TEST(CommandLine, EnableAutoInEveryFormTheParserAllows) {
  struct Case {
    std::vector<std::string> args;
    bool enableAuto;
  } cases[] = {
      {{}, false},
      {{"-enableAuto"}, true},
      {{"--enableAuto"}, true},
      {{"-enableAuto=true"}, true},
      {{"--enableAuto=1"}, true},
      {{"-enableAuto=false"}, false},
      {{"-enableAuto=F"}, false},
      {{"-enableAuto", "-enableAuto=0"}, false},
      // Parsing stops at the first argument that is not an option.
      {{"stray", "-enableAuto"}, false},
      {{"-enableAuto", "false"}, true},
      {{"--", "-enableAuto"}, false},
      {{"-", "-enableAuto"}, false},
  };
  for (const Case& c : cases) {
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(cl.error, "") << ::testing::PrintToString(c.args);
    EXPECT_FALSE(cl.help);
    EXPECT_EQ(cl.enableAuto, c.enableAuto) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, UndefinedOptionsBadValuesAndHelp) {
  // An unknown option is reported with one dash and without its value, so "--verbose=2" becomes
  // "-verbose", while a syntax error repeats the argument as typed. A trailing "=" counts as an
  // empty value, so "-enableAuto=" is refused though the bare option means true.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-enableAuto", "--verbose=2"}, "flag provided but not defined: -verbose"},
      {{"-enableauto"}, "flag provided but not defined: -enableauto"},
      {{"-enableAuto=maybe"}, "invalid boolean value \"maybe\" for -enableAuto: parse error"},
      {{"-enableAuto="}, "invalid boolean value \"\" for -enableAuto: parse error"},
      {{"---enableAuto"}, "bad flag syntax: ---enableAuto"},
      {{"-=1"}, "bad flag syntax: -=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args).error, c.error);
  for (const char* h : {"-h", "-help", "--help", "--h"}) {
    CommandLine cl = ParseCommandLine({h});
    EXPECT_TRUE(cl.help) << h;
    EXPECT_EQ(cl.error, "");
  }
  std::string usage = Usage("VTR");
  EXPECT_NE(usage.find("-enableAuto"), std::string::npos);
  EXPECT_NE(usage.find("enable auto-update and auto-load by default"), std::string::npos);
}

TEST(CommandLine, TheFirstLinkIsTakenOutWhereverItStands) {
  // The link stands in front of the option: left in place, it would stop the parser before
  // "-enableAuto" was read.
  auto [link, rest] = serverlink::Find({"vtr://connect/example.org:27016/secret", "-enableAuto"});
  EXPECT_TRUE(ParseCommandLine(rest).enableAuto);
  instance::Request r = StartRequestFromLink(link);
  EXPECT_EQ(r.Connect, "example.org:27016");
  EXPECT_EQ(r.Password, "secret");
  EXPECT_FALSE(r.Direct);
  EXPECT_FALSE(r.Open);

  // Just the first link is taken out; the second stays among the others and ends the parsing after
  // the option. A link without a port gets 27015.
  auto [first, others] = serverlink::Find({"-enableAuto", "vtr://10.0.0.1", "vtr://10.0.0.2"});
  EXPECT_EQ(StartRequestFromLink(first).Connect, "10.0.0.1:27015");
  CommandLine cl = ParseCommandLine(others);
  EXPECT_EQ(cl.error, "") << "the second link is an ignored positional argument";
  EXPECT_TRUE(cl.enableAuto);
}

TEST(CommandLine, ARefusedLinkIsLoggedOnceAndGivesNoRequest) {
  ::testing::internal::CaptureStderr();
  // The address is fine and the password "-bad" is not, and the link is refused as a whole: not
  // even the address is kept.
  instance::Request r = StartRequestFromLink("vtr://connect/10.0.0.1:27015/-bad");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.Empty());
  EXPECT_NE(log.find("Invalid server link. Expected: vtr://connect/address[:port][/password]"), std::string::npos)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_TRUE(StartRequestFromLink("").Empty());
}

// Unlike the parser, restartArgs does not stop at a plain argument: "-game.exe" is dropped even
// after "keep". A settings option written without "=" takes the next argument along, so
// "-interface.theme light" goes as a pair. Names must match exactly, case included, which is why
// "-enableautox" and "-Interface.theme" stay.
TEST(Restart, ArgumentsLoseEveryEnableAutoAndSettingsOption) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"-enableAuto", "--enableAuto", "-enableAuto=false", "--enableAuto=1", "vtr://connect/h:1"},
       {"vtr://connect/h:1"}},
      {{"-interface.theme", "light", "-x"}, {"-x"}},
      {{"--interface.theme=light", "keep"}, {"keep"}},
      {{"-tabs.rating.sort.desc"}, {}},
      {{"keep", "-game.exe", "/bin/true", "vtr://a"}, {"keep", "vtr://a"}},
      {{"-enableautox", "plain", "-Interface.theme"}, {"-enableautox", "plain", "-Interface.theme"}},
  };
  for (const Case& c : cases) EXPECT_EQ(restartArgs(c.in), c.out) << ::testing::PrintToString(c.in);
}

}  // namespace
}  // namespace app
