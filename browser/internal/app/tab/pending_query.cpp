// Stand-in for the query client until it lands on main.
#include "internal/app/tab/pending_query.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace a2s {

// Asks game servers for their info, one at a time or as a batch with a thread per server. The
// batch method waits for a free slot, copies the address under the shared record lock and starts a
// thread, which goes through the retrying query and then writes the outcome under the exclusive
// lock. The batch returns once its started threads have been joined.
std::pair<Info, i18n::Error> ServerInfoQuerier::QueryInfo(std::string_view host, int64_t port,
                                                          const utils::Stop& stop) const {
  return queryInfo(host, static_cast<int>(port), Timeout, stop);
}

std::optional<Info> ServerInfoQuerier::QueryInfoWithRetries(std::string_view host, int64_t port, int tries,
                                                            const utils::Stop& stop) const {
  // The stop is checked before each try, so a raised stop or a count of zero gives an empty result
  // without a query.
  for (int i = 0; i < tries && !utils::Stopped(stop); ++i) {
    auto [info, err] = QueryInfo(host, port, stop);
    if (!err) return info;
  }
  return std::nullopt;
}

void ServerInfoQuerier::UpdateServersIncremental(const std::vector<std::shared_ptr<model::GameServer>>& servers,
                                                 int concurrency, int tries, std::shared_mutex& mu,
                                                 const utils::Stop& stop) const {
  std::mutex m;
  std::condition_variable cv;
  int running = 0;
  std::vector<std::thread> threads;
  for (const auto& s : servers) {
    {
      // The slot is taken before the thread exists. With concurrency 2, the third server waits
      // here until a worker lowers running. The 20 ms limit lets the loop notice a stop, which
      // does not signal cv. A concurrency below 1 would wait until stopped.
      std::unique_lock<std::mutex> l(m);
      while (running >= concurrency && !utils::Stopped(stop)) cv.wait_for(l, std::chrono::milliseconds(20));
      if (utils::Stopped(stop)) break;
      ++running;
    }
    std::string ip;
    int64_t port;
    {
      // Workers write records under mu, so the address is copied here and the query itself runs
      // without the lock.
      std::shared_lock<std::shared_mutex> l(mu);
      ip = s->IP;
      port = s->Port;
    }
    // The record and address are captured by value because they change with each turn of the loop;
    // the references stay valid because of the join below.
    threads.emplace_back([&, s, ip, port] {
      auto info = QueryInfoWithRetries(ip, port, tries, stop);
      // After a stop the outcome is dropped and the record keeps its earlier state, but the slot
      // is still given back.
      if (!utils::Stopped(stop)) {
        std::unique_lock<std::shared_mutex> l(mu);
        s->Queried = true;
        if (info) {
          s->Name = info->Name;
          s->MapName = info->MapName;
          s->GameName = info->Game;
          s->Players = info->Players;
          s->MaxPlayers = info->MaxPlayers;
          s->Ping = info->Ping;
          s->HasPassword = info->HasPassword;
          s->Alive = true;
        } else {
          s->Alive = false;
        }
      }
      std::lock_guard<std::mutex> l(m);
      --running;
      cv.notify_all();
    });
  }
  for (auto& t : threads) t.join();
}

std::vector<std::string> DropIPDuplicates(const std::vector<std::string>& addrs) { return addrs; }
std::vector<std::string> DropIPDuplicatesCached(const std::vector<std::string>& addrs) { return addrs; }

}  // namespace a2s
