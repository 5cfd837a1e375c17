// Dates and times in the reference-moment layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "internal/i18n/i18n.h"

namespace i18n {
namespace {

// Checks the layout expansion against fixed calendar fields, then the conversion of a clock time
// under two time zones. The helper takes the year and month as people write them and shifts them
// to the std::tm convention, so March 2024 is stored as month 2, year 124.
std::tm Moment(int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(DateTimeTest, LayoutTokens) {
  // Single-digit fields show that padding comes from the formatter, and differing day and month
  // values expose a swap.
  const std::tm t = Moment(2024, 3, 7, 9, 5, 1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01/02/2006 15:04:05", "03/07/2024 09:05:01"},
      {"02.01.2006 15:04:05", "07.03.2024 09:05:01"},
      {"02/01/2006 15:04:05", "07/03/2024 09:05:01"},
      {"2006-01-02T15:04:05Z", "2024-03-07T09:05:01Z"},
      {"[15h04]", "[09h05]"},
      {"no tokens: 1 3 7 9 x", "no tokens: 1 3 7 9 x"},
      {"200601", "202403"},
      {"", ""},
      {"Jan Mon PM 06 3", "Jan Mon PM 06 3"},
  };
  for (const auto& [layout, want] : cases) EXPECT_EQ(FormatDateTime(layout, t), want) << layout;
  EXPECT_EQ(FormatDateTime("2006", Moment(987, 1, 1, 0, 0, 0)), "0987");
  EXPECT_EQ(FormatDateTime("15:04:05", Moment(2000, 1, 1, 23, 59, 59)), "23:59:59");
}

TEST(DateTimeTest, MomentIsShownInLocalTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto when = std::chrono::system_clock::from_time_t(1136214245);  // 2006-01-02 15:04:05 UTC
  EXPECT_EQ(FormatDateTime("01/02/2006 15:04:05", when), "01/02/2006 15:04:05");
  ::setenv("TZ", "XYZ-3", 1);
  ::tzset();
  // In POSIX notation "XYZ-3" lies three hours east of UTC, so 15:04:05 becomes 18:04:05.
  EXPECT_EQ(FormatDateTime("02.01.2006 15:04:05", when), "02.01.2006 18:04:05");
}

}  // namespace
}  // namespace i18n
