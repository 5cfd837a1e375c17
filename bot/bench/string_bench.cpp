// String append and compare against std::string.
#include <benchmark/benchmark.h>

#include <string>

#include "support/string.h"

namespace {

// Times building a string by repeated appends and testing two strings for equality, once with
// tstd::String and once with std::string on the same input, so the results are read in pairs. An
// append run starts from an empty string in each iteration, so growing and freeing the buffer are
// part of its time. A compare run builds its operands before the loop and times the comparison
// alone.
const char* const words[] = {"alpha", "be", "gamma-delta", "e", "zeta_eta_theta", "iota"};

void BM_Tstd_AppendShort(benchmark::State& state) {
  for (auto _ : state) {
    tstd::String s;
    for (int i = 0; i < 3; ++i) s.append(words[i]);
    benchmark::DoNotOptimize(s.data());
  }
}
void BM_Std_AppendShort(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 3; ++i) s.append(words[i]);
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_Tstd_AppendLong(benchmark::State& state) {
  for (auto _ : state) {
    tstd::String s;
    // The index wraps around the six words, 37 characters in all: 33 full rounds and two more
    // words give 1228 characters, so the buffer has to grow repeatedly.
    for (int i = 0; i < 200; ++i) s.append(words[i % 6]);
    benchmark::DoNotOptimize(s.data());
  }
}
void BM_Std_AppendLong(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 200; ++i) s.append(words[i % 6]);
    benchmark::DoNotOptimize(s.data());
  }
}

void BM_Tstd_Compare(benchmark::State& state) {
  // Both have 29 characters and differ only in the last, so neither the length nor an early
  // character settles the answer.
  tstd::String a("weapon_ak47_magazine_extended"), b("weapon_ak47_magazine_extendeD");
  for (auto _ : state) benchmark::DoNotOptimize(a.equals(b));
}
void BM_Std_Compare(benchmark::State& state) {
  std::string a("weapon_ak47_magazine_extended"), b("weapon_ak47_magazine_extendeD");
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}

void BM_Tstd_CompareShort(benchmark::State& state) {
  tstd::String a("de_dust2"), b("de_dust3");
  for (auto _ : state) benchmark::DoNotOptimize(a.equals(b));
}
void BM_Std_CompareShort(benchmark::State& state) {
  std::string a("de_dust2"), b("de_dust3");
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}

BENCHMARK(BM_Tstd_AppendShort);
BENCHMARK(BM_Std_AppendShort);
BENCHMARK(BM_Tstd_AppendLong);
BENCHMARK(BM_Std_AppendLong);
BENCHMARK(BM_Tstd_Compare);
BENCHMARK(BM_Std_Compare);
BENCHMARK(BM_Tstd_CompareShort);
BENCHMARK(BM_Std_CompareShort);

}  // namespace
