// The scan engine: many information exchanges with retries, at most a given
// number in flight, driven by one epoll loop on the calling thread (a few
// loops on threads of their own for a big scan) over a few shared sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "internal/a2s/info.h"
#include "internal/utils/stop.h"

namespace a2s {

struct ScanTarget {
  std::string host;  // IP literal or host name
  int64_t port = 0;  // refused unless 1..65535
};

struct ScanStats {
  size_t started = 0;          // targets whose query began
  size_t answered = 0;         // targets that answered
  size_t exchanges = 0;        // information exchanges begun, retries included
  size_t peakInFlight = 0;     // most targets being queried at one moment
  size_t peakSockets = 0;      // most sockets open at one moment
  size_t descriptorWaits = 0;  // times a socket had to wait for a free descriptor
};

// done(index, answer) for each target whose query finished before a stop;
// the answer's texts are repaired. Runs on one of the scan's threads (the
// calling one, or for a big scan one of its loops), never for two targets
// at once, and never after ScanInfo has returned.
using ScanDone = std::function<void(size_t index, std::optional<Info> answer)>;

// Queries every target with up to tries exchanges of the given time limit,
// at most concurrency (at least 1) targets at once, starting them in list
// order. Gives up on a target at once on a permanent failure. Returns when
// every started target has ended; a raised stop abandons the targets in
// flight without calling done. The exchanges share a few sockets (one per
// 64 in flight on each loop, and never two exchanges with one peer on one
// socket), so the descriptors stay far below the concurrency: a scan of a
// thousand in flight holds about twenty. Running out of
// descriptors delays an exchange until a socket has room, instead of
// failing its target.
ScanStats ScanInfo(std::span<const ScanTarget> targets, int concurrency, int tries,
                   std::chrono::steady_clock::duration timeout, const utils::Stop& stop, const ScanDone& done);

}  // namespace a2s
