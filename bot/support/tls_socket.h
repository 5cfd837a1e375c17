// TlsSocket: a verified TLS 1.2 client connection over a plain Socket.
#pragma once

#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include "support/socket.h"

namespace tstd {

// Every connection checks the server's certificate against the trust
// anchors and its name against the host; without anchors nothing is
// connected at all. The library's status codes never leave this class.
class TlsSocket : public ITransport {
 public:
  TlsSocket();
  ~TlsSocket() override;

  // Borrowed; must outlive every connection. Null means none.
  void set_trust_anchors(const mbedtls_x509_crt* anchors) { anchors_ = anchors; }

  bool connect(StringRef host, StringRef port) override;
  int send(const void* data, int length) override;
  // 0 for close-notify, end of stream and connection reset.
  int recv(void* buffer, int capacity) override;
  // False once the stream ended without the peer's close-notify alert.
  bool ended_cleanly() const override { return ended_cleanly_; }
  // Harmless before connect and when called twice.
  void close() override;
  void set_timeout(int seconds) override;
  void set_deadline(uint64_t monotonic_ms) override { inner_.set_deadline(monotonic_ms); }

  bool connected() const { return connected_; }
  // The negotiated protocol and cipher suite; "" while not connected.
  const char* protocol() const;
  const char* cipher_suite() const;
  const Socket& inner() const { return inner_; }

  // The library's want-read and want-write answers are retried this often.
  static constexpr int kRetries = 129;
  // The most bytes one transport callback moves.
  static constexpr int kCallbackLimit = 16384;

 private:
  void fail();

  Socket inner_;                               // the TCP connection
  int timeout_ = 2;                            // seconds, copied into inner_ before it connects
  bool connected_ = false;                     // the handshake completed
  mbedtls_ssl_context ssl_;                    // per-connection state
  mbedtls_ssl_config config_;                  // client settings
  const mbedtls_x509_crt* anchors_ = nullptr;  // borrowed CA chain
  bool configured_ = false;                    // ssl_ and config_ hold set-up to free
  bool ended_cleanly_ = true;                  // no end without close-notify since connect
};

}  // namespace tstd
