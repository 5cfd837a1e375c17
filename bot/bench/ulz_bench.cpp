// ULZ against lz4 on data shaped like the bot's files: ratio and speed of
// compression and decompression.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/sample_data_test.h"
#include "support/ulz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// All three samples are built on the first call, whichever kind is asked for, and live until exit,
// so the returned reference stays valid. Callers fetch it before their timed loop to keep the
// building out of the measurement. Any kind other than 0 or 1 gives the text.
const Bytes& sample(int64_t kind) {
  static const Bytes graph = tstd::test_data::graph_like(4096);
  static const Bytes matrix = tstd::test_data::matrix_like(1024);
  static const Bytes text = [] {
    std::string s = tstd::test_data::graph_text(4096);
    return Bytes(s.begin(), s.end());
  }();
  return kind == 0 ? graph : kind == 1 ? matrix : text;
}

const char* kind_name(int64_t kind) { return kind == 0 ? "graph" : kind == 1 ? "matrix" : "text"; }

// Both directions pass the unpacked size as in, so compression and decompression speeds count the
// same bytes. The ratio is unpacked over packed: 1000 bytes packed into 250 give 4, and a value
// below 1 means the data grew.
void report(benchmark::State& state, size_t in, size_t out) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in));
  state.counters["ratio"] = static_cast<double>(in) / static_cast<double>(out);
  state.counters["bytes"] = static_cast<double>(out);
  state.SetLabel(kind_name(state.range(0)));
}

Bytes ulz_packed(const Bytes& in) {
  tstd::ULZ ulz;
  // The buffer takes the worst-case size first and is cut to the real one below, because the
  // decompressor is told the packed length through size().
  Bytes out(static_cast<size_t>(tstd::ULZ::bound(static_cast<int32_t>(in.size()))));
  int32_t n = ulz.compress(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()));
  // A result of zero or less counts as failure; stopping here keeps a decompression run from
  // timing a broken input.
  if (n <= 0) std::abort();
  out.resize(static_cast<size_t>(n));
  return out;
}

// Level 0 is lz4's default compressor, any other its HC one at that level.
int lz4_pack(const Bytes& in, Bytes& out, int level) {
  const char* src = reinterpret_cast<const char*>(in.data());
  char* dst = reinterpret_cast<char*>(out.data());
  int n = static_cast<int>(in.size()), room = static_cast<int>(out.size());
  return level == 0 ? LZ4_compress_default(src, dst, n, room) : LZ4_compress_HC(src, dst, n, room, level);
}

Bytes lz4_packed(const Bytes& in, int level) {
  Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
  int n = lz4_pack(in, out, level);
  if (n <= 0) std::abort();
  out.resize(static_cast<size_t>(n));
  return out;
}

void BM_UlzCompress(benchmark::State& state) {
  const Bytes& in = sample(state.range(0));
  // One compressor serves all iterations, so its construction is not timed.
  tstd::ULZ ulz;
  Bytes out(static_cast<size_t>(tstd::ULZ::bound(static_cast<int32_t>(in.size()))));
  int32_t n = 0;
  for (auto _ : state) {
    n = ulz.compress(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  // Each pass packs the same input, so the size from the last one stands for all.
  report(state, in.size(), static_cast<size_t>(n));
}

void BM_UlzDecompress(benchmark::State& state) {
  const Bytes& in = sample(state.range(0));
  Bytes packed = ulz_packed(in);
  // The output has exactly the original size, which the decoder also gets as its limit; a full
  // decode must return that same number.
  Bytes out(in.size());
  for (auto _ : state) {
    int32_t n = tstd::ULZ::decompress(packed.data(), static_cast<int32_t>(packed.size()), out.data(),
                                      static_cast<int32_t>(out.size()));
    if (n != static_cast<int32_t>(in.size())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, in.size(), packed.size());
}

void lz4_compress(benchmark::State& state, int level) {
  const Bytes& in = sample(state.range(0));
  Bytes out(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
  int n = 0;
  for (auto _ : state) {
    n = lz4_pack(in, out, level);
    benchmark::DoNotOptimize(n);
  }
  report(state, in.size(), static_cast<size_t>(n));
}
void BM_Lz4Compress(benchmark::State& state) { lz4_compress(state, 0); }
// Level 9 is lz4's own default for its HC compressor.
void BM_Lz4HcCompress(benchmark::State& state) { lz4_compress(state, 9); }

// The level only shapes the packed input, made before the loop; the timed decoder is the same for
// both levels.
void lz4_decompress(benchmark::State& state, int level) {
  const Bytes& in = sample(state.range(0));
  Bytes packed = lz4_packed(in, level);
  Bytes out(in.size());
  for (auto _ : state) {
    int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(out.data()),
                                static_cast<int>(packed.size()), static_cast<int>(out.size()));
    // LZ4_decompress_safe returns a negative number on malformed input, so this one test catches
    // errors as well as short output.
    if (n != static_cast<int>(in.size())) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, in.size(), packed.size());
}
void BM_Lz4Decompress(benchmark::State& state) { lz4_decompress(state, 0); }
void BM_Lz4HcDecompress(benchmark::State& state) { lz4_decompress(state, 9); }

// The fastest of several repetitions: on a shared machine it varies least.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// 0 graph records, 1 path matrix, 2 graph text.
#define ULZ_BENCH(fn) BENCHMARK(fn)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)
// Each line registers three runs, one per sample kind, which reaches the function as range(0). The
// "min" figure appears only when the benchmarks are run with repetitions.
ULZ_BENCH(BM_UlzCompress);
ULZ_BENCH(BM_Lz4Compress);
ULZ_BENCH(BM_Lz4HcCompress);
ULZ_BENCH(BM_UlzDecompress);
ULZ_BENCH(BM_Lz4Decompress);
ULZ_BENCH(BM_Lz4HcDecompress);

}  // namespace
