// The parameter line and the engine's argument list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "internal/app/launcher/internal.h"

namespace {

using Args = std::vector<std::string>;

TEST(TokenizeLaunchArgs, SplitsAsTheQuoteRulesSay) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"-game dunmark -console", {"-game", "dunmark", "-console"}},
      {"  -a\t\t-b\n", {"-a", "-b"}},
      {"+exec \"my config.cfg\"", {"+exec", "my config.cfg"}},
      {"''", {""}},
      {"a '' b", {"a", "", "b"}},
      {"\"\"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
      {"C:\\games\\hl.exe -x", {"C:\\games\\hl.exe", "-x"}},
      {"\"C:\\games\\\" -x", {"C:\\games\" -x"}},
      {"\"it's\"", {"it's"}},
      {"'say \"hi\"'", {"say \"hi\""}},
      {"'a\\'b'", {"a'b"}},
      {"\"a\\b\"", {"a\\b"}},
      {"\"open", {"open"}},
      {"\"", {""}},
      {"a\xC2\xA0"
       "b",
       {"a", "b"}},  // no-break space
      {"a\xE2\x80\x83"
       "b",
       {"a", "b"}},  // em space
      {"\"a\xC2\xA0"
       "b\"",
       {"a\xC2\xA0"
        "b"}},                                                // kept inside quotes
      {"p\xC3\xA4ss \xFF\xFE", {"p\xC3\xA4ss", "\xFF\xFE"}},  // bytes as written
  };
  for (const auto& c : cases) EXPECT_EQ(launcher::tokenizeLaunchArgs(c.line), c.args) << c.line;
}

TEST(EngineArgs, LanguageFollowsTheParametersAsSeparateArguments) {
  const struct {
    const char* params;
    const char* language;
    Args args;
  } cases[] = {
      {"", "english", {"-language", "english"}},
      {"-game dunmark -console", "english", {"-game", "dunmark", "-console", "-language", "english"}},
      {"  -console  ", "russian", {"-console", "-language", "russian"}},
      // Named anywhere, even inside a word or a quoted value: left alone.
      {"-language german", "english", {"-language", "german"}},
      {"-languages", "english", {"-languages"}},
      {"+exec \"x -language y\"", "english", {"+exec", "x -language y"}},
      // A translated value that is not plain letters never becomes arguments.
      {"", "english +exec evil.cfg", {"-language", "english"}},
      {"", "\"german", {"-language", "english"}},
      {"", "German", {"-language", "english"}},
      {"", "", {"-language", "english"}},
      // An open quote in the user's line does not swallow the language.
      {"+exec \"cfg", "french", {"+exec", "cfg", "-language", "french"}},
  };
  for (const auto& c : cases) EXPECT_EQ(launcher::engineArgs(c.params, c.language), c.args) << c.params;
}

}  // namespace
