// The lookup chain, Sprintf, the language functions and the system language.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/i18n/test_support.h"

namespace i18n {
namespace {

TEST(LookupTest, MissingKeyGivesTheKey) {
  test::StartWithLocale("en_US.UTF-8");
  EXPECT_EQ(L("no_such_key_anywhere"), "no_such_key_anywhere");
  EXPECT_EQ(L("status_ready"), "Ready");
}

TEST(LookupTest, SprintfUsesTheTextAsFormatOnlyWithArguments) {
  test::StartWithLocale("en_US.UTF-8");
  EXPECT_EQ(Sprintf("status_filtered", 3, 5, 10), "Show: 3 | Online: 5 | All: 10");
  // With no arguments the "%d" stays as written, since the text is not treated as a format.
  EXPECT_EQ(Sprintf("label_latency_upto"), "up to %d ms");
  EXPECT_EQ(Sprintf("label_latency_upto", 15), "up to 15 ms");
  EXPECT_EQ(Sprintf("log_panic_recovered", "oops", "stack"), "recovered panic: oops\nstack");
  // The quotes around the value come from %q, which also escapes the one inside it.
  EXPECT_EQ(Sprintf("err_queue_bad_value", "a\"b"), "queue: value for \"a\\\"b\" must be a string");
  // A key that no language has is its own format.
  EXPECT_EQ(Sprintf("raw %s", "x"), "raw x");
}

// Small languages of our own, to follow the chain key by key.
const EmbeddedFile kChainFiles[] = {
    {"en.json", R"({"vtr": {"lang_name": "English", "lang_order": "2", "a": "en a", "b": "en b", "empty": "en empty",
                  "pct": "100%"}})"},
    {"de.json", R"({"vtr": {"lang_name": "Deutsch", "lang_order": "1", "a": "de a", "empty": "",
                  "log_i18n_bad_json": "Sprachdatei %q ist ungültig: %v"}})"},
    {"zz.json", R"({"vtr": {"lang_name": "Zed"}})"},
    {"broken.json", R"({"vtr": {"a": 1}})"},
    {"README.md", "not a translation"},
};

TEST(LookupTest, ChainOfFallbacks) {
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  ::testing::internal::CaptureStderr();
  // Reset has to follow setenv, because the locale is read while the state starts, and has to run
  // inside the capture, because that start logs the damaged file.
  testing::Reset(kChainFiles);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // A damaged built-in file is logged once, in the system language, and left out.
  ASSERT_GT(log.size(), 20u);
  // The first 20 characters are the time prefix. The message is German because de.json has its own
  // text for the log key and the locale picks "de".
  EXPECT_EQ(log.substr(20),
            "Sprachdatei \"broken.json\" ist ungültig: \"vtr\": the value of \"a\" must be a string or null, "
            "found a number\n");
  // The order is de (1), en (2), then zz without a weight. README.md is skipped for its suffix.
  EXPECT_EQ(Languages(), (std::vector<std::string>{"de", "en", "zz"}));
  EXPECT_EQ(SystemLang(), "de");
  EXPECT_EQ(Lang(), "de");
  EXPECT_EQ(L("a"), "de a");
  EXPECT_EQ(L("b"), "en b");
  EXPECT_EQ(L("empty"), "");  // present and empty counts as present
  EXPECT_EQ(L("missing"), "missing");
  // Used as a format, the lone "%" would print a NOVERB marker.
  EXPECT_EQ(Sprintf("pct"), "100%");
  SetLanguage("zz");
  // zz has no "a", so English answers; neither the previous language nor the system language is
  // part of the chain.
  EXPECT_EQ(L("a"), "en a");
  // Languages without "lang_order" come after the ordered ones.
  EXPECT_EQ(Languages().back(), "zz");
}

TEST(LookupTest, WithoutEnglishTheKeyIsTheLastResort) {
  const EmbeddedFile files[] = {{"de.json", R"({"vtr": {"a": "de a"}})"}};
  ::setenv("LC_ALL", "fr_FR", 1);
  testing::Reset(files);
  // "fr" has no table, so the result is "en" even though that has none either. The German text for
  // "a" is not borrowed, and the key comes back.
  EXPECT_EQ(SystemLang(), "en");
  EXPECT_EQ(L("a"), "a");
  SetLanguage("de");
  EXPECT_EQ(L("a"), "de a");
  EXPECT_EQ(L("b"), "b");
}

TEST(LookupTest, SetLanguageByCodeOrName) {
  test::StartWithLocale("en_US.UTF-8");
  // Codes and names match after trimming and lower-casing. Unknown and empty texts end at the
  // system language, here "en".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Русский", "ru"},     {"  RU  ", "ru"}, {"русский", "ru"}, {"РУССКИЙ", "ru"}, {"deutsch", "de"},
      {"\tČEŠTINA\n", "cs"}, {"uk", "uk"},     {"klingon", "en"}, {"", "en"},        {"english", "en"},
  };
  for (const auto& [text, want] : cases) {
    // No row expects "it", so a call that left the language unchanged would fail the row.
    SetLanguage("it");
    SetLanguage(text);
    EXPECT_EQ(Lang(), want) << text;
  }
  // NormalizeLang reports unknown text as empty; LanguageCode puts the system language in its
  // place.
  EXPECT_EQ(NormalizeLang("klingon"), "");
  EXPECT_EQ(LanguageCode("klingon"), "en");
  EXPECT_EQ(LanguageName("Беларуская"), "Беларуская");
  EXPECT_EQ(LanguageName("pl"), "Polski");
  EXPECT_EQ(LanguageName(""), "English");
}

TEST(LookupTest, SystemLanguageFromTheEnvironment) {
  // A null field unsets the variable, while "" sets it to empty, which LocaleLanguage skips in the
  // same way.
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* want;
  };
  // "PL-pl" is lower-cased and cut at the dash to "pl"; "be_BY@latin" loses the modifier first,
  // then the territory. "_ru" is not cut, as the separator is at position 0, so it matches no
  // language and gives "en".
  const std::vector<Case> cases = {
      {"ru_RU.UTF-8", "de_DE", "fr_FR", "ru"}, {"", "de_DE.UTF-8", "fr_FR", "de"},
      {nullptr, nullptr, "uk_UA.UTF-8", "uk"}, {nullptr, nullptr, "be_BY@latin", "be"},
      {nullptr, nullptr, "it", "it"},          {nullptr, nullptr, "PL-pl", "pl"},
      {nullptr, nullptr, "cs_CZ", "cs"},       {nullptr, nullptr, "ja_JP.UTF-8", "en"},
      {nullptr, nullptr, "C", "en"},           {nullptr, nullptr, "POSIX", "en"},
      {nullptr, nullptr, "_ru", "en"},         {nullptr, nullptr, nullptr, "en"},
  };
  for (const auto& c : cases) {
    auto set = [](const char* name, const char* value) {
      if (value) ::setenv(name, value, 1);
      else ::unsetenv(name);
    };
    set("LC_ALL", c.lc_all);
    set("LC_MESSAGES", c.lc_messages);
    set("LANG", c.lang);
    // The new state reads the variables just set. Each row sets or unsets all three, so nothing
    // carries over from the row before.
    testing::Reset();
    EXPECT_EQ(SystemLang(), c.want) << (c.lang ? c.lang : "(none)");
    EXPECT_EQ(Lang(), c.want);
  }
}

TEST(LookupTest, ToolkitStringsOfABuiltinLanguage) {
  test::StartWithLocale("en_US.UTF-8");
  auto de = ToolkitStrings("de");
  EXPECT_EQ(de.size(), 40u);
  EXPECT_EQ(de["Cancel"], "Abbrechen");
  de["Cancel"] = "changed";
  // The change above touched only the returned copy, so a fresh call still has the original text.
  EXPECT_EQ(ToolkitStrings("de")["Cancel"], "Abbrechen");
  EXPECT_TRUE(ToolkitStrings("xx").empty());
}

TEST(LookupTest, ConcurrentReadersWhileTheLanguageChanges) {
  test::StartWithLocale("en_US.UTF-8");
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::string t = L("status_ready");
        // A reader may see either language, but no third text. A failed ASSERT leaves just this
        // lambda, ending one reader.
        ASSERT_TRUE(t == "Ready" || t == "Bereit") << t;
      }
    });
  for (int i = 0; i < 2000; ++i) SetLanguage(i % 2 ? "de" : "en");
  // The readers loop until this is set, so it must come before the joins.
  stop = true;
  for (auto& t : readers) t.join();
}

}  // namespace
}  // namespace i18n
