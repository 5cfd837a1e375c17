// Linked into every test binary of the browser: outside a loopback-only
// network namespace a socket may reach only 127.0.0.0/8 and ::1, and a
// name may never go to the system's resolver; anything else fails the test
// and is refused before it leaves. Until a test installs a resolver of its
// own, every name fails at once.
#include "internal/testenv/netguard_env.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>

#include <mutex>

#include "internal/a2s/resolver.h"
#include "internal/a2s/udp.h"
#include "internal/utils/netguard.h"

namespace testenv {

bool LoopbackOnlyNamespace() {
  // Cached per namespace: a forked child may have entered a new one.
  static std::mutex mu;
  static ino_t cachedNs = 0;
  static bool cached = false;
  struct stat st {};
  if (::stat("/proc/self/ns/net", &st) != 0) return false;
  std::lock_guard lock(mu);
  if (cachedNs == st.st_ino) return cached;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool only = true;
  for (const ifaddrs* p = list; p; p = p->ifa_next)
    if ((p->ifa_flags & IFF_UP) && !(p->ifa_flags & IFF_LOOPBACK)) only = false;
  ::freeifaddrs(list);
  cachedNs = st.st_ino;
  cached = only;
  return only;
}

namespace {

class OnTheMachine final : public utils::NetGuard {
 public:
  bool AllowTarget(const sockaddr* addr, socklen_t len) override {
    if (addr && addr->sa_family != AF_INET && addr->sa_family != AF_INET6) return true;  // local sockets, disconnects
    if (utils::IsLoopback(addr, len) || LoopbackOnlyNamespace()) return true;
    ADD_FAILURE() << "a test sends to " << utils::SockaddrText(addr, len)
                  << ", off the machine: use 127.0.0.x or ::1, or a network namespace of the test's own";
    return false;
  }
  bool AllowSystemNames(std::string_view name) override {
    if (LoopbackOnlyNamespace()) return true;
    ADD_FAILURE() << "a test looks up \"" << name
                  << "\" through the system's resolver: use the fake name server or a table resolver";
    return false;
  }
};

class NoSystemNames final : public a2s::Resolver {
 public:
  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name,
                                                           std::chrono::steady_clock::time_point,
                                                           const utils::Stop&) override {
    return {{}, a2s::NetError("lookup", name, i18n::NewError("no name server in tests"))};
  }
};

class Env final : public ::testing::Environment {
 public:
  void SetUp() override {
    utils::SetNetGuard(std::make_shared<OnTheMachine>());
    a2s::SetResolver(std::make_shared<NoSystemNames>());
  }
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Env);

}  // namespace
}  // namespace testenv
