// A name server of the tests' own on 127.0.0.1: answers A and AAAA queries
// from a table, so that no test ever resolves through the real system.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/a2s/resolver.h"

namespace a2s::fake {

class FakeDNS {
 public:
  struct Record {
    std::vector<std::string> v4;  // A answers
    std::vector<std::string> v6;  // AAAA answers
    int rcode = 0;                // 3 for a name that does not exist
    std::chrono::milliseconds delay{0};  // before answering
    bool silent = false;          // never answers
  };

  FakeDNS();
  ~FakeDNS();
  FakeDNS(const FakeDNS&) = delete;
  FakeDNS& operator=(const FakeDNS&) = delete;

  // Names are matched ignoring letter case; an unknown name is answered
  // with "no such name".
  void Set(const std::string& name, Record r);
  int Port() const { return port_; }
  // Queries received for the name (A and AAAA each count).
  int Queries(const std::string& name);
  // A c-ares resolver that asks only this server, without the hosts file or
  // search domains, with short attempts.
  std::shared_ptr<Resolver> NewResolver() const;

 private:
  void loop();

  int fd_ = -1;
  int wakefd_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::map<std::string, Record> records_;
  std::map<std::string, int> queries_;
  std::thread thread_;
};

}  // namespace a2s::fake
