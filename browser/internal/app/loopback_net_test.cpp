// Moves the test process into a loopback-only network before main.
#include "internal/app/loopback_net_test.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace app::testing {
namespace {

// Opens without O_CREAT, so a missing file is an error. The text goes out in one write, as the
// kernel requires for the id maps, and a short write counts as failure.
bool writeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool loopbackUp(std::string* why) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    *why = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // Zeroed first and filled to one byte less than the field, so the name always ends in a null.
  ifreq r{};
  std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
  // SIOCSIFFLAGS replaces the whole set, so the current flags are read first and the new ones
  // added. A new namespace starts with lo down.
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &r) == 0;
  if (ok) {
    r.ifr_flags = static_cast<short>(r.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ::ioctl(s, SIOCSIFFLAGS, &r) == 0;
  }
  // Read before the close, which could overwrite errno.
  if (!ok) *why = std::string("bringing lo up: ") + std::strerror(errno);
  ::close(s);
  return ok;
}

// Every test is skipped when the namespace could not be made.
class SkipAll : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_SKIP() << "no loopback-only network: " << LoopbackOnlyFailure(); }
};

// Built on first use, so it exists whenever static initialization first writes to it.
std::string& failure() {
  static std::string why;
  return why;
}

// Runs during static initialization because unshare refuses a new user namespace to a process that
// already has several threads. GoogleTest takes ownership of the environment.
const bool entered = [] {
  const bool ok = EnterLoopbackOnlyNetwork(&failure());
  if (!ok) ::testing::AddGlobalTestEnvironment(new SkipAll);
  return ok;
}();

}  // namespace

bool InLoopbackOnlyNetwork() { return entered; }
const std::string& LoopbackOnlyFailure() { return failure(); }

bool EnterLoopbackOnlyNetwork(std::string* why) {
  if (::unshare(CLONE_NEWNET) != 0) {
    // The second unshare overwrites errno, and the message reports both failures.
    const int rootErr = errno;
    // Not root: a user namespace of our own gives the right to a network one.
    const uid_t uid = ::geteuid();
    // Both ids are read before entering the user namespace, where they show as the overflow id
    // until mapped.
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      *why = std::string("unshare: ") + std::strerror(rootErr) + ", with a user namespace: " + std::strerror(errno);
      return false;
    }
    // Without privileges the kernel accepts gid_map only after setgroups is denied, so the order
    // matters. A user 1000 gives "1000 1000 1": the id inside, the id outside, and a range of one.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      *why = std::string("user namespace map: ") + std::strerror(errno);
      return false;
    }
  }
  return loopbackUp(why);
}

std::string InterfaceNames() {
  std::string out;
  if (struct if_nameindex* list = ::if_nameindex()) {
    // The array ends with an entry whose index is 0.
    for (struct if_nameindex* i = list; i->if_index != 0; ++i)
      out += (out.empty() ? "" : " ") + std::string(i->if_name);
    ::if_freenameindex(list);
  }
  return out;
}

int64_t SnmpCounter(const std::string& group, const std::string& name) {
  // The prefix may stand in either argument: "Ip6" with "OutNoRoutes" and an empty group with
  // "Ip6OutNoRoutes" find the same line.
  if (group.rfind("Ip6", 0) == 0 || name.rfind("Ip6", 0) == 0) {
    // "/proc/net/snmp6": one "Ip6OutNoRoutes   3" per line.
    std::ifstream in("/proc/net/snmp6");
    std::string key;
    int64_t value;
    while (in >> key >> value)
      if (key == group + name || key == name) return value;
    return -1;
  }
  // "/proc/net/snmp": a heading line of names, then one of values, per group.
  std::ifstream in("/proc/net/snmp");
  std::string heading, values;
  while (std::getline(in, heading) && std::getline(in, values)) {
    std::istringstream h(heading), v(values);
    std::string hk, vk;
    h >> hk;
    v >> vk;
    if (hk != group + ":") continue;
    std::string n;
    int64_t x;
    // Names and values are matched by position, so both streams advance together, past the group
    // label already taken from each.
    while (h >> n && v >> x)
      if (n == name) return x;
  }
  return -1;
}

}  // namespace app::testing
