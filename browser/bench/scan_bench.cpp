// A whole scan against the fake farm: 2000 loopback servers that answer
// after 20 ms, at concurrency 10, 100 and 1000. Reported per scan:
//   ratio          wall time over the ideal ceil(N/c) x delay
//   in_flight      most servers queried at once (engine), and as the farm saw it
//   sockets        most sockets the engine held; fds_over_base the most
//                  descriptors the process held above its count before the scan
//   cpu_us/answer  CPU time of the scanner's threads per answered server:
//                  the process's CPU time less the farm's threads and the
//                  descriptor sampler's, so a scan that runs loops on
//                  threads of its own is charged for them too
//   farm_cpu_us/answer  CPU time of the farm's threads per answered server
// At 1000 in flight the farm serves its servers from a few threads, so that
// its replies leave about when their delays end however many are due at
// once; one thread sending a thousand replies in a row would time the farm,
// not the scanner. The smaller cases keep the farm of one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "internal/a2s/addr.h"
#include "internal/a2s/fake_farm.h"
#include "internal/a2s/limits.h"
#include "internal/a2s/querier.h"

namespace {

using namespace std::chrono_literals;

constexpr int kServers = 2000;
constexpr auto kDelay = 20ms;
constexpr int kFarmThreads = 4;

a2s::fake::FakeFarm* makeFarm(int threads) {
  a2s::RaiseOpenFileLimit();  // a farm alone holds 2000 sockets
  return new a2s::fake::FakeFarm(
      kServers,
      [](int i) {
        a2s::fake::Behaviour b;
        b.info.name = "Bench server " + std::to_string(i);
        b.delay = kDelay;
        return b;
      },
      1, threads);
}

a2s::fake::FakeFarm& farm(int concurrency) {
  if (concurrency >= 500) {
    static auto* many = makeFarm(kFarmThreads);
    return *many;
  }
  static auto* one = makeFarm(1);
  return *one;
}

long openDescriptors() { return static_cast<long>(a2s::fake::OpenDescriptors()); }

double cpuMicros(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

void BM_Scan(benchmark::State& state) {
  const int c = static_cast<int>(state.range(0));
  a2s::fake::FakeFarm& f = farm(c);
  a2s::ServerInfoQuerier querier;  // 1.5 s, as the browser uses it
  std::shared_mutex lock;
  const double ideal = double((kServers + c - 1) / c) * std::chrono::duration<double>(kDelay).count();

  double ratioSum = 0, worstRatio = 0, cpuSum = 0, farmCpuSum = 0;
  size_t answered = 0, peakInFlight = 0, peakSockets = 0;
  long fdsOverBase = 0;
  f.ResetPeakPending();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::shared_ptr<model::GameServer>> records;
    records.reserve(kServers);
    for (int i = 0; i < kServers; ++i)
      records.push_back(std::make_shared<model::GameServer>(a2s::NewServerFromAddr(f.Address(i))));
    const long base = openDescriptors();
    std::atomic<bool> sampling{true};
    std::atomic<long> fdPeak{base};
    std::atomic<double> samplerCpu{0};
    std::thread sampler([&] {
      const double own0 = cpuMicros(CLOCK_THREAD_CPUTIME_ID);
      while (sampling.load()) {
        const long n = openDescriptors();
        if (n > fdPeak.load()) fdPeak.store(n);
        // Sockets live for the whole scan: a few samples catch the peak,
        // and listing thousands of descriptors is not free.
        std::this_thread::sleep_for(2ms);
      }
      samplerCpu = cpuMicros(CLOCK_THREAD_CPUTIME_ID) - own0;
    });
    state.ResumeTiming();

    const double cpu0 = cpuMicros(CLOCK_PROCESS_CPUTIME_ID);
    const double farm0 = f.CPUMicros();
    const auto t0 = std::chrono::steady_clock::now();
    const a2s::ScanStats st = querier.UpdateServersIncremental(records, c, 3, lock);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double process = cpuMicros(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double farmCpu = f.CPUMicros() - farm0;

    state.PauseTiming();
    sampling = false;
    sampler.join();
    // (The sampler's few microseconds outside the scan are left out too.)
    const double cpu = std::max(process - farmCpu - samplerCpu.load(), 0.0);
    const double ratio = wall / ideal;
    ratioSum += ratio;
    worstRatio = std::max(worstRatio, ratio);
    cpuSum += cpu / double(std::max<size_t>(st.answered, 1));
    farmCpuSum += farmCpu / double(std::max<size_t>(st.answered, 1));
    answered += st.answered;
    peakInFlight = std::max(peakInFlight, st.peakInFlight);
    peakSockets = std::max(peakSockets, st.peakSockets);
    fdsOverBase = std::max(fdsOverBase, fdPeak.load() - base);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["ratio"] = ratioSum / n;
  state.counters["worst_ratio"] = worstRatio;
  state.counters["ideal_ms"] = ideal * 1e3;
  state.counters["answered"] = double(answered) / n;
  state.counters["in_flight"] = double(peakInFlight);
  state.counters["farm_in_flight"] = double(f.PeakPending());
  state.counters["sockets"] = double(peakSockets);
  state.counters["fds_over_base"] = double(fdsOverBase);
  state.counters["cpu_us/answer"] = cpuSum / n;
  state.counters["farm_cpu_us/answer"] = farmCpuSum / n;
}

BENCHMARK(BM_Scan)->ArgName("c")->Arg(100)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan)->ArgName("c")->Arg(10)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scan)->ArgName("c")->Arg(1000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
