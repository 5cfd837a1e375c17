// The name resolver behind every lookup and dial: c-ares with a deadline of
// our own, replaceable so that tests answer names themselves.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/utils/stop.h"

namespace a2s {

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
};

struct AresOptions {
  std::string servers;                          // "ip:port,..." in place of the system's name servers; empty keeps them
  bool hostsFile = true;                        // consult the hosts file before the name servers
  bool search = true;                           // try the system's search domains for short names
  std::chrono::milliseconds attemptTimeout{0};  // wait per attempt; 0 keeps the system's
  int attempts = 0;                             // attempts per server; 0 keeps the system's
};

// A resolver asking name servers through c-ares; each call has a channel of
// its own, so calls from many threads never share state.
std::shared_ptr<Resolver> NewAresResolver(AresOptions options);

// The resolver in use: the system's configuration through c-ares unless
// replaced.
std::shared_ptr<Resolver> CurrentResolver();
// Replaces the resolver for every later lookup, and forgets the names
// cached so far; null restores the default.
void SetResolver(std::shared_ptr<Resolver> resolver);

}  // namespace a2s
