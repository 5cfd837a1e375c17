// Benchmarks of the message-of-the-day text at 1 and 4 MiB: plain prose, hostile repeats, and chunk assembly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "extensions/motd.h"
#include "extensions/motd_html.h"
#include "hud/hud.h"
#include "tests/quietengine/quiet_engine.h"

namespace {

// Measures how the message-of-the-day text code copes with large input. The page benchmarks build
// a string of an exact size before the loop and run either MotdHtml_ToText or
// MotdHtml_FindRedirect on it, so building is not timed. AssembleChunks instead feeds
// Motd_OnMessage with 2048-byte messages until the wanted total is reached. Each reports
// throughput from its size argument.
std::string Repeat(const std::string& unit, size_t bytes) {
  std::string out;
  // The last append can pass the target by up to one unit, so reserving that much extra avoids a
  // reallocation.
  out.reserve(bytes + unit.size());
  while (out.size() < bytes) out += unit;
  // Cuts to the exact size, possibly in the middle of a tag.
  out.resize(bytes);
  return out;
}

std::string Prose(size_t bytes) {
  return Repeat("<p>The quick brown fox jumps over the lazy dog &amp; friends.</p>\n<div>More text here.</div>\n",
                bytes);
}

// Many "location", "<meta" and iframe sources without their ends.
std::string Hostile(size_t bytes) { return Repeat("location <meta refresh url <iframe src=\"x ", bytes); }

void ToTextProse(benchmark::State& state) {
  const std::string page = Prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MotdHtml_ToText(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void ToTextHostile(benchmark::State& state) {
  const std::string page = Hostile(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MotdHtml_ToText(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void RedirectProse(benchmark::State& state) {
  const std::string page = Prose(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MotdHtml_FindRedirect(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void RedirectHostile(benchmark::State& state) {
  const std::string page = Hostile(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MotdHtml_FindRedirect(page));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void AssembleChunks(benchmark::State& state) {
  QuietEngine_StartHud();
  const size_t total = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> chunk(2048, 'a');
  chunk[0] = 0;
  for (auto _ : state) {
    Motd_Close();
    // A message's first byte is the zero set above and the other 2047 are text, hence the step.
    // The last message is always full, so 1 MiB takes 513 messages and 1050111 text bytes.
    for (size_t sent = 0; sent < total; sent += 2047) Motd_OnMessage("MOTD", 2048, chunk.data());
    benchmark::DoNotOptimize(g_motd.m_text.size());
  }
  Motd_Close();
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(ToTextProse)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(ToTextHostile)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(RedirectProse)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(RedirectHostile)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
// Taking 2047 off allows for that rounding up: 4192257 needs 2049 messages, which carry 4194303
// bytes, one short of 4 MiB. The plain 4 MiB argument would need 2050 and go past it.
BENCHMARK(AssembleChunks)->Arg(1 << 20)->Arg((4 << 20) - 2047)->Unit(benchmark::kMillisecond);
