// ITransport: the byte stream under the HTTP client, plain or TLS.
#pragma once

#include <cstdint>

#include "support/non_copyable.h"
#include "support/string.h"

namespace tstd {

class ITransport : public NonCopyable {
 public:
  // Closes the connection first.
  virtual ~ITransport() = default;
  virtual bool connect(StringRef host, StringRef port) = 0;
  // Bytes sent, or a value below 1 on failure.
  virtual int send(const void* data, int length) = 0;
  // Bytes received; 0 when the peer closed; negative on failure or time-out.
  virtual int recv(void* buffer, int capacity) = 0;
  virtual void close() = 0;
  // Seconds for the next connect and for every wait of the connection.
  virtual void set_timeout(int seconds) = 0;
  // A moment of the monotonic clock (support/net_platform.h) after which no
  // wait of connect, send or recv goes on; 0 for none.
  virtual void set_deadline(uint64_t monotonic_ms) = 0;
  // False when the stream ended without its protocol's orderly close (the
  // TLS close-notify alert), so that a body read to the end may be cut.
  virtual bool ended_cleanly() const { return true; }
};

}  // namespace tstd
