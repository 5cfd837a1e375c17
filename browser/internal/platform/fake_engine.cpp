// A stand-in for the game engine in tests. It writes what it was started
// with (argument vector, working folder, parent) to a record file, can start
// children or restart itself from its own executable, and stays alive until
// it is asked to end (or its life runs out, so nothing outlives a test run).
//
// Environment:
//   FAKE_ENGINE_DIR       folder of the records: <pid>.start, and <pid>.end
//                         when it was asked to end politely
//   FAKE_ENGINE_CHILDREN  children the first process starts (default 0)
//   FAKE_ENGINE_GRANDCHILD=1  each child starts one child of its own
//   FAKE_ENGINE_RESTART=1 the first process starts a copy of itself from its
//                         executable and exits; the copy starts the children
//   FAKE_ENGINE_IGNORE_TERM=1  a polite request to end is ignored
//   FAKE_ENGINE_LIFE      seconds to live at most (default 60)
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

long long nowMillis() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes the record through a temporary name so a reader never sees half.
void writeRecord(const std::string& name, const std::string& body) {
  const std::string dir = env("FAKE_ENGINE_DIR");
  if (dir.empty()) return;
  const std::string tmp = dir + "/." + name + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t off = 0;
  while (off < body.size()) {
    const ssize_t n = write(fd, body.data() + off, body.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  close(fd);
  rename(tmp.c_str(), (dir + "/" + name).c_str());
}

// Fields separated by NUL: role, pid, ppid, start ms, working folder, then
// every argument after the program name.
void recordStart(const std::string& role, int argc, char** argv) {
  char cwd[4096] = "";
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::string body;
  for (const std::string& f :
       {role, std::to_string(getpid()), std::to_string(getppid()), std::to_string(nowMillis()), std::string(cwd)}) {
    body += f;
    body.push_back('\0');
  }
  for (int i = 1; i < argc; ++i) {
    body += argv[i];
    body.push_back('\0');
  }
  writeRecord(std::to_string(getpid()) + ".start", body);
}

pid_t startCopy(const char* role) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("FAKE_ENGINE_ROLE", role, 1);
    char self[] = "fake-engine";
    char* args[] = {self, nullptr};
    execv("/proc/self/exe", args);
    _exit(127);
  }
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  // Requests to end are taken synchronously in the loop below; the mask is
  // inherited by the copies this process starts.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigaddset(&term, SIGCHLD);
  sigprocmask(SIG_BLOCK, &term, nullptr);

  std::string role = env("FAKE_ENGINE_ROLE");
  if (role.empty()) role = "root";
  recordStart(role, argc, argv);

  if (role == "root" && env("FAKE_ENGINE_RESTART") == "1") {
    startCopy("restarted");
    return 0;
  }
  if (role == "root" || role == "restarted") {
    const int n = std::atoi(env("FAKE_ENGINE_CHILDREN").c_str());
    for (int i = 0; i < n; ++i) startCopy("child");
  } else if (role == "child" && env("FAKE_ENGINE_GRANDCHILD") == "1") {
    startCopy("grandchild");
  }

  const bool ignoreTerm = env("FAKE_ENGINE_IGNORE_TERM") == "1";
  int life = std::atoi(env("FAKE_ENGINE_LIFE").c_str());
  if (life <= 0) life = 60;
  const long long until = nowMillis() + life * 1000LL;
  for (;;) {
    const long long left = until - nowMillis();
    if (left <= 0) return 3;
    timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000};
    const int sig = sigtimedwait(&term, nullptr, &wait);
    if (sig == SIGCHLD) {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
    } else if (sig == SIGTERM && !ignoreTerm) {
      writeRecord(std::to_string(getpid()) + ".end", std::to_string(nowMillis()));
      return 0;
    }
  }
}
