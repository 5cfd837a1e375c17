// Parsing and writing the conf text of a 4096-node graph.
#include <benchmark/benchmark.h>

#include <string>

#include "support/conf.h"
#include "support/sample_data_test.h"

namespace {

// Times both directions of the conf format over one shared text. The parse benchmark loads the
// text anew in each iteration, while the write benchmark loads it once outside the timing and then
// serializes the resulting tree repeatedly. The text is built on first use and kept, so both work
// from the same input.
const std::string& graph_text() {
  static const std::string text = tstd::test_data::graph_text(4096);
  return text;
}

void BM_ConfParseGraph4096(benchmark::State& state) {
  const std::string& text = graph_text();
  // One document serves every iteration, so whatever load does with the previous tree is part of
  // the timed cost.
  tstd::ConfDocument doc;
  for (auto _ : state) {
    if (!doc.load(tstd::StringRef(text.data(), text.size()), "graph")) state.SkipWithError(doc.error().c_str());
    benchmark::DoNotOptimize(doc.root().children.length());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["nodes"] = static_cast<double>(doc.root().pool()->node_count());
}

void BM_ConfWriteGraph4096(benchmark::State& state) {
  const std::string& text = graph_text();
  tstd::ConfDocument doc;
  doc.load(tstd::StringRef(text.data(), text.size()), "graph");
  size_t bytes = 0;
  for (auto _ : state) {
    tstd::String out = tstd::ConfDocument::serialize(doc.root());
    bytes = out.length();
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts the bytes written, not those of the input text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_ConfParseGraph4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfWriteGraph4096)->Unit(benchmark::kMillisecond);

}  // namespace
