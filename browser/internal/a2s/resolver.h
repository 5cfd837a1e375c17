// The name resolver behind every lookup and dial: c-ares with a deadline of
// our own, replaceable so that tests answer names themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/utils/stop.h"

namespace a2s {

// Many lookups at once on the one thread that drives it, without a thread
// or a socket for each: started with Start, answered from Wait.
class LookupSession {
 public:
  using Done = std::function<void(std::vector<std::string> ips, i18n::Error err)>;
  virtual ~LookupSession() = default;
  // Starts resolving name. done runs once, from a later Wait: with every
  // address as Resolve gives them, or with the failure, the deadline's
  // (ErrTimeout wrapped) or the session's stop (ErrClosed wrapped) among
  // them. A session being destroyed runs no done.
  virtual void Start(const std::string& name, std::chrono::steady_clock::time_point deadline, Done done) = 0;
  // Runs done of the lookups that have ended; when none has, waits until
  // one ends, a deadline passes, until comes or wakeFd (-1 for none) is
  // readable. It does not read wakeFd.
  virtual void Wait(int wakeFd, std::chrono::steady_clock::time_point until) = 0;
};

class Resolver {
 public:
  virtual ~Resolver() = default;
  // Every address of name as IP texts, in the resolver's order; an empty list
  // without error when the name has none. Gives up at the deadline or when
  // stop is raised (failing with ErrTimeout or ErrClosed wrapped); an answer
  // that comes later is dropped.
  virtual std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name,
                                                                   std::chrono::steady_clock::time_point deadline,
                                                                   const utils::Stop& stop) = 0;
  // A session for many lookups at once whose lookups end when stop is
  // raised, or null when this resolver answers one call at a time (a caller
  // then gives each lookup a thread of its own).
  virtual std::unique_ptr<LookupSession> NewSession(const utils::Stop& stop) {
    (void)stop;
    return nullptr;
  }
};

struct AresOptions {
  std::string servers;                          // "ip:port,..." in place of the system's name servers; empty keeps them
  bool hostsFile = true;                        // consult the hosts file before the name servers
  bool search = true;                           // try the system's search domains for short names
  std::chrono::milliseconds attemptTimeout{0};  // wait per attempt; 0 keeps the system's
  int attempts = 0;                             // attempts per server; 0 keeps the system's
};

// A resolver asking name servers through c-ares. Each call, and each
// session, has a channel of its own, so calls from many threads never share
// state, and a session's lookups share its channel's few sockets.
std::shared_ptr<Resolver> NewAresResolver(AresOptions options);

// The resolver in use: the system's configuration through c-ares unless
// replaced.
std::shared_ptr<Resolver> CurrentResolver();
// Replaces the resolver for every later lookup, and forgets the names
// cached so far; null restores the default.
void SetResolver(std::shared_ptr<Resolver> resolver);

}  // namespace a2s
