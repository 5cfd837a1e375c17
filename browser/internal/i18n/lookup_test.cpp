// The lookup chain, Sprintf, the language functions and the system language.
#include <gtest/gtest.h>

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
  EXPECT_EQ(Sprintf("label_latency_upto"), "up to %d ms");
  EXPECT_EQ(Sprintf("label_latency_upto", 15), "up to 15 ms");
  EXPECT_EQ(Sprintf("log_panic_recovered", "oops", "stack"), "recovered panic: oops\nstack");
  EXPECT_EQ(Sprintf("err_queue_bad_value", "a\"b"), "queue: value for \"a\\\"b\" must be a string");
  // A key that no language has is its own format.
  EXPECT_EQ(Sprintf("raw %s", "x"), "raw x");
}

}  // namespace
}  // namespace i18n
