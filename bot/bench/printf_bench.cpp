// The printf engine against the C library's snprintf on the plug-in's common formats.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "support/printf.h"

namespace {

// Formats the same arguments with the project's printf engine and with snprintf in twin
// benchmarks, so a pair differs only in the formatter. The pairs write to this one buffer and read
// their inputs through volatile objects, which keeps the compiler from working out the text in
// advance. The last two benchmarks only measure the length and write nowhere.
char buffer[512];

// One use defines and registers both twins: LogLine gives BM_Tstd_LogLine and BM_Libc_LogLine.
// ClobberMemory makes the compiler treat the buffer as read, so the writes can't be dropped.
#define FORMAT_PAIR(name, ...)                                                            \
  void BM_Tstd_##name(benchmark::State& state) {                                          \
    for (auto _ : state) {                                                                \
      benchmark::DoNotOptimize(tstd::Printf::format(buffer, sizeof buffer, __VA_ARGS__)); \
      benchmark::ClobberMemory();                                                         \
    }                                                                                     \
  }                                                                                       \
  void BM_Libc_##name(benchmark::State& state) {                                          \
    for (auto _ : state) {                                                                \
      benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, __VA_ARGS__));        \
      benchmark::ClobberMemory();                                                         \
    }                                                                                     \
  }                                                                                       \
  BENCHMARK(BM_Tstd_##name);                                                              \
  BENCHMARK(BM_Libc_##name);

// The pointer itself is volatile, not the characters, so it is loaded again for each call and the
// string's length can't be assumed.
const char* volatile when = "2024-05-17 21:04:11";
const char* volatile level = "INFO";
const char* volatile text = "Bot Trevin (difficulty 3) joined the terrorist team.";
const char* volatile host = "graphs.example.net";
const char* volatile port = "443";
volatile int number = -1234567;
volatile double money = 16000.4567;

// PaddedName both cuts and pads: 16 characters of the text, then six spaces to reach 22.
FORMAT_PAIR(LogLine, "%s (%s): %s\n", when, level, text)
FORMAT_PAIR(Integer, "%d", number)
FORMAT_PAIR(Fixed2, "%.2f", money)
FORMAT_PAIR(PaddedName, "%-22.16s", text)
FORMAT_PAIR(HostHeader, "Host: %s:%s\r\n", host, port)

// The measuring pass that String::assignf runs before formatting.
void BM_Tstd_Measure(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tstd::Printf::format(nullptr, 0, "%s (%s): %s\n", when, level, text));
}
void BM_Libc_Measure(benchmark::State& state) {
  // With a null buffer and size 0 snprintf writes nothing and returns the full length, here 19 + 2
  // + 4 + 3 + 52 + 1 = 81.
  for (auto _ : state) benchmark::DoNotOptimize(std::snprintf(nullptr, 0, "%s (%s): %s\n", when, level, text));
}
BENCHMARK(BM_Tstd_Measure);
BENCHMARK(BM_Libc_Measure);

}  // namespace
