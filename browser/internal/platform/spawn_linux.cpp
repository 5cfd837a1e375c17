// posix_spawn with the child's signals reset: the browser blocks its
// termination signals for its own signal thread, and a game started with
// them blocked could not be asked to end.
#include "internal/platform/spawn_linux.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

extern char** environ;

namespace platform::detail {
namespace {

// Frees the spawn attributes and actions on every way out.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  bool attrOk = false, actionsOk = false;
  ~SpawnSetup() {
    if (attrOk) posix_spawnattr_destroy(&attr);
    if (actionsOk) posix_spawn_file_actions_destroy(&actions);
  }
};

}  // namespace

int Spawn(const std::string& path, bool search, const std::vector<std::string>& argv, const std::string& workDir,
          pid_t* child) {
  SpawnSetup s;
  if (int rc = posix_spawnattr_init(&s.attr); rc != 0) return rc;
  s.attrOk = true;
  if (int rc = posix_spawn_file_actions_init(&s.actions); rc != 0) return rc;
  s.actionsOk = true;

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&s.attr, &none);
  posix_spawnattr_setsigdefault(&s.attr, &all);
  posix_spawnattr_setflags(&s.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // Listening sockets and files of the browser stay with the browser.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&s.actions, 3); rc != 0) return rc;
  if (!workDir.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&s.actions, workDir.c_str()); rc != 0) return rc;
  }

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int rc = search ? posix_spawnp(&pid, path.c_str(), &s.actions, &s.attr, args.data(), environ)
                        : posix_spawn(&pid, path.c_str(), &s.actions, &s.attr, args.data(), environ);
  if (rc != 0) return rc;
  *child = pid;
  return 0;
}

int WaitChild(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return -1;
  }
}

// glibc's wrappers lack C linkage in C++, so the calls are made directly.
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSendSignal(int fd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0)); }

}  // namespace platform::detail
