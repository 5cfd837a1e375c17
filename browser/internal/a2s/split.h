// Joining a reply that the server split over several datagrams.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "internal/a2s/udp.h"
#include "internal/a2s/wire.h"

namespace a2s {

// The parts of one split reply. Each datagram: FE FF FF FF, a signed 32-bit
// id, one byte whose larger half is the part count and smaller half the part
// index (either order), then the payload.
class SplitJoiner {
 public:
  // Takes the first datagram; an error ends the reply.
  i18n::Error Start(ByteView first);
  // Takes a later datagram. Datagrams that are not split parts, and parts of
  // another reply (other id or count), are ignored; an error ends the reply.
  i18n::Error Add(ByteView datagram);
  // Every part has come.
  bool Complete() const { return have_ == count_; }
  // The payloads in index order.
  std::pair<Bytes, i18n::Error> Join() const;

 private:
  // Count and index of a part header, or an error.
  static i18n::Error halves(ByteView d, int& count, int& index);

  int32_t id_ = 0;
  int count_ = 0;
  int have_ = 0;
  std::array<std::optional<Bytes>, 16> parts_;
};

// Reads the remaining parts of the split reply that began with first, into
// buf, under the deadline the connection has; the joined payload.
std::pair<Bytes, i18n::Error> reassembleSplit(UdpConn& conn, ByteView first, std::span<uint8_t> buf);

}  // namespace a2s
