// UDP master servers: pages asked one after another over a connected
// socket, each seeded with the last record of the page before.
#include <algorithm>

#include "internal/a2s/addr.h"
#include "internal/a2s/dns.h"
#include "internal/a2s/master/master.h"
#include "internal/a2s/udp.h"

namespace master {
namespace {

constexpr size_t kRecvBuffer = 16384;
// As a seed this asks for the list from its beginning. The same address and port as the last
// record of a reply mean the end.
constexpr std::string_view kFirstSeed = "0.0.0.0:0";

}  // namespace

// The result says whether the list reached its end, not whether anything was found: after false,
// found still holds what earlier pages gave.
bool querySingleMaster(const std::string& ip, int64_t port, std::set<std::string>& found, const utils::Stop& stop,
                       std::chrono::milliseconds pageTimeout) {
  if (port < 1 || port > 65535) return false;
  auto [conn, err] = a2s::UdpConn::Dial(ip, static_cast<int>(port), pageTimeout);
  if (err) return false;
  // Declared after the socket: untied before the socket goes.
  utils::StopTie tie = utils::CloseOnStop(*conn, stop);
  std::vector<uint8_t> buf(kRecvBuffer);
  std::set<std::string> seeds;
  std::string seed(kFirstSeed);
  for (int page = 0; page < kMaxPages; ++page) {
    if (utils::Stopped(stop)) return false;
    // The limit is renewed for each page, so a slow master can take up to kMaxPages times
    // pageTimeout in all.
    conn->SetDeadline(a2s::Clock::now() + pageTimeout);
    if (conn->Write(masterRequest(seed))) return false;
    auto [n, readErr] = conn->Read(buf);
    if (readErr) return false;
    const std::vector<entry> records = parseMasterResponse(std::span<const uint8_t>(buf.data(), n));
    if (records.empty()) return false;
    // The filter decides only what is collected. The last record seeds the next page even if it is
    // not public, otherwise the walk would stall on it.
    for (const entry& e : records)
      if (a2s::IsPublicServer(e.ip, e.port)) found.insert(a2s::JoinAddr(e.ip, e.port));
    const entry& last = records.back();
    if (last.ip == "0.0.0.0" && last.port == 0) return true;
    std::string next = a2s::JoinAddr(last.ip, last.port);
    // A master that hands back a seed it gave before has nothing further.
    if (!seeds.insert(next).second) return true;
    seed = std::move(next);
  }
  return false;
}

std::optional<Listing> queryUDPMirror(std::stop_token ctx, const std::string& endpoint,
                                      std::chrono::milliseconds pageTimeout) {
  const auto [host, port] = a2s::ParseAddr(endpoint, a2s::kDefaultMasterPort);
  utils::Stop stop = utils::NewStop();
  // Carries a cancelled token over to the stop that the lookup and the socket listen to, so
  // blocking waits end as well. If the token is already cancelled, the callback runs right here.
  std::stop_callback onCancel(ctx, [stop] { stop->Raise(); });
  auto [ips, err] = a2s::lookupUntil(host, a2s::Clock::now() + a2s::kLookupLimit, stop);
  if (err || ips.empty()) return std::nullopt;
  std::set<std::string> found;
  bool complete = false;
  // Only an empty set earns another attempt; a partial list is kept as it is rather than asked for
  // again.
  for (int attempt = 0; attempt < 3 && found.empty(); ++attempt) {
    if (ctx.stop_requested()) return std::nullopt;
    complete = querySingleMaster(ips.front(), port, found, stop, pageTimeout);
  }
  if (found.empty()) return std::nullopt;
  // Coming from a set, the servers are unique and in text order, not in the order the master sent
  // them.
  return Listing{std::vector<std::string>(found.begin(), found.end()), complete};
}

}  // namespace master
