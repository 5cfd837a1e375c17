// Asking one game server about itself over UDP: the information exchange and
// the player-list exchange, with challenges, split replies and deadlines.
#pragma once

#include <chrono>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/a2s/errors.h"
#include "internal/a2s/info.h"
#include "internal/a2s/udp.h"
#include "internal/a2s/wire.h"
#include "internal/utils/stop.h"

namespace a2s {

// After an unusable datagram an exchange waits at most this much longer.
inline constexpr std::chrono::milliseconds kGraceAfterBadReply{300};
// An information exchange reads at most this many datagrams.
inline constexpr int kMaxInfoDatagrams = 8;

// The information exchange with host:port. The time limit bounds the name
// resolution, and again the wait for a reply (renewed by each answered
// challenge). A raised stop ends a pending read at once. Protocol failures
// are the shared errors of errors.h; socket failures wrap ErrTimeout,
// ErrClosed or the system's message.
std::pair<Info, i18n::Error> queryInfo(std::string_view host, int port, Clock::duration timeout,
                                       const utils::Stop& stop = nullptr);

// The player-list exchange: at most one challenge is answered and split
// replies are joined.
std::pair<std::vector<rawPlayer>, i18n::Error> queryPlayers(std::string_view host, int port, Clock::duration timeout);

// One request and its reply (a split reply joined), under a fresh deadline of
// now + timeout.
std::pair<Bytes, i18n::Error> a2sRoundTrip(UdpConn& conn, ByteView request, Clock::duration timeout);

// The read loop of the information exchange, after request was sent at
// sendTime with the overall deadline set.
std::pair<Info, i18n::Error> readA2SInfo(UdpConn& conn, ByteView request, Clock::duration timeout,
                                         Clock::time_point deadline, Clock::time_point sendTime);

}  // namespace a2s
