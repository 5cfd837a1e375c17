// User translation files from a real folder: overrides, new languages,
// refusals, order and the problems logged for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/i18n/test_support.h"
#include "internal/testenv/temp_dir.h"

namespace i18n {
namespace {

namespace fs = std::filesystem;

// Every test gets its own folder and a package restarted under an English locale, so languages
// added by one test do not reach the next and logged lines are in English unless the test changes
// the language.
class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartWithLocale("en_US.UTF-8"); }

  // Binary mode keeps the bytes exactly as given, which the byte-order mark case relies on.
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }

  // Loads the folder and returns the texts of the logged problem lines.
  std::vector<std::string> Load() {
    LoadUserTranslations(dir_.string());
    ::testing::internal::CaptureStderr();
    LogUserLoadProblems();
    const std::string out = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> lines;
    for (size_t start = 0; start < out.size();) {
      const size_t nl = out.find('\n', start);
      // The first 20 characters of a line come before the message and are cut off; the length is
      // reduced by the same 20 so that the newline stays out.
      lines.push_back(out.substr(start + 20, nl - start - 20));
      start = nl + 1;
    }
    return lines;
  }

  testenv::TempDir tmp_;
  // Must be declared after tmp_, because members are initialised in declaration order and this one
  // reads tmp_.
  fs::path dir_ = tmp_.path();
};

// The order matters as much as the codes, since Languages() is compared with the whole list.
const std::vector<std::string> kBuiltin = {"ru", "en", "de", "fr", "es", "pl", "cs", "ro", "be", "uk", "it"};

// User languages are expected after all built-in ones, in the order passed here.
std::vector<std::string> With(std::vector<std::string> codes) {
  std::vector<std::string> all = kBuiltin;
  all.insert(all.end(), codes.begin(), codes.end());
  return all;
}

TEST_F(UserFilesTest, MissingFolderIsSilent) {
  LoadUserTranslations((dir_ / "absent").string());
  ::testing::internal::CaptureStderr();
  LogUserLoadProblems();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Languages(), kBuiltin);
}

// One file mixes keys that must be ignored with one that must take effect: "btn_refresh" changes,
// while the name, order, credit and blank text leave the built-in values in place.
TEST_F(UserFilesTest, OverrideOfBuiltinLanguageReplacesSingleTexts) {
  SetLanguage("de");
  // Taken before loading, so the later check compares against the built-in German text without
  // spelling it out.
  const std::string save = L("btn_save");
  Write("de.json", R"({"vtr": {"lang_name": "Mein Deutsch", "lang_order": "99",
                      "btn_refresh": "Neu laden", "btn_save": "   ", "author1_name": "Jemand",
                      "game_language": "german"}})");
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(L("btn_refresh"), "Neu laden");
  EXPECT_EQ(L("btn_save"), save);
  EXPECT_EQ(L("author1_name"), "Orza");
  EXPECT_EQ(LanguageName("de"), "Deutsch");
  EXPECT_EQ(Languages(), kBuiltin);
  EXPECT_EQ(Base("de"), "");
}

TEST_F(UserFilesTest, NewLanguageWithBaseFallsBackToBaseThenEnglish) {
  // An English user file adds a key only English has.
  Write("en.json", R"({"vtr": {"only_in_english": "English only"}})");
  // The blank "Yes" must fall through to the Russian toolkit text, and "lang_order" must not move
  // the language ahead of the built-in ones.
  Write("xx.json", R"({"base": "ru", "vtr": {"btn_ok": "Okey", "lang_order": "1"},
                      "toolkit": {"Cancel": "Nope", "Yes": " "}})");
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(Languages(), With({"xx"}));
  EXPECT_EQ(LanguageName("xx"), "xx");
  EXPECT_EQ(Base("xx"), "ru");

  SetLanguage("xx");
  EXPECT_EQ(Lang(), "xx");
  // The four lookups walk down the chain in turn: the file's own text, then the base "ru", then
  // English, and last the key itself when no language has it.
  EXPECT_EQ(L("btn_ok"), "Okey");
  EXPECT_EQ(L("status_ready"), "Готово");
  EXPECT_EQ(L("only_in_english"), "English only");
  EXPECT_EQ(L("in_no_language"), "in_no_language");

  auto tk = ToolkitStrings("xx");
  EXPECT_EQ(tk["Cancel"], "Nope");
  EXPECT_EQ(tk["Yes"], "Да");
  // The count includes the texts taken from the base, not just the single one the file supplies.
  EXPECT_EQ(tk.size(), 40u);
}

TEST_F(UserFilesTest, NewLanguageWithoutBaseUsesEnglish) {
  Write("eo.json", R"({"vtr": {"lang_name": "Esperanto", "btn_ok": "Bone"}, "toolkit": {"OK": "Bone"}})");
  EXPECT_TRUE(Load().empty());
  // A language can be selected by its display name in any case, not only by its code.
  SetLanguage("esperanto");
  EXPECT_EQ(Lang(), "eo");
  EXPECT_EQ(L("btn_ok"), "Bone");
  EXPECT_EQ(L("status_ready"), "Ready");
  // No English fallback for the toolkit: it has its own texts.
  EXPECT_EQ(ToolkitStrings("eo"), (std::map<std::string, std::string>{{"OK", "Bone"}}));
}

// Every bad file also holds or names something usable, yet none of them may add a language. The
// files sort as b1 to b7, so the logged lines can be compared with the table by index.
TEST_F(UserFilesTest, RefusedFilesAreSkippedWholeAndLogged) {
  struct Case {
    const char* file;
    const char* content;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"b1.json", R"({"base": "zz", "vtr": {"btn_ok": "B1"}})",
       "Translation \"b1.json\" skipped: \"base\": \"zz\" is not a built-in language"},
      {"b2.json", R"({"base": "a1", "vtr": {"btn_ok": "B2"}})",
       "Translation \"b2.json\" skipped: \"base\": \"a1\" is not a built-in language"},
      {"b3.json", R"({"vtr": {"btn_ok": "B3"}, "extra": 1})",
       "Translation \"b3.json\" skipped: unknown top-level key \"extra\""},
      {"b4.json", R"({"vtr": {"btn_ok": "B4", "btn_add": 5}})",
       "Translation \"b4.json\" skipped: \"vtr\": the value of \"btn_add\" must be a string or null, found a number"},
      {"b5.json", "\xEF\xBB\xBF{\"vtr\": {\"btn_ok\": \"B5\"}}",
       "Translation \"b5.json\" skipped: the file begins with a byte-order mark"},
      {"b6.json", R"({"vtr": ["btn_ok"]})",
       "Translation \"b6.json\" skipped: \"vtr\" must be an object or null, found an array"},
      {"b7.json", R"([])", "Translation \"b7.json\" skipped: expected a JSON object, found an array"},
  };
  // Sorts before b2.json, so "a1" is already a language when b2 names it as base. It is still
  // refused, because a base must be built in.
  Write("a1.json", R"({"vtr": {"btn_ok": "A1"}})");
  for (const auto& c : cases) Write(c.file, c.content);
  // An existing language ignores its base, so this one loads.
  Write("ru.json", R"({"base": "zz", "vtr": {"btn_stop": "Хватит"}})");
  const auto lines = Load();
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i], cases[i].logged);
  EXPECT_EQ(Languages(), With({"a1"}));
  SetLanguage("ru");
  EXPECT_EQ(L("btn_stop"), "Хватит");
  // The problem list is emptied once logged.
  ::testing::internal::CaptureStderr();
  LogUserLoadProblems();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(UserFilesTest, ProblemsAreLoggedInTheLanguageCurrentThen) {
  Write("bad.json", R"({"base": "zz"})");
  // Loaded while English is current and logged after the switch to German; both the frame of the
  // message and the reason inside it must come out in German.
  LoadUserTranslations(dir_.string());
  SetLanguage("de");
  ::testing::internal::CaptureStderr();
  LogUserLoadProblems();
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.substr(20), "Übersetzung \"bad.json\" übersprungen: \"base\": \"zz\" ist keine eingebaute Sprache\n");
}

// "  RU " is trimmed and lower-cased to "ru" before it is checked and stored, so Base() returns
// the plain code.
TEST_F(UserFilesTest, BaseIsTrimmedAndCaseFolded) {
  Write("xa.json", R"({"base": "  RU ", "vtr": {"btn_ok": "A"}})");
  Write("xb.json", R"({"base": "De", "vtr": {}})");
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(Base("xa"), "ru");
  EXPECT_EQ(Base("xb"), "de");
}

TEST_F(UserFilesTest, FileNameOrderDecidesTheOrderOfNewLanguages) {
  Write("zb.json", "{}");
  Write("ZA.JSON", "{}");
  Write("za.json", R"({"vtr": {"btn_ok": "second za"}})");
  // The reader takes the leading null as the first value and refuses it because the top must be an
  // object. The mixed-case extension is accepted, so the file is tried and logged, not passed
  // over.
  Write("ya.Json", "null_is_not_read_but_this_is_not_json");
  Write("notes.txt", "not a translation");
  Write("README", "no extension");
  // A directory is skipped without a logged problem even though its name ends in .json.
  fs::create_directory(dir_ / "sub.json");
  const auto lines = Load();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Translation \"ya.Json\" skipped: ")) << lines[0];
  // "ZA.JSON" sorts before "za.json" and "zb.json"; both give the code "za".
  EXPECT_EQ(Languages(), With({"za", "zb"}));
  SetLanguage("za");
  // The second file for "za" finds the language existing and merges into it, so its text is used
  // while the language keeps its first place.
  EXPECT_EQ(L("btn_ok"), "second za");
}

// A name that already leads to a language gets the code appended. The clash may be with a built-in
// name ("english"), a code in another case ("DE"), an earlier user code ("n1") or an earlier user
// name; the first "Klingon" stays plain and only the second is marked.
TEST_F(UserFilesTest, NameThatNamesAnotherLanguageGetsTheCode) {
  Write("n1.json", R"({"vtr": {"lang_name": "english"}})");
  Write("n2.json", R"({"vtr": {"lang_name": "DE"}})");
  Write("n3.json", R"({"vtr": {"lang_name": "n1"}})");
  Write("n4.json", R"({"vtr": {"lang_name": "Klingon"}})");
  Write("n5.json", R"({"vtr": {"lang_name": "Klingon"}})");
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(LanguageName("n1"), "english (n1)");
  EXPECT_EQ(LanguageName("n2"), "DE (n2)");
  EXPECT_EQ(LanguageName("n3"), "n1 (n3)");
  EXPECT_EQ(LanguageName("n4"), "Klingon");
  EXPECT_EQ(LanguageName("n5"), "Klingon (n5)");
  EXPECT_EQ(NormalizeLang("klingon (N5)"), "n5");
  const auto names = LanguageNames();
  // Eleven built-in languages plus the five files make 16, so index 11 is the first user language.
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[11], "english (n1)");
}

// In ".json" the last dot is at position 0, which leaves an empty code.
TEST_F(UserFilesTest, FileWithoutCodeIsRefused) {
  Write(".json", R"({"vtr": {}})");
  const auto lines = Load();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Translation \".json\" skipped: the file name gives no language code");
  EXPECT_EQ(Languages(), kBuiltin);
}

TEST_F(UserFilesTest, SystemLanguageFollowsAUserLanguageOfTheLocale) {
  // Restarts under a locale whose language is not built in, so English is used until the user file
  // supplies "eo".
  test::StartWithLocale("eo_XX.UTF-8");
  EXPECT_EQ(SystemLang(), "en");
  EXPECT_EQ(Lang(), "en");
  Write("eo.json", R"({"vtr": {"lang_name": "Esperanto"}})");
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(SystemLang(), "eo");
  // An empty choice selects the system language, which loading has just updated.
  SetLanguage("");
  EXPECT_EQ(Lang(), "eo");
}

}  // namespace
}  // namespace i18n
