// Processes from /proc: parent, creation time, executable and owner, the end
// of a process tree by signals, and the start of a program.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "internal/platform/platform.h"
#include "internal/platform/spawn_linux.h"

namespace platform {
namespace {

i18n::Error sysError(const std::string& what, int err) { return i18n::NewError(what + ": " + std::strerror(err)); }

// Reads a small /proc file whole; false when it cannot be read.
bool readSmallFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return !out.empty();
}

struct StatLine {
  char state = '?';
  Pid ppid = 0;
  unsigned long long startTicks = 0;  // clock ticks after boot
};

// /proc/PID/stat: the command name sits in parentheses and may itself hold
// spaces and parentheses, so the fields are counted from the last ")".
bool readStat(Pid pid, StatLine& st) {
  std::string text;
  if (!readSmallFile("/proc/" + std::to_string(pid) + "/stat", text)) return false;
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  const char* p = text.c_str() + close + 1;
  // Fields after the name: 3 state, 4 ppid, ... 22 start time.
  for (int field = 3; field <= 22; ++field) {
    while (*p == ' ') ++p;
    if (!*p) return false;
    char* end = nullptr;
    if (field == 3) {
      st.state = *p;
      end = const_cast<char*>(p + 1);
    } else if (field == 4) {
      st.ppid = static_cast<Pid>(std::strtol(p, &end, 10));
    } else if (field == 22) {
      st.startTicks = std::strtoull(p, &end, 10);
    } else {
      end = const_cast<char*>(std::strchr(p, ' '));
      if (!end) return false;
    }
    if (end == p) return false;
    p = end;
  }
  return true;
}

// The wall-clock time of boot in ms, taken once so that every creation time
// this process reports for one process is the same number.
int64_t bootEpochMillis() {
  static const int64_t epoch = [] {
    timespec real{}, boot{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    const int64_t realMs = int64_t(real.tv_sec) * 1000 + real.tv_nsec / 1000000;
    const int64_t bootMs = int64_t(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    return realMs - bootMs;
  }();
  return epoch;
}

int64_t creationMillis(const StatLine& st) {
  static const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return 0;
  return bootEpochMillis() + static_cast<int64_t>(st.startTicks * 1000ULL / static_cast<unsigned long long>(ticks));
}

std::string readExe(Pid pid) {
  char buf[4096];
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool parsePid(const char* name, Pid& pid) {
  if (!*name) return false;
  long v = 0;
  for (const char* c = name; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + (*c - '0');
    if (v > INT32_MAX) return false;
  }
  pid = static_cast<Pid>(v);
  return v > 0;
}

// Sends sig to pid only while pid still names the process created at
// `created`: the descriptor pins the process, and the creation time read
// after opening it tells whether the id was reused in between.
int signalProcess(Pid pid, int64_t created, int sig) {
  const int fd = detail::PidfdOpen(pid);
  if (fd < 0) {
    if (errno != ENOSYS) return errno;
    return ::kill(pid, sig) == 0 ? 0 : errno;
  }
  int rc = 0;
  if (created != 0 && ProcessCreationTime(pid) != created) {
    rc = ESRCH;
  } else if (detail::PidfdSendSignal(fd, sig) != 0) {
    rc = errno;
  }
  ::close(fd);
  return rc;
}

}  // namespace

std::pair<std::vector<ProcessInfo>, i18n::Error> ListProcesses() {
  DIR* dir = ::opendir("/proc");
  if (!dir) return {{}, sysError("list processes", errno)};
  const uid_t me = ::geteuid();
  std::vector<ProcessInfo> out;
  while (dirent* e = ::readdir(dir)) {
    Pid pid = 0;
    if (!parsePid(e->d_name, pid)) continue;
    StatLine st;
    if (!readStat(pid, st)) continue;  // ended while listing
    ProcessInfo p;
    p.pid = pid;
    p.ppid = st.ppid;
    p.created = creationMillis(st);
    p.exe = readExe(pid);
    struct stat owner {};
    p.ownUser = ::stat(("/proc/" + std::to_string(pid)).c_str(), &owner) == 0 && owner.st_uid == me;
    out.push_back(std::move(p));
  }
  ::closedir(dir);
  return {std::move(out), nullptr};
}

int64_t ProcessCreationTime(Pid pid) {
  StatLine st;
  if (pid <= 0 || !readStat(pid, st)) return 0;
  return creationMillis(st);
}

int64_t ProcessClockNow() {
  timespec boot{};
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  return bootEpochMillis() + int64_t(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
}

bool ProcessAlive(Pid pid) {
  StatLine st;
  if (pid <= 0 || !readStat(pid, st)) return false;
  return st.state != 'Z' && st.state != 'X' && st.state != 'x';
}

std::string ExecutableIdentity(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::canonical(path, ec);
  if (ec) return {};
  return p.string();
}

i18n::Error EndProcessTree(Pid pid, bool force) {
  if (pid <= 0) return sysError("end process " + std::to_string(pid), ESRCH);
  const int sig = force ? SIGKILL : SIGTERM;
  auto [procs, err] = ListProcesses();

  // The tree as it stands now: a child counts only when it was created at or
  // after its parent, so a reused id under the tree is not taken for a child.
  std::unordered_map<Pid, const ProcessInfo*> byPid;
  std::unordered_multimap<Pid, const ProcessInfo*> children;
  for (const ProcessInfo& p : procs) {
    byPid[p.pid] = &p;
    children.emplace(p.ppid, &p);
  }
  const auto root = byPid.find(pid);
  if (root == byPid.end()) {
    // Not listed (or no list at all): signal the id alone.
    if (::kill(pid, sig) != 0) return sysError("end process " + std::to_string(pid), errno);
    return nullptr;
  }
  std::vector<const ProcessInfo*> tree{root->second};
  std::set<Pid> seen{pid};
  for (size_t i = 0; i < tree.size(); ++i) {
    const ProcessInfo* parent = tree[i];
    auto [b, e] = children.equal_range(parent->pid);
    for (auto it = b; it != e; ++it) {
      const ProcessInfo* c = it->second;
      if (!c->ownUser || seen.count(c->pid)) continue;
      if (parent->created != 0 && c->created != 0 && c->created < parent->created) continue;
      seen.insert(c->pid);
      tree.push_back(c);
    }
  }
  if (int rc = signalProcess(pid, root->second->created, sig); rc != 0)
    return sysError("end process " + std::to_string(pid), rc);
  for (size_t i = 1; i < tree.size(); ++i) signalProcess(tree[i]->pid, tree[i]->created, sig);
  return nullptr;
}

std::pair<Pid, i18n::Error> StartProcess(const std::string& exe, const std::vector<std::string>& args,
                                         const std::string& workDir) {
  if (exe.empty()) return {0, sysError("start process", ENOENT)};
  // The child changes folder before it loads the program, so a relative path
  // is made absolute against our own folder first.
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(exe, ec);
  if (ec) return {0, sysError("start " + exe, ec.value())};
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(exe);
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = 0;
  if (int rc = detail::Spawn(abs.string(), false, argv, workDir, &pid); rc != 0)
    return {0, sysError("start " + exe, rc)};
  return {static_cast<Pid>(pid), nullptr};
}

int WaitProcess(Pid pid) { return pid > 0 ? detail::WaitChild(pid) : -1; }

}  // namespace platform
