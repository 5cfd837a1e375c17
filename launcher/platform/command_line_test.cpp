// Command lines built and split by the Windows rules, and the browser's
// argument list.
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(QuoteArgument, EscapesQuotesAndBackslashRunsByteForByte) {
  struct Case {
    std::string arg, quoted;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},         {"", R"("")"},
      {"two words", R"("two words")"}, {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {R"(ends\\)", R"("ends\\\\")"},  {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"("a\\\"b")"},      {R"(a\\"b)", R"("a\\\\\"b")"},
      {R"(a\b\\c)", R"("a\b\\c")"},    {"vtr://connect/127.0.0.1:27015/pw", R"("vtr://connect/127.0.0.1:27015/pw")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_argument(c.arg), c.quoted) << c.arg;
}

TEST(BuildCommandLine, PutsTheFlagRightAfterTheProgramAndQuotesEveryArgument) {
  StartRequest r;
  r.program = R"(C:\Games\Dunmark\VTR.exe)";
  r.arguments = {"vtr://127.0.0.1:27015"};
  EXPECT_EQ(build_command_line(r), R"("C:\Games\Dunmark\VTR.exe" "vtr://127.0.0.1:27015")");
  r.enable_auto = true;
  EXPECT_EQ(build_command_line(r), R"("C:\Games\Dunmark\VTR.exe" -enableAuto "vtr://127.0.0.1:27015")");
  // An empty argument must still appear as a pair of quotes, or the splitter would lose it and the
  // later arguments would move up.
  r.arguments = {"", "x"};
  EXPECT_EQ(build_command_line(r), R"("C:\Games\Dunmark\VTR.exe" -enableAuto "" "x")");
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_command_line(R"(prog a  b)"), (V{"prog", "a", "b"}));
  // The program name takes no escapes.
  EXPECT_EQ(split_command_line(R"("C:\a b\\p.exe" x)"), (V{R"(C:\a b\\p.exe)", "x"}));
  // Quotes may open and close in the middle of a word: they keep the blank but do not end the
  // argument.
  EXPECT_EQ(split_command_line(R"(p a"b c"d)"), (V{"p", "ab cd"}));
  EXPECT_EQ(split_command_line(R"(p "" "")"), (V{"p", "", ""}));
  EXPECT_EQ(split_command_line(R"(p "a""b")"), (V{"p", R"(a"b)"}));
  // Three backslashes before the quote give one backslash and a plain quote, while the two before
  // d stay two.
  EXPECT_EQ(split_command_line(R"(p a\\\"b c\\d)"), (V{"p", R"(a\"b)", R"(c\\d)"}));
  // The blank at the end starts no further, empty argument.
  EXPECT_EQ(split_command_line("p\ta\t"), (V{"p", "a"}));
}

TEST(BuildCommandLine, SurvivesTheSplitterForAwkwardArguments) {
  // The lists aim at what quoting can lose: empty arguments, backslashes at the end, quotes after
  // runs of different length, and blanks other than the space. The last list forwards the flag's
  // own text, which must come back as an ordinary argument.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"vtr://connect/127.0.0.1:27015/secret"},
      {""},
      {"", "", ""},
      {R"(C:\Folder With Blank\)"},
      {R"(\\server\share\)", R"(\)", R"(\\)"},
      {R"(say "hi")", R"(")", R"(\")", R"(\\")"},
      {"tab\there", "new\nline", "ünïcödé"},
      {"-enableAuto", "--flag=value"},
  };
  for (const bool enable_auto : {false, true}) {
    for (const auto& args : lists) {
      StartRequest r;
      r.program = R"(C:\Games\VTR.exe)";
      r.enable_auto = enable_auto;
      r.arguments = args;
      // Splitting must undo building exactly, so the vector for Linux serves as the expected
      // result for the Windows line.
      EXPECT_EQ(split_command_line(build_command_line(r)), browser_argv(r)) << build_command_line(r);
    }
  }
}

// The blank in "a b" and the empty argument show that nothing is quoted, split or dropped, and the
// flag only moves the arguments one place on.
TEST(BrowserArgv, IsProgramFlagThenArgumentsUnchanged) {
  StartRequest r;
  r.program = "/opt/d/VTR";
  r.arguments = {"a b", ""};
  EXPECT_EQ(browser_argv(r), (std::vector<std::string>{"/opt/d/VTR", "a b", ""}));
  r.enable_auto = true;
  EXPECT_EQ(browser_argv(r), (std::vector<std::string>{"/opt/d/VTR", "-enableAuto", "a b", ""}));
}

}  // namespace
}  // namespace launcher
