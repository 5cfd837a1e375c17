// Opens the kit's window with a dialog and nothing changing,
// and prints the CPU time the process used over 10 s (from /proc/self/stat).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "internal/app/ui/buttons.h"
#include "internal/app/ui/dialogs.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"

namespace {

// utime + stime of this process, in seconds.
double CpuSeconds() {
  std::ifstream f("/proc/self/stat");
  std::string line;
  std::getline(f, line);
  std::istringstream in(line.substr(line.rfind(')') + 2));
  std::string field;
  long ut = 0, st = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) ut = std::stol(field);
    if (i == 15) st = std::stol(field);
  }
  return static_cast<double>(ut + st) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
  std::string err;
  auto win = ui::Window::Create(ui::WindowOptions{"idle", 1000, 600, 0, 0, true}, &err);
  if (!win) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  auto button = ui::NewButton("Refresh", [] {});
  win->GetCanvas().SetContent([&] { button->Draw(ImVec2(20, 20), ImVec2(140, 30)); });
  ui::Dialogs dialogs(&win->GetCanvas());
  dialogs.ShowInfo("Idle", "Nothing changes while this is open.");
  double start = 0;
  long framesAtStart = 0;
  std::thread timer([&] {
    // Let start-up frames settle, then measure 10 s of idleness.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ui::RunOnMainWait([&] {
      start = CpuSeconds();
      framesAtStart = win->FramesDrawn();
    });
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ui::RunOnMain([&] {
      double used = CpuSeconds() - start;
      std::printf("idle CPU over 10 s: %.3f s (%.2f %%), frames drawn: %ld\n", used, used * 10.0,
                  win->FramesDrawn() - framesAtStart);
      win->Quit();
    });
  });
  win->Run();
  timer.join();
  return 0;
}
