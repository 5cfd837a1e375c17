// Config::Translate on a 100-character text, hit and repeated miss, beside String::hash of the same text.
#include <benchmark/benchmark.h>

#include "console/config.h"
#include "console/control.h"
#include "support/counting_allocator_test.h"

using namespace bot;

namespace {

// 100 characters each; letters, digits, spaces and a conversion, as the plug-in's replies look.
const char* const kHit =
    "Bot quota is %d now, the graph has %d nodes and the map is ready for bots of every difficulty level.";
const char* const kMiss =
    "Bots are being added to the server now, please wait until the graph of this map has loaded fully ok!";

void Prepare() {
  Config& c = config();
  control().skipTranslation = false;
  c.translations.clear();
  TranslationEntry* e = c.translations.insert(MakeTranslationKey(kHit));
  e->text = "Die Bot-Quote ist jetzt %d, der Graph hat %d Knoten und die Karte ist bereit fuer Bots jeder Stufe.";
  e->checked = 1;
  c.Translate(kMiss);  // collected once; later misses find it collected
}

template <class F>
void Measure(benchmark::State& state, F&& call) {
  Prepare();
  tstd::testing_support::CountingAllocator counting;
  for (auto _ : state) benchmark::DoNotOptimize(call());
  state.counters["allocations_per_call"] =
      benchmark::Counter(static_cast<double>(counting.allocations) / static_cast<double>(state.iterations()));
}

void BM_TranslateHit(benchmark::State& state) {
  Measure(state, [] { return config().Translate(kHit); });
}
BENCHMARK(BM_TranslateHit);

void BM_TranslateMiss(benchmark::State& state) {
  Measure(state, [] { return config().Translate(kMiss); });
}
BENCHMARK(BM_TranslateMiss);

void BM_StringHash100(benchmark::State& state) {
  static const String text(kHit);
  Measure(state, [] { return text.hash(); });
}
BENCHMARK(BM_StringHash100);

}  // namespace
