// How the process ends: the termination watcher, shutdown with its forced
// exit, the pending saves, and the restart as a new process.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/app/app.h"
#include "internal/app/internal.h"
#include "internal/app/ui/run.h"
#include "internal/app/ui/window.h"
#include "internal/config/settings_file.h"
#include "internal/utils/guard.h"

namespace app {
namespace {

sigset_t terminationSignals() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  return s;
}

}  // namespace

void BlockTerminationSignals() {
  sigset_t s = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

void ExitProcess(int code) {
  // Flushing waits for a stream that a hung thread holds, or for a pipe that
  // nobody reads; the end of the process must not, so the flush gets a
  // thread of its own and a short deadline.
  struct Flush {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  auto f = std::make_shared<Flush>();
  try {
    std::thread([f] {
      std::fflush(nullptr);
      std::lock_guard lock(f->mu);
      f->done = true;
      f->cv.notify_all();
    }).detach();
    std::unique_lock lock(f->mu);
    f->cv.wait_for(lock, kExitFlushWait, [&] { return f->done; });
  } catch (...) {
    // no thread for the flush: end without it
  }
  ::_exit(code);
}

std::optional<std::string> executablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

void BrowserApp::watchTermination() {
  sigset_t s = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  const int sfd = ::signalfd(-1, &s, SFD_CLOEXEC | SFD_NONBLOCK);
  if (sfd < 0) return;
  utils::SafeGo([this, sfd] {
    const int stopFd = stopChan_->Fd();
    for (;;) {
      pollfd p[2] = {{sfd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      int rc = ::poll(p, 2, stopFd < 0 ? 200 : -1);
      if (rc < 0 && errno != EINTR) break;
      if (stopChan_->Raised()) break;
      if (rc > 0 && (p[0].revents & POLLIN)) {
        signalfd_siginfo info;
        [[maybe_unused]] ssize_t got = ::read(sfd, &info, sizeof info);
        beginShutdown();
        break;
      }
    }
    ::close(sfd);
  });
}

void BrowserApp::beginShutdown() {
  ui::StopUI();
  if (closing_.exchange(true)) return;
  const Clock::time_point began = Clock::now();
  if (OnShutdown) utils::Safe(OnShutdown);
  // What the user changed last reaches the disk before the forced exit.
  utils::SafeGo([this, began] { flushSaves(began + kShutdownFlushBudget); });
  parts_.after(kForcedExitDelay, [this] { parts_.exit(0); });
}

bool BrowserApp::flushSaves(Clock::time_point deadline) {
  bool all = cfgSaver_->Flush(deadline);
  for (const auto& p : pageList_)
    if (auto* f = dynamic_cast<flusher*>(p.get())) all = f->Flush(deadline) && all;
  return all;
}

std::vector<std::string> restartArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a[0] == '-') {
      std::string_view name(a);
      while (!name.empty() && name[0] == '-') name.remove_prefix(1);
      const size_t eq = name.find('=');
      const bool hasValue = eq != std::string_view::npos;
      if (hasValue) name = name.substr(0, eq);
      if (name == "enableAuto") continue;
      if (config::IsSettingFlag(name)) {
        if (!hasValue && i + 1 < args.size()) ++i;
        continue;
      }
    }
    out.push_back(a);
  }
  return out;
}

i18n::Error BrowserApp::restartApp() {
  std::optional<std::string> exe = parts_.executable();
  if (!exe) return i18n::Errorf("err_get_executable", i18n::NewError("/proc/self/exe cannot be read"));
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(*exe, ec);
  const std::string path = ec ? *exe : resolved.string();

  pageTable& t = currentPage().Base();
  if (t.IsScanning()) {
    t.StopScan();
    t.WaitIdle(std::chrono::seconds(5));
  }
  ui::RunOnMainWait([this] { utils::Safe([this] { rememberWindow(); }); });
  instance::SetRestarting();
  if (OnRestartCleanUp) OnRestartCleanUp();
  // The new process reads the files this one still has pending.
  flushSaves(Clock::now() + kRestartFlushBudget);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return restartAppPlatform(path, restartArgs(Args));
}

i18n::Error BrowserApp::restartAppPlatform(const std::string& exe, const std::vector<std::string>& args) {
  if (i18n::Error err = parts_.spawn(exe, args)) return i18n::Errorf("err_restart_failed", err);
  parts_.after(kRestartExitDelay, [this] { parts_.exit(0); });
  // Straight to the loop: posted steps are about to be skipped.
  ui::StopUI();
  if (win_) win_->Quit();
  return nullptr;
}

}  // namespace app
