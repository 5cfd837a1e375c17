// Test side of the fake engine: a private copy of the program per test (so
// that tests running side by side never match each other's processes), and
// the records its processes write.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "internal/platform/platform.h"
#include "internal/testenv/temp_dir.h"

#ifndef FAKE_ENGINE_PATH
#error "FAKE_ENGINE_PATH names the built fake engine"
#endif

namespace platform::testing {

using TempDir = testenv::TempDir;

inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& content, bool executable = false) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  if (executable) ::chmod(path.c_str(), 0755);
}

// One process's start record.
struct StartRecord {
  std::string role;  // root, child, grandchild or restarted
  int pid = 0;
  int ppid = 0;
  long long startMs = 0;
  std::string cwd;
  std::vector<std::string> args;  // after the program name
};

// A private engine: its own executable under <temp>/game/, its records under
// <temp>/records/, and the environment that tells it what to do.
class FakeEngine {
 public:
  FakeEngine() {
    std::filesystem::create_directories(dir_ / "game");
    std::filesystem::create_directories(dir_ / "records");
    exe_ = dir_ / "game/engine";
    std::filesystem::copy_file(FAKE_ENGINE_PATH, exe_);
    ::chmod(exe_.c_str(), 0755);
    ::setenv("FAKE_ENGINE_DIR", (dir_ / "records").c_str(), 1);
    ::setenv("FAKE_ENGINE_LIFE", "60", 1);
    for (const char* v : {"FAKE_ENGINE_ROLE", "FAKE_ENGINE_CHILDREN", "FAKE_ENGINE_GRANDCHILD", "FAKE_ENGINE_RESTART",
                          "FAKE_ENGINE_IGNORE_TERM"})
      ::unsetenv(v);
  }
  // Nothing the test started may outlive it: every process running the
  // private copy is ended, also one that had no time to write its record.
  ~FakeEngine() {
    const std::string identity = platform::ExecutableIdentity(exe_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      bool any = false;
      for (const platform::ProcessInfo& p : platform::ListProcesses().first) {
        if (p.exe == identity && platform::ProcessAlive(p.pid)) {
          ::kill(p.pid, SIGKILL);
          any = true;
        }
      }
      if (!any) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  const std::string& Exe() const { return exe_; }
  std::string GameDir() const { return dir_ / "game"; }
  std::string Folder() const { return dir_.path(); }
  void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

  std::vector<StartRecord> Starts() const {
    std::vector<StartRecord> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "records", ec)) {
      if (e.path().extension() != ".start") continue;
      auto body = ReadFile(e.path().string());
      if (!body) continue;
      std::vector<std::string> f;
      std::string cur;
      for (char c : *body) {
        if (c == '\0') {
          f.push_back(cur);
          cur.clear();
        } else {
          cur.push_back(c);
        }
      }
      if (f.size() < 5) continue;
      StartRecord r{f[0], std::atoi(f[1].c_str()), std::atoi(f[2].c_str()), std::atoll(f[3].c_str()), f[4], {}};
      r.args.assign(f.begin() + 5, f.end());
      out.push_back(std::move(r));
    }
    return out;
  }

  // The end time of pid when it ended politely.
  std::optional<long long> EndMs(int pid) const {
    auto body = ReadFile(dir_ / ("records/" + std::to_string(pid) + ".end"));
    if (!body) return std::nullopt;
    return std::atoll(body->c_str());
  }

  // Waits until at least n processes have written their start record.
  std::vector<StartRecord> WaitStarts(size_t n, std::chrono::seconds deadline = std::chrono::seconds(20)) const {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      auto s = Starts();
      if (s.size() >= n || std::chrono::steady_clock::now() > until) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  TempDir dir_;
  std::string exe_;
};

// Polls cond every 10 ms until it holds or the deadline passes.
template <class F>
bool WaitUntil(F cond, std::chrono::milliseconds deadline = std::chrono::milliseconds(15000)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace platform::testing
