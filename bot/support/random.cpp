// xoshiro256** with SplitMix64 seeding.
#include "support/random.h"

#include <unistd.h>

#include <ctime>

namespace tstd {
namespace {

// k must lie in 1 to 63, because a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Built while the library loads, so the first caller pays nothing.
[[maybe_unused]] Random& loaded = RandomInstance();

}  // namespace

Random::Random() {
  int64_t v = static_cast<int64_t>(std::time(nullptr)) ^ static_cast<int64_t>(getpid());
  uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(std::clock())) ^ static_cast<uint64_t>(v) ^
               reinterpret_cast<uintptr_t>(&v) ^ 0x9e3779b9a1e7c2faULL;
  seed(x);
}

Random::Random(uint64_t s0, uint64_t s1, uint64_t s2, uint64_t s3) : s_{s0, s1, s2, s3} {}

// Replaces the whole state. The mixing steps are reversible and x differs for each word, so at
// most one word can become zero; an all-zero state would make next() return 0 forever.
void Random::seed(uint64_t x) {
  for (uint64_t& word : s_) {
    x += 0x9E3779B97F4A7C15ULL;
    uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
}

uint64_t Random::next() {
  uint64_t result = rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] changes below, as the later xor needs the old value.
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

int32_t Random::get_int(int32_t min, int32_t max) {
  if (min >= max) return min;
  uint32_t n = static_cast<uint32_t>(max) - static_cast<uint32_t>(min) + 1u;
  uint64_t h = next() >> 32;
  // The full int32 range wraps n to 0, so the 32 drawn bits are the answer. Otherwise h * n / 2^32
  // scales them: n = 21 and h = 2^31 give min + 10.
  if (n == 0) return static_cast<int32_t>(static_cast<uint32_t>(h));
  return static_cast<int32_t>(static_cast<uint32_t>(min) + static_cast<uint32_t>((h * n) >> 32));
}

float Random::get_float(float min, float max) {
  // 24 bits fit a float exactly, so unit stays below 1.
  float unit = static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
  return unit * (max - min) + min;
}

Random& RandomInstance() {
  static Random instance;
  return instance;
}

}  // namespace tstd
