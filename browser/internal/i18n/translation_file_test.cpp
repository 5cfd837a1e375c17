// The translation file reader and its rules.
#include <gtest/gtest.h>

#include "internal/i18n/translation_file.h"

namespace i18n::detail {
namespace {

// Each row gives an input with the exact base and sections it must produce, so a stray or missing
// key fails as well as a wrong text.
TEST(TranslationFileTest, AcceptedForms) {
  struct Case {
    const char* name;
    std::string input;
    std::string base;
    Strings vtr;
    Strings toolkit;
  };
  // The duplicate rows differ by level: a repeated key replaces one text and keeps its neighbours
  // ("b" stays "3"), while a repeated section drops everything the earlier one held, even when its
  // name is spelled in another case.
  const std::vector<Case> cases = {
      {"empty object", "{}", "", {}, {}},
      {"all sections",
       R"({"base": "ru", "vtr": {"a": "1"}, "toolkit": {"OK": "Ok"}})",
       "ru",
       {{"a", "1"}},
       {{"OK", "Ok"}}},
      {"top-level keys in any case",
       R"({"BASE": "de", "Vtr": {"a": "1"}, "TOOLKIT": {"b": "2"}})",
       "de",
       {{"a", "1"}},
       {{"b", "2"}}},
      {"null section and values", R"({"base": null, "vtr": null, "toolkit": {"x": null}})", "", {}, {{"x", ""}}},
      {"later duplicate wins", R"({"vtr": {"a": "1", "a": "2", "b": "3"}})", "", {{"a", "2"}, {"b", "3"}}, {}},
      {"later section replaces", R"({"vtr": {"a": "1"}, "VTR": {"b": "2"}})", "", {{"b", "2"}}, {}},
      {"null section after one", R"({"vtr": {"a": "1"}, "vtr": null})", "", {}, {}},
      {"trailing text not examined", "{\"vtr\": {\"a\": \"1\"}} garbage {[", "", {{"a", "1"}}, {}},
      {"second value not read", R"({"vtr": {"a": "1"}}{"extra": 5})", "", {{"a", "1"}}, {}},
      {"escapes and unicode", R"({"vtr": {"q": "say \"hi\"\n\u00e9"}})", "", {{"q", "say \"hi\"\né"}}, {}},
      {"any key text",
       R"({"vtr": {"": "empty key", "Ünï cödé": "x"}})",
       "",
       {{"", "empty key"}, {"Ünï cödé", "x"}},
       {}},
      {"leading white space", " \n\t{}", "", {}, {}},
  };
  for (const auto& c : cases) {
    TranslationFile f;
    const Error err = ParseTranslationFile(c.input, &f);
    // ASSERT ends the whole test at the first refused row, since f would hold nothing worth
    // comparing; the EXPECT lines below let the remaining rows run.
    ASSERT_EQ(err, nullptr) << c.name << ": " << Message(err);
    EXPECT_EQ(f.base, c.base) << c.name;
    EXPECT_EQ(f.vtr, c.vtr) << c.name;
    EXPECT_EQ(f.toolkit, c.toolkit) << c.name;
  }
}

// Pairs each refused input with a part of its message. The rows cover wrong types at each depth,
// an unknown key, and JSON that is malformed or cut short.
TEST(TranslationFileTest, RefusedForms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "syntax error"},
      {"\xEF\xBB\xBF{}", "the file begins with a byte-order mark"},
      {R"({"vtr": {}, "other": {}})", "unknown top-level key \"other\""},
      {R"({"vtr": {"a": 1}})", "\"vtr\": the value of \"a\" must be a string or null, found a number"},
      {R"({"toolkit": {"a": true}})", "\"toolkit\": the value of \"a\" must be a string or null, found a boolean"},
      {R"({"vtr": {"a": {"b": "c"}}})", "\"vtr\": the value of \"a\" must be a string or null, found an object"},
      {R"({"vtr": {"a": ["x"]}})", "\"vtr\": the value of \"a\" must be a string or null, found an array"},
      {R"({"vtr": "text"})", "\"vtr\" must be an object or null, found a string"},
      {R"({"base": {}})", "\"base\" must be a string or null, found an object"},
      {R"({"base": 3})", "\"base\" must be a string or null, found a number"},
      {R"("just text")", "expected a JSON object, found a string"},
      {"null", "expected a JSON object, found null"},
      {"5", "expected a JSON object, found a number"},
      {R"({"vtr": {"a": "1"})", "syntax error"},
      {"{\"vtr\": {\"a\": \"\xff\"}}", "syntax error"},
      {R"({"vtr": {"a": "1",}})", "syntax error"},
  };
  for (const auto& [input, want] : cases) {
    TranslationFile f;
    // A marker placed before the call shows that a refusal does not touch the output. The "other"
    // row matters here, because its "vtr" section has been read in full before the bad key turns
    // up.
    f.vtr["kept"] = "untouched";
    const Error err = ParseTranslationFile(input, &f);
    ASSERT_NE(err, nullptr) << input;
    // Only a part is compared, because the library's syntax messages carry further detail after
    // "syntax error".
    EXPECT_NE(Message(err).find(want), std::string::npos) << input << " -> " << Message(err);
    // The library's exception tag must have been stripped from the message.
    EXPECT_EQ(Message(err).find("json.exception"), std::string::npos) << Message(err);
    EXPECT_EQ(f.vtr.at("kept"), "untouched") << input;
  }
}

}  // namespace
}  // namespace i18n::detail
