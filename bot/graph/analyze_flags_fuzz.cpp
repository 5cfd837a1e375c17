// Fuzzes the analysis finish flags: any text gives a mask of the five known bits and prints at most one short warning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/engine_api.h"
#include "graph/graph_analyze.h"
#include "support/string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    // An engine with no entries: the warning has nowhere to go but must still be formatted safely.
    static bot::EngineFunctions table{};
    static bot::EngineGlobals globals{};
    bot::engine().take(&table, &globals);
    return true;
  }();
  (void)ready;
  const tstd::StringRef text(reinterpret_cast<const char*>(data), size);
  const int32_t mask = bot::GraphAnalyze::ParseFinishFlags(text);
  if (mask < 0 || mask > bot::FinishAll) std::abort();
  // Tokens act in order: "none" last leaves nothing, "all" last leaves everything.
  tstd::String none(text);
  none.append(" none");
  if (bot::GraphAnalyze::ParseFinishFlags(none.view()) != 0) std::abort();
  tstd::String all(text);
  all.append("|all");
  if (bot::GraphAnalyze::ParseFinishFlags(all.view()) != bot::FinishAll) std::abort();
  return 0;
}
