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
    std::vector<std::string> v4;         // A answers
    std::vector<std::string> v6;         // AAAA answers
    int rcode = 0;                       // 3 for a name that does not exist
    std::chrono::milliseconds delay{0};  // before answering
    bool silent = false;                 // never answers

    static Record Addrs(std::vector<std::string> v4, std::vector<std::string> v6 = {}) {
      Record r;
      r.v4 = std::move(v4);
      r.v6 = std::move(v6);
      return r;
    }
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

// A resolver answering from a table in the process, counting its calls and
// the most that ran at once; unknown names fail.
class TableResolver final : public Resolver {
 public:
  struct Answer {
    std::vector<std::string> ips;
    bool fail = false;
  };
  void Set(const std::string& name, Answer a);
  // Each call waits this long first (within its deadline).
  void SetDelay(std::chrono::milliseconds d);
  std::pair<std::vector<std::string>, i18n::Error> Resolve(const std::string& name,
                                                           std::chrono::steady_clock::time_point deadline,
                                                           const utils::Stop& stop) override;
  int Calls();
  int Calls(const std::string& name);  // exactly as asked
  int PeakParallel();

 private:
  std::mutex mu_;
  std::map<std::string, Answer> answers_;  // lower-cased names
  std::map<std::string, int> calls_;
  std::chrono::milliseconds delay_{0};
  int total_ = 0, running_ = 0, peak_ = 0;
};

}  // namespace a2s::fake
