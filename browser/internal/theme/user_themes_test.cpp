// User theme files in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "internal/config/config.h"
#include "internal/config/store/test_support.h"
#include "internal/i18n/test_support.h"
#include "internal/theme/theme.h"

namespace theme {
namespace {

using store::testing::Spit;
using ::testing::HasSubstr;

// Writes theme files into a temporary folder, loads them with LoadUserThemes and checks what
// became of them: the registered keys, the colours and names, and the lines logged for rejected
// files. A test puts its files first, then loads, then reads the log, because loading just
// collects the problems and LogLoadProblems writes them out and empties the list. Custom keys come
// after the 28 built-in ones in AllThemes.
constexpr const char* kValid = R"({"variant": "dark", "lang": {"en": "Mine"}})";

// GoogleTest builds a new fixture object for each test, so every test gets its own dir_. The
// registered themes live outside the fixture and change only with the next load or registration.
class UserThemes : public ::testing::Test {
 protected:
  void SetUp() override { i18n::test::StartWithLocale("en_US.UTF-8"); }
  void put(const std::string& name, const std::string& text) { Spit(dir_ / name, text); }
  // Returns what LogLoadProblems writes. As that also empties the list, a second call without a
  // load in between gives an empty text.
  std::string logged() {
    ::testing::internal::CaptureStderr();
    LogLoadProblems();
    return ::testing::internal::GetCapturedStderr();
  }
  store::testing::TempDir dir_;
};

TEST_F(UserThemes, FileBecomesACustomThemeOverTheDarkBase) {
  // The extension is matched in any case, and the key is the lower-cased base name after
  // "custom:". The variant is accepted despite its spaces and mixed case.
  put("Ocean.JSON", R"({"variant": "  dArK ", "lang": {"en": "Ocean"}, "colors": {"background": "#123456"}})");
  LoadUserThemes(dir_.path());
  const std::vector<std::string> all = config::AllThemes();
  // 28 built-in themes and this one.
  ASSERT_EQ(all.size(), 29u);
  EXPECT_EQ(all.back(), "custom:ocean");
  EXPECT_EQ(config::NormalizeTheme("custom:ocean"), "custom:ocean");

  const Theme ocean = New("custom:ocean", "normal");
  const Theme dark = New("dark", "normal");
  EXPECT_EQ(ocean.Color("background"), (RGBA{0x12, 0x34, 0x56, 0xFF}));
  // The file sets just "background"; every other colour listed here has to equal the dark theme's.
  for (auto name :
       {"foreground", "button", "inputBackground", "placeholder", "primary", "hover", "vtrRowSelected", "separator",
        "scrollBar", "success", "vtrHeader", "foregroundOnPrimary", "focus", "vtrRowHover", "overlayBackground"})
    EXPECT_EQ(ocean.Color(name), dark.Color(name)) << name;
  EXPECT_FALSE(IsLight("custom:ocean"));
  EXPECT_EQ(DisplayName("custom:ocean"), "Ocean");
  EXPECT_EQ(logged(), "");
}

TEST_F(UserThemes, BadFilesAreSkippedAndLoggedOnce) {
  // The prefixes a_ to g_ fix the order in which files are met. kValid has no "colors", which is
  // allowed.
  put("a_good.json", kValid);
  put("b_blank.json", R"({"variant": "dark", "lang": {"en": "  "}})");
  // Colour names are matched in any case, as the next file shows, but not trimmed: the space after
  // "primary" makes it unknown.
  put("c_space.json", R"({"variant": "dark", "lang": {"en": "C"}, "colors": {"primary ": "#000000"}})");
  put("d_upper.json", R"({"variant": "light", "lang": {"en": "D"}, "colors": {"PRIMARY": "#000000"}})");
  put("e_key.json", R"({"variant": "dark", "lang": {"en": "E"}, "extra": 1})");
  put("f_broken.json", "{");
  put("A_GOOD.json", kValid);  // the same key as a_good.json, met first
  put("notes.txt", "not a theme");
  std::filesystem::create_directories(dir_ / "folder.json");
  std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "g_dangling.json");
  LoadUserThemes(dir_.path());

  const std::vector<std::string> all = config::AllThemes();
  // Skips the 28 built-in keys and leaves the two accepted files.
  EXPECT_EQ(std::vector<std::string>(all.begin() + 28, all.end()),
            (std::vector<std::string>{"custom:a_good", "custom:d_upper"}));
  EXPECT_TRUE(IsLight("custom:d_upper"));
  EXPECT_EQ(New("custom:d_upper", "normal").Color("primary"), (RGBA{0, 0, 0, 255}));

  const std::string log = logged();
  EXPECT_THAT(log, HasSubstr("Theme \"a_good.json\" skipped: a theme with this file name is already loaded\n"));
  EXPECT_THAT(log,
              HasSubstr("Theme \"b_blank.json\" skipped: \"lang\" must contain a name in at least one language\n"));
  EXPECT_THAT(log, HasSubstr("Theme \"c_space.json\" skipped: unknown color \"primary \"\n"));
  // Only the prefix is checked, as the rest is the JSON reader's own wording.
  EXPECT_THAT(log, HasSubstr("Theme \"e_key.json\" skipped: json: "));
  EXPECT_THAT(log, HasSubstr("Theme \"f_broken.json\" skipped: json: "));
  EXPECT_THAT(log, HasSubstr("Theme \"g_dangling.json\" skipped: "));
  // Other extensions and folders are passed over without a log line, even a folder whose name ends
  // in ".json".
  EXPECT_THAT(log, Not(HasSubstr("notes.txt")));
  EXPECT_THAT(log, Not(HasSubstr("folder.json")));
  // One line for each rejected file: a_good, b_blank, c_space, e_key, f_broken and g_dangling.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6);
  // Files are taken in name order: A_GOOD.json came before a_good.json.
  EXPECT_LT(log.find("b_blank"), log.find("c_space"));
  EXPECT_EQ(logged(), "");  // the list is emptied
}

TEST_F(UserThemes, MissingFolderRegistersNothingQuietly) {
  // A key left from before must go even when the folder does not exist, so the count falls back to
  // 28.
  config::RegisterUserThemes({"custom:stale"});
  LoadUserThemes(dir_ / "absent");
  EXPECT_EQ(config::AllThemes().size(), 28u);
  EXPECT_EQ(logged(), "");
}

TEST_F(UserThemes, DisplayNameFallbacks) {
  // Neither name is English, so the codes decide: "DE" sorts before "fr" although it stands second
  // in the file.
  put("deonly.json", R"({"variant": "dark", "lang": {"fr": "Seulement", "DE": "Nur"}})");
  // Here "en" wins although "de" sorts first; order matters only as a last resort.
  put("english.json", R"({"variant": "dark", "lang": {"en": "English", "de": "Deutsch"}})");
  LoadUserThemes(dir_.path());
  EXPECT_EQ(DisplayName("custom:deonly"), "Nur");  // first code in byte order
  EXPECT_EQ(DisplayName("custom:english"), "English");
}

TEST_F(UserThemes, ALaterLoadReplacesTheEarlierThemes) {
  put("one.json", kValid);
  LoadUserThemes(dir_.path());
  std::filesystem::remove(dir_ / "one.json");
  put("two.json", kValid);
  LoadUserThemes(dir_.path());
  EXPECT_EQ(config::AllThemes().back(), "custom:two");
  // A key whose theme has gone is turned into "dark", while a registered one is kept as it is.
  EXPECT_EQ(config::NormalizeTheme("custom:one"), "dark");
  EXPECT_FALSE(IsLight("custom:one"));
  EXPECT_EQ(logged(), "");
}

}  // namespace
}  // namespace theme
