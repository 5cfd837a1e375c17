// The kit's strings follow the interface language, or the system's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal/i18n/testing.h"
#include "internal/platform/platform.h"

namespace {

void startWithLocale(const char* locale) {
  ::setenv("LC_ALL", locale, 1);
  i18n::testing::Reset();
}

TEST(SyncToolkitLang, HandsTheKitTheStringsOfTheChosenLanguage) {
  startWithLocale("de_DE.UTF-8");
  std::string gotLocale;
  std::map<std::string, std::string> got;
  auto sink = [&](const std::string& locale, const std::map<std::string, std::string>& strings) {
    gotLocale = locale;
    got = strings;
  };
  EXPECT_EQ(platform::SyncToolkitLang("ru", sink), "ru");
  EXPECT_EQ(gotLocale, "ru");
  EXPECT_EQ(got, i18n::ToolkitStrings("ru"));
  EXPECT_FALSE(got.empty());

  // A code that normalises to nothing gives the system language.
  EXPECT_EQ(platform::SyncToolkitLang("klingon", sink), i18n::SystemLang());
  EXPECT_EQ(gotLocale, "de");
  EXPECT_EQ(got, i18n::ToolkitStrings("de"));
}

}  // namespace
