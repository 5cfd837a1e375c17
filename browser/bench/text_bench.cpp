// CleanText on the names a scan sees: ordinary ASCII, mixed scripts and
// hostile texts of 1 to 100 kB. "allocs" counts heap allocations per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "internal/utils/text.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; they pair
// malloc with free on purpose, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::string kName = "[RU] Dust2 Only | 24/7 | FastDL";  // 31 bytes, clean
const std::string kShortName = "de_dust2 #1";                 // fits the small-string buffer
const std::string kMixed =
    "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80  \xE2\x98\x85 Cafe\xCC\x81  \xE2\x80\x8B"
    "\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x90\xE3\x83\xBC #2\n";

std::string hostileVisible(size_t size) {
  // Letters loaded with marks, spaces and joiners: every character counts.
  std::string s;
  while (s.size() < size) s += "Z\xCC\x81\xCC\x82\xCC\x83\xCC\x84\xCC\x85\xCC\x86   \xE2\x80\x8D\t";
  return s;
}

std::string hostileInvisible(size_t size) {
  // Nothing visible at all, so nothing ever reaches the cut: read whole.
  std::string s;
  while (s.size() < size) s += "\xE2\x80\x8B\xEF\xBB\xBF\xC2\xAD";
  return s;
}

template <class F>
void run(benchmark::State& state, const std::string& in, F clean) {
  long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(clean(in));
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

auto copying = [](const std::string& s) { return utils::CleanText(s); };

// The cost of the result alone: a plain copy of the same name.
void BM_StringCopy_ASCII(benchmark::State& state) {
  run(state, kName, [](const std::string& s) { return std::string(s); });
}
void BM_CleanText_ASCII(benchmark::State& state) { run(state, kName, copying); }
void BM_CleanText_ASCIIShort(benchmark::State& state) { run(state, kShortName, copying); }
void BM_CleanTextView_ASCII(benchmark::State& state) {
  std::string scratch;
  run(state, kName, [&](const std::string& s) { return utils::CleanTextView(s, scratch); });
}
void BM_CleanTextInPlace_ASCII(benchmark::State& state) {
  std::string name = kName;
  run(state, kName, [&](const std::string&) { return utils::CleanTextInPlace(name); });
}
void BM_CleanText_Mixed(benchmark::State& state) { run(state, kMixed, copying); }
void BM_CleanTextView_Mixed(benchmark::State& state) {
  std::string scratch;
  run(state, kMixed, [&](const std::string& s) { return utils::CleanTextView(s, scratch); });
}
// The argument is the input size in bytes; the time should stay flat.
void BM_CleanText_HostileVisible(benchmark::State& state) {
  run(state, hostileVisible(static_cast<size_t>(state.range(0))), copying);
}
void BM_CleanText_HostileInvisible(benchmark::State& state) {
  run(state, hostileInvisible(static_cast<size_t>(state.range(0))), copying);
}

BENCHMARK(BM_StringCopy_ASCII);
BENCHMARK(BM_CleanText_ASCII);
BENCHMARK(BM_CleanText_ASCIIShort);
BENCHMARK(BM_CleanTextView_ASCII);
BENCHMARK(BM_CleanTextInPlace_ASCII);
BENCHMARK(BM_CleanText_Mixed);
BENCHMARK(BM_CleanTextView_Mixed);
BENCHMARK(BM_CleanText_HostileVisible)->Arg(1024)->Arg(10240)->Arg(102400);
BENCHMARK(BM_CleanText_HostileInvisible)->Arg(1024)->Arg(10240);

}  // namespace
