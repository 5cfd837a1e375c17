// The query client over the exchanges: texts repaired, retries without a
// pause, and whole lists through the scan engine.
#include "internal/a2s/querier.h"

#include <mutex>

#include "internal/a2s/a2s.h"
#include "internal/a2s/addr.h"
#include "internal/a2s/text_repair.h"
#include "internal/utils/guard.h"

namespace a2s {
namespace {

bool validPort(int64_t port) { return port >= 1 && port <= 65535; }

}  // namespace

std::pair<Info, i18n::Error> ServerInfoQuerier::QueryInfo(std::string_view host, int64_t port,
                                                          const utils::Stop& stop) const {
  try {
    // Checked before narrowing: 92551 must never reach a socket as 27015.
    if (!validPort(port)) return {{}, NetError("dial udp", JoinAddr(host, port), ErrInvalidPort())};
    auto [info, err] = queryInfo(host, static_cast<int>(port), Timeout, stop);
    if (err) return {{}, std::move(err)};
    repairInfoTexts(info);
    return {std::move(info), nullptr};
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return {{}, i18n::Errorf("label_recovered_panic", host, port, utils::FailureText())};
  }
}

std::optional<Info> ServerInfoQuerier::QueryInfoWithRetries(std::string_view host, int64_t port, int tries,
                                                            const utils::Stop& stop) const {
  for (int i = 0; i < tries && !utils::Stopped(stop); ++i) {
    auto [info, err] = QueryInfo(host, port, stop);
    if (!err) return std::move(info);
    if (isPermanentInfoError(err)) break;
  }
  return std::nullopt;
}

std::vector<model::PlayerInfo> ServerInfoQuerier::GetPlayers(std::string_view host, int64_t port) const {
  try {
    if (!validPort(port)) return {};
    auto [raw, err] = queryPlayers(host, static_cast<int>(port), kPlayersTimeout);
    if (err) return {};
    std::vector<model::PlayerInfo> players;
    players.reserve(raw.size());
    for (const rawPlayer& p : raw) players.push_back({fixEncoding(p.name), p.score, p.duration});
    return players;
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return {};
  }
}

ScanStats ServerInfoQuerier::UpdateServersIncremental(std::span<const std::shared_ptr<model::GameServer>> servers,
                                                      int concurrency, int tries, std::shared_mutex& lock,
                                                      const utils::Stop& stop) const {
  if (servers.empty()) return {};
  // Address fields never change once a record is made, so they are read
  // without the lock.
  std::vector<ScanTarget> targets;
  targets.reserve(servers.size());
  for (const auto& s : servers) targets.push_back(s ? ScanTarget{s->IP, s->Port} : ScanTarget{});
  // Written under the lock, read after the scan has ended.
  std::vector<bool> written(servers.size(), false);
  auto write = [&](size_t i, std::optional<Info> answer) {
    std::unique_lock guard(lock);
    written[i] = true;
    model::GameServer& s = *servers[i];
    s.Queried = true;
    s.Alive = answer.has_value();
    if (!answer) return;
    s.Name = std::move(answer->Name);
    s.MapName = std::move(answer->MapName);
    s.GameName = std::move(answer->Game);
    s.Players = answer->Players;
    s.MaxPlayers = answer->MaxPlayers;
    s.Ping = answer->Ping;
    s.HasPassword = answer->HasPassword;
  };
  const ScanDone done = [&](size_t i, std::optional<Info> answer) {
    if (utils::Stopped(stop) || !servers[i]) return;
    write(i, std::move(answer));
  };
  const ScanStats stats =
      utils::SafeValue([&] { return ScanInfo(targets, concurrency, tries, Timeout, stop, done); }, ScanStats{});
  // A scan that could not start, or failed on the way, has asked some
  // servers nothing: they did not answer either.
  for (size_t i = 0; i < servers.size() && !utils::Stopped(stop); ++i)
    if (servers[i] && !written[i]) write(i, std::nullopt);
  return stats;
}

}  // namespace a2s
