// Known-answer and range tests of the shared generator.
#include <gtest/gtest.h>

#include "support/random.h"

namespace tstd {
namespace {

TEST(Random, SplitMixSeedingKnownAnswers) {
  Random r(0, 0, 0, 0);
  // The zero state passed to the constructor is only a placeholder, since seed() overwrites all
  // four words.
  r.seed(0);
  EXPECT_EQ(r.state(0), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(r.state(1), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(r.state(2), 0x06c45d188009454fULL);
  EXPECT_EQ(r.state(3), 0xf88bb8a8724c81ecULL);
}

TEST(Random, XoshiroKnownAnswers) {
  Random r(1, 2, 3, 4);
  // The first value can be followed by hand: s_[1] = 2 gives 2 * 5 = 10, rotated left by 7 is
  // 1280, times 9 is 11520. The update then turns s_[1] into 0, hence the second output.
  const uint64_t expected[] = {11520ULL,
                               0ULL,
                               1509978240ULL,
                               1215971899390074240ULL,
                               1216172134540287360ULL,
                               607988272756665600ULL,
                               16172922978634559625ULL,
                               8476171486693032832ULL};
  for (uint64_t e : expected) EXPECT_EQ(r.next(), e);
  Random s(0, 0, 0, 0);
  s.seed(0);
  EXPECT_EQ(s.next(), 0x99ec5f36cb75f2b4ULL);
  EXPECT_EQ(s.next(), 0xbf6e1f784956452aULL);
}

TEST(Random, GetIntKnownAnswersIncludingTheFullRange) {
  Random r(0, 0, 0, 0);
  r.seed(0);
  const int32_t expected[] = {2, 5, -8, -2, 5, 10, -2, 1};
  for (int32_t e : expected) EXPECT_EQ(r.get_int(-10, 10), e);
  // The range size wraps to 0 here, which takes the branch that returns the top 32 bits unscaled.
  EXPECT_EQ(r.get_int(INT32_MIN, INT32_MAX), -620549109);
  EXPECT_EQ(r.get_int(0, INT32_MAX), 1973232557);
}

TEST(Random, EqualOrReversedBoundsGiveMinWithoutDrawing) {
  Random r(1, 2, 3, 4);
  EXPECT_EQ(r.get_int(5, 5), 5);
  EXPECT_EQ(r.get_int(5, 3), 5);
  EXPECT_EQ(r.state(0), 1u);
  EXPECT_EQ(r.state(3), 4u);
  // 11520 is the first output of state 1, 2, 3, 4, so neither call above advanced the generator.
  EXPECT_EQ(r.next(), 11520u);
}

TEST(Random, GetFloatUsesTheTop24Bits) {
  Random r(0, 0, 0, 0);
  r.seed(0);
  // 10087519 is 0x99ec5f, the top 24 bits of the first output after seed(0).
  EXPECT_FLOAT_EQ(r.get_float(0.0f, 1.0f), 10087519.0f / 16777216.0f);
  EXPECT_FLOAT_EQ(r.get_float(10.0f, 20.0f), 10.0f + 10.0f * (12545567.0f / 16777216.0f));
}

TEST(Random, DrawsStayInRangeAndCoverIt) {
  Random& r = RandomInstance();
  int seen[7] = {};
  for (int i = 0; i < 7000; ++i) {
    int32_t v = r.get_int(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
    // The range checks above stop the test before a bad value could index outside seen.
    ++seen[v + 3];
    float f = r.get_float(-2.0f, 2.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LT(f, 2.0f);
  }
  // Each value is expected about 1000 times. The shared generator's seed varies between runs, so
  // the bound sits nearly seven standard deviations lower to avoid chance failures.
  for (int count : seen) EXPECT_GT(count, 800);
}

TEST(Random, InstanceIsOneSharedSeededGenerator) {
  EXPECT_EQ(&RandomInstance(), &RandomInstance());
  Random& r = RandomInstance();
  EXPECT_FALSE(r.state(0) == 0 && r.state(1) == 0 && r.state(2) == 0 && r.state(3) == 0);
}

}  // namespace
}  // namespace tstd
