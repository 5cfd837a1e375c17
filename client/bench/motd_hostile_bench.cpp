// Hostile message-of-the-day pages by size, up to the 1 MiB a page from an address may have: self-closed tags,
// stray end tags under deep nesting, translucent layers over the whole page, empty elements (each built at
// 1024 x 8192), and a text line of carets wrapped for the panel. Counters: the page's bytes, whether it was built, the
// heap it held at most through operator new plus its pixels, and the process's largest resident size (run one benchmark
// per process for that one to mean this page).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "extensions/motd_document.h"
#include "extensions/motd_images.h"
#include "extensions/motd_panel.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/motd_page_fonts.h"
#include "tests/boxworld/alloc_counter.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

std::string Repeat(const std::string& piece, size_t bytes, const std::string& head = "", const std::string& tail = "") {
  std::string out = head;
  out.reserve(bytes);
  while (out.size() + piece.size() + tail.size() <= bytes) out += piece;
  return out + tail;
}

std::string SelfClosingDivs(size_t bytes) { return Repeat("<div/>", bytes, "<html><body>"); }
std::string StrayEndTags(size_t bytes) {
  std::string nest;
  for (int i = 0; i < 290; ++i) nest += "<div>";
  return Repeat("</x>", bytes, nest, "x");
}
std::string EmptyDivs(size_t bytes) { return Repeat("<div></div>", bytes); }
std::string TranslucentLayers(size_t bytes) {
  return Repeat(
      "<div style='position:absolute;left:0;top:0;width:1024px;height:8192px;background:rgba(200,0,0,0.5)'></div>",
      bytes, "<div style='height:8192px'>x</div>");
}

double MaxResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMiB;
}

void BuildPage(benchmark::State& state, std::string (*page)(size_t)) {
  static const MotdPageSettings settings = MotdFilesSettings();
  const std::string html = page(static_cast<size_t>(state.range(0)));
  {
    MotdDocument warm;  // fonts and the master style sheet, once per process
    warm.Build("<p>warm</p>", 1024, 8192, settings);
  }
  bool built = false;
  size_t peak = 0;
  for (auto _ : state) {
    MotdImageLoader::ResetProcessState();
    const size_t before = AllocatedBytes();
    ResetAllocationPeak();
    MotdDocument d;
    built = d.Build(html, 1024, 8192, settings);
    benchmark::DoNotOptimize(d.pixels.data());
    peak = std::max(peak, PeakAllocatedBytes() - before + d.pixels.size());
  }
  state.counters["html_bytes"] = static_cast<double>(html.size());
  state.counters["built"] = built ? 1 : 0;
  state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
  state.counters["max_rss_MiB"] = MaxResidentMiB();
}

void BM_MotdSelfClosingDivs(benchmark::State& state) { BuildPage(state, SelfClosingDivs); }
void BM_MotdStrayEndTags(benchmark::State& state) { BuildPage(state, StrayEndTags); }
void BM_MotdTranslucentLayers(benchmark::State& state) { BuildPage(state, TranslucentLayers); }
void BM_MotdEmptyDivs(benchmark::State& state) { BuildPage(state, EmptyDivs); }

// A downloaded plain page of one line of carets becomes the panel's text version, wrapped at the golden pages'
// 480-pixel content width.
void BM_MotdCaretLine(benchmark::State& state) {
  FuzzEngine_Start();
  const std::string text(static_cast<size_t>(state.range(0)), '^');
  size_t peak = 0;
  size_t lines = 0;
  for (auto _ : state) {
    MotdPanel panel;
    panel.m_text = text;
    const size_t before = AllocatedBytes();
    ResetAllocationPeak();
    panel.WrapText(480);
    peak = std::max(peak, PeakAllocatedBytes() - before);
    lines = panel.m_lines.size();
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["peak_MiB"] = static_cast<double>(peak) / kMiB;
  state.counters["max_rss_MiB"] = MaxResidentMiB();
}

BENCHMARK(BM_MotdSelfClosingDivs)->Arg(30012)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotdStrayEndTags)->Arg(61451)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotdTranslucentLayers)->Arg(10800)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotdEmptyDivs)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MotdCaretLine)->Arg(1 << 14)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
