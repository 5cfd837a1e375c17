// A display server of a test's own (Xvfb), so that windows, keys and focus
// are not shared with tests running beside it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace app::testing {

inline bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The server runs until the object goes; name is empty when none started.
// It keeps running as it is when its last client leaves (-noreset), as a
// desktop's server does: by default Xvfb then resets and refuses clients
// for a moment, which a browser restarting itself as a new process runs
// into when it is the display's only client.
struct OwnDisplay {
  // Servers started side by side can both go for one free number and one of
  // them give up, so a start that names no display is tried again.
  OwnDisplay() {
    for (int attempt = 0; attempt < 5 && name.empty(); ++attempt) {
      if (attempt > 0) Stop();
      Start();
    }
  }
  ~OwnDisplay() { Stop(); }
  pid_t pid = -1;
  std::string name;

 private:
  void Start() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Nothing of the test's output is held open by the server.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                          "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    if (::posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string number;
    for (char c; ::read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    ::close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  void Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

}  // namespace app::testing
