// Widget kit costs: a frame with the full dialog stack, drawable texts and
// coverage of a known character.
#include <benchmark/benchmark.h>

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <string>

#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/fonts.h"
#include "internal/app/ui/glyphs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"

namespace {

void BM_DisplayTextAscii(benchmark::State& state) {
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, false);
  std::string name = "[EU] de_dust2 only | 128 tick | fast download";
  std::string scratch;
  for (auto _ : state) benchmark::DoNotOptimize(ui::DisplayText(name, scratch));
}
BENCHMARK(BM_DisplayTextAscii);

void BM_CoveredKnownCharacter(benchmark::State& state) {
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  // This call comes before the timed loop so that a character's first query, and whatever it may
  // have to prepare, stays out of the figure; the loop then repeats the same query.
  ui::Covered(0x0416);
  for (auto _ : state) benchmark::DoNotOptimize(ui::Covered(0x0416));
}
BENCHMARK(BM_CoveredKnownCharacter);

void BM_DisplayTextCyrillic(benchmark::State& state) {
  ui::LoadGlyphs({ui::ToolkitFontFile(ui::FontStyle::Regular)}, true);
  std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB5\xD1\x80 #1 \xE4\xB8\xAD";
  // Declared outside the loop, so every iteration hands DisplayText the same buffer and any
  // capacity it has gained can be reused.
  std::string scratch;
  for (auto _ : state) benchmark::DoNotOptimize(ui::DisplayText(name, scratch));
}
BENCHMARK(BM_DisplayTextCyrillic);

// A real window under software GL with a notice, two confirmations and an
// alert stacked; each iteration draws and presents one frame.
void BM_FrameWithFullDialogStack(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    // SkipWithError only marks the run as failed and does not leave the function, so the return
    // has to follow it.
    state.SkipWithError("no display");
    return;
  }
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"bench", 1000, 600, 0, 0, true}, &err);
  if (!win) {
    state.SkipWithError(err.c_str());
    return;
  }
  // Without this the buffer swap could wait for the display's refresh and the loop would time that
  // wait. It acts on the current GL context, so it has to come after the window's creation.
  glfwSwapInterval(0);
  ui::BindUIThread();
  // Holds a pointer to the window's canvas; being declared after win, it is destroyed before it.
  ui::Dialogs dialogs(&win->GetCanvas());
  dialogs.ShowInfo("Notice", "Scan finished.");
  dialogs.Confirm("Remove", "Remove", "Keep", "Remove this favourite?", [](bool) {});
  dialogs.Confirm("Connect", "Connect", "Cancel", "The server is full. Connect anyway?", [](bool) {});
  dialogs.Alert(i18n::NewError("The master server did not answer."), nullptr);
  // Four untimed frames keep first-draw work out of the measurement.
  for (int i = 0; i < 4; ++i) win->RenderFrame();
  for (auto _ : state) win->RenderFrame();
  // Counted after the last frame, so a stack that shrank during the run shows up in the result.
  state.counters["dialogs"] = static_cast<double>(win->GetCanvas().Overlays().size());
}
BENCHMARK(BM_FrameWithFullDialogStack)->Unit(benchmark::kMillisecond);

}  // namespace
