// The tests' name server: one UDP socket, one thread; delayed answers are
// sent by that thread when due.
#include "fake_dns.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "internal/a2s/addr.h"
#include "internal/a2s/udp.h"

namespace a2s::fake {
namespace {

using Clock = std::chrono::steady_clock;

// The part of a query the reply is built from; end marks how much of the datagram is echoed back.
struct Question {
  std::string name;  // lower-cased, dot-separated
  uint16_t type = 0;
  size_t end = 0;  // offset after the question
};

// Reads the single question after the 12-byte header. For "a.bc" the labels fill offsets 12 to 16,
// the closing zero is at 17, the type at 18 and the class at 20, so end is 22. The class is not
// looked at.
bool parseQuestion(const std::vector<uint8_t>& q, Question& out) {
  if (q.size() < 12 || (q[4] << 8 | q[5]) != 1) return false;
  size_t i = 12;
  while (i < q.size() && q[i] != 0) {
    const size_t len = q[i];
    // A length byte above 63 is no plain label, and a label must fit in the datagram before it is
    // copied.
    if (len > 63 || i + 1 + len > q.size()) return false;
    if (!out.name.empty()) out.name.push_back('.');
    out.name.append(reinterpret_cast<const char*>(&q[i + 1]), len);
    i += 1 + len;
  }
  // Also catches a name that ran to the end of the datagram without its closing zero.
  if (i + 5 > q.size()) return false;
  out.type = static_cast<uint16_t>(q[i + 1] << 8 | q[i + 2]);
  out.end = i + 5;
  out.name = lowerASCII(out.name);
  return true;
}

// Builds the reply on a copy of the header and question, which keeps the query's ID. Whatever
// followed the question is cut off. A null record gives code 3, no such name.
std::vector<uint8_t> answer(const std::vector<uint8_t>& query, const Question& q, const FakeDNS::Record* r) {
  std::vector<uint8_t> out(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(q.end));
  out[2] = static_cast<uint8_t>(0x84 | (query[2] & 0x01));  // response, authoritative, recursion as asked
  out[3] = static_cast<uint8_t>(0x80 | (r ? r->rcode : 3));
  std::vector<std::vector<uint8_t>> data;
  if (r && r->rcode == 0) {
    // Types other than A (1) and AAAA (28) get a successful reply with no answers.
    for (const auto& ip : q.type == 1 ? r->v4 : q.type == 28 ? r->v6 : std::vector<std::string>{}) {
      std::vector<uint8_t> bytes(q.type == 1 ? 4 : 16);
      if (::inet_pton(q.type == 1 ? AF_INET : AF_INET6, ip.c_str(), bytes.data()) == 1) data.push_back(bytes);
    }
  }
  out[6] = 0;
  // The count comes from the addresses that parsed, not from the record's list. It has one byte,
  // so a record may hold up to 255 of one family.
  out[7] = static_cast<uint8_t>(data.size());
  out[8] = out[9] = out[10] = out[11] = 0;
  for (const auto& d : data) {
    // C0 0C points back to the name at offset 12; then come type, class IN, a 60 second lifetime
    // and the data length, 4 or 16.
    const uint8_t rr[] = {0xC0, 0x0C, uint8_t(q.type >> 8), uint8_t(q.type), 0, 1, 0, 0, 0, 60, 0, uint8_t(d.size())};
    out.insert(out.end(), std::begin(rr), std::end(rr));
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

}  // namespace

FakeDNS::FakeDNS() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  wakefd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0 || wakefd_ < 0) throw std::runtime_error("fake dns: socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left 0, so the kernel picks a free one, read back below.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("fake dns: bind");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Started last, since the loop uses both descriptors at once.
  thread_ = std::thread([this] { loop(); });
}

// The thread must have ended before its descriptors are closed. Replies still waiting are dropped.
FakeDNS::~FakeDNS() {
  const uint64_t one = 1;
  (void)!::write(wakefd_, &one, sizeof one);
  thread_.join();
  ::close(fd_);
  ::close(wakefd_);
}

void FakeDNS::Set(const std::string& name, Record r) {
  std::lock_guard lock(mu_);
  records_[lowerASCII(name)] = std::move(r);
}

int FakeDNS::Queries(const std::string& name) {
  std::lock_guard lock(mu_);
  return queries_[lowerASCII(name)];
}

std::shared_ptr<Resolver> FakeDNS::NewResolver() const {
  AresOptions o;
  o.servers = "127.0.0.1:" + std::to_string(port_);
  o.hostsFile = false;
  o.search = false;
  o.attemptTimeout = std::chrono::milliseconds(2000);
  o.attempts = 1;
  return NewAresResolver(o);
}

void FakeDNS::loop() {
  struct Due {
    Clock::time_point at;
    sockaddr_in to;
    std::vector<uint8_t> datagram;
  };
  std::vector<Due> due;
  uint8_t buf[1500];
  for (;;) {
    int wait = -1;
    if (!due.empty()) {
      const auto first = std::min_element(due.begin(), due.end(), [](auto& a, auto& b) { return a.at < b.at; })->at;
      // Rounded up: with 0.4 ms left, rounding down would give 0 and make the loop spin until the
      // reply is due.
      wait = static_cast<int>(
          std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count()));
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {wakefd_, POLLIN, 0}};
    ::poll(p, 2, wait);
    if (p[1].revents) return;
    for (;;) {
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) break;
      const std::vector<uint8_t> query(buf, buf + n);
      Question q;
      if (!parseQuestion(query, q)) continue;
      // Held to the end of the pass, because r points into the table and Set may replace the
      // record.
      std::lock_guard lock(mu_);
      // Counted before the silent check, so unanswered queries show up in Queries too.
      ++queries_[q.name];
      const auto it = records_.find(q.name);
      const Record* r = it == records_.end() ? nullptr : &it->second;
      if (r && r->silent) continue;
      due.push_back({Clock::now() + (r ? r->delay : std::chrono::milliseconds(0)), from, answer(query, q, r)});
    }
    const auto now = Clock::now();
    // Undelayed replies also pass through the list and leave in this same round.
    for (auto it = due.begin(); it != due.end();) {
      if (it->at > now) {
        ++it;
        continue;
      }
      ::sendto(fd_, it->datagram.data(), it->datagram.size(), 0, reinterpret_cast<sockaddr*>(&it->to), sizeof it->to);
      it = due.erase(it);
    }
  }
}

void TableResolver::Set(const std::string& name, Answer a) {
  std::lock_guard lock(mu_);
  answers_[lowerASCII(name)] = std::move(a);
}

void TableResolver::SetDelay(std::chrono::milliseconds d) {
  std::lock_guard lock(mu_);
  delay_ = d;
}

std::pair<std::vector<std::string>, i18n::Error> TableResolver::Resolve(const std::string& name,
                                                                        Clock::time_point deadline,
                                                                        const utils::Stop& stop) {
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mu_);
    ++total_;
    ++calls_[name];
    peak_ = std::max(peak_, ++running_);
    delay = delay_;
  }
  // With a delay of 500 ms and 200 ms to the deadline, the wait is 200 ms and the call then times
  // out. The lock is not held meanwhile, so calls can overlap and PeakParallel can see it.
  const auto until = std::min(deadline, Clock::now() + delay);
  if (stop) {
    stop->WaitUntil(until);
  } else {
    std::this_thread::sleep_until(until);
  }
  std::lock_guard lock(mu_);
  --running_;
  if (utils::Stopped(stop)) return {{}, NetError("lookup", name, ErrClosed())};
  // Without a delay the deadline is ignored and the table answers even when it has passed.
  if (Clock::now() >= deadline && delay.count() > 0) return {{}, NetError("lookup", name, ErrTimeout())};
  const auto it = answers_.find(lowerASCII(name));
  if (it == answers_.end() || it->second.fail) return {{}, NetError("lookup", name, i18n::NewError("no such host"))};
  return {it->second.ips, nullptr};
}

int TableResolver::Calls() {
  std::lock_guard lock(mu_);
  return total_;
}

int TableResolver::Calls(const std::string& name) {
  std::lock_guard lock(mu_);
  return calls_[name];
}

int TableResolver::PeakParallel() {
  std::lock_guard lock(mu_);
  return peak_;
}

}  // namespace a2s::fake
