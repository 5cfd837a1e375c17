// The TLS transport: client configuration, handshake and record I/O over the inner socket.
#include "support/tls_socket.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/net_sockets.h>
#include <psa/crypto.h>

#include <mutex>

namespace tstd {
namespace {

// One generator for every connection, seeded from the system's random
// source; the library locks it itself. A static object rather than a
// never-freed one, so that unloading the plug-in leaves nothing behind.
struct SharedRandom {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  bool ready = false;
  SharedRandom() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    static const unsigned char kLabel[] = "tstd tls client";
    // A failed seeding only leaves ready false; shared_random() then hands out null and connect()
    // gives up.
    ready = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, kLabel, sizeof kLabel - 1) == 0;
  }
  ~SharedRandom() {
    // The generator goes first because it keeps a pointer to the entropy context it was seeded
    // from.
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
  SharedRandom(const SharedRandom&) = delete;
  SharedRandom& operator=(const SharedRandom&) = delete;
};

mbedtls_ctr_drbg_context* shared_random() {
  // Built on the first call, and a failed seeding is not tried again.
  static SharedRandom random;
  return random.ready ? &random.drbg : nullptr;
}

int receive_through(void* context, unsigned char* buffer, size_t length) {
  if (context == nullptr || buffer == nullptr || length == 0) return MBEDTLS_ERR_NET_RECV_FAILED;
  // Clamping before the cast keeps a large size_t from turning into a wrong int; the library asks
  // again for whatever a short transfer left over.
  int n =
      length > static_cast<size_t>(TlsSocket::kCallbackLimit) ? TlsSocket::kCallbackLimit : static_cast<int>(length);
  int got = static_cast<Socket*>(context)->recv(buffer, n);
  if (got > 0) return got;
  // The end of the TCP stream gets its own code, which TlsSocket::recv() turns back into 0 and
  // marks as not clean. Other failures end there as -1.
  return got == 0 ? MBEDTLS_ERR_NET_CONN_RESET : MBEDTLS_ERR_NET_RECV_FAILED;
}

int send_through(void* context, const unsigned char* buffer, size_t length) {
  if (context == nullptr || buffer == nullptr || length == 0) return MBEDTLS_ERR_NET_SEND_FAILED;
  int n =
      length > static_cast<size_t>(TlsSocket::kCallbackLimit) ? TlsSocket::kCallbackLimit : static_cast<int>(length);
  int sent = static_cast<Socket*>(context)->send(buffer, n);
  return sent > 0 ? sent : MBEDTLS_ERR_NET_SEND_FAILED;
}

bool wants_more(int code) { return code == MBEDTLS_ERR_SSL_WANT_READ || code == MBEDTLS_ERR_SSL_WANT_WRITE; }

}  // namespace

TlsSocket::TlsSocket() {
  // Both contexts are initialised here so that freeing them is valid even if connect() is never
  // called.
  mbedtls_ssl_init(&ssl_);
  mbedtls_ssl_config_init(&config_);
}

TlsSocket::~TlsSocket() {
  // Must come first: the closing alert still needs ssl_ and the open inner socket.
  close();
  mbedtls_ssl_free(&ssl_);
  mbedtls_ssl_config_free(&config_);
}

void TlsSocket::set_timeout(int seconds) {
  timeout_ = seconds;
  inner_.set_timeout(seconds);
}

void TlsSocket::fail() { close(); }

bool TlsSocket::connect(StringRef host, StringRef port) {
  // Drops any earlier connection and leaves fresh contexts, so one object can connect repeatedly.
  close();
  ended_cleanly_ = true;
  if (host.empty()) return false;
  // Certificates are always verified; a connection that cannot be is not made.
  if (anchors_ == nullptr) return false;

  inner_.set_timeout(timeout_);
  if (!inner_.connect(host, port)) return false;

  mbedtls_ctr_drbg_context* random = shared_random();
  if (psa_crypto_init() != PSA_SUCCESS || random == nullptr) {
    fail();
    return false;
  }
  // Set before the first configuration call, so that a failure halfway through is still released
  // by fail().
  configured_ = true;
  if (mbedtls_ssl_config_defaults(&config_, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM,
                                  MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
    fail();
    return false;
  }
  mbedtls_ssl_conf_min_version(&config_, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
  // A certificate that does not verify makes the handshake itself fail, so connected_ is never set
  // for it.
  mbedtls_ssl_conf_authmode(&config_, MBEDTLS_SSL_VERIFY_REQUIRED);
  mbedtls_ssl_conf_ca_chain(&config_, const_cast<mbedtls_x509_crt*>(anchors_), nullptr);
  mbedtls_ssl_conf_rng(&config_, mbedtls_ctr_drbg_random, random);
  // ssl_ keeps a pointer to config_ from here on, so config_ must stay in place until ssl_ is
  // freed.
  if (mbedtls_ssl_setup(&ssl_, &config_) != 0) {
    fail();
    return false;
  }
  // Names the server (SNI) and is the name its certificate must carry.
  String name(host);
  if (mbedtls_ssl_set_hostname(&ssl_, name.c_str()) != 0) {
    fail();
    return false;
  }
  // The library gets no timed receive callback; waits are bounded by the time-out and deadline of
  // inner_.
  mbedtls_ssl_set_bio(&ssl_, &inner_, send_through, receive_through, nullptr);

  for (int attempt = 0; attempt < kRetries; ++attempt) {
    int code = mbedtls_ssl_handshake(&ssl_);
    if (code == 0) {
      connected_ = true;
      return true;
    }
    if (!wants_more(code)) break;
  }
  fail();
  return false;
}

int TlsSocket::send(const void* data, int length) {
  if (!connected_ || data == nullptr || length < 1) return -1;
  const auto* bytes = static_cast<const unsigned char*>(data);
  int total = 0;
  int waits = 0;
  while (total < length) {
    // One call may take only part of the data. After a want code the library expects the same
    // arguments again, which holds because total moves only on success.
    int code = mbedtls_ssl_write(&ssl_, bytes + total, static_cast<size_t>(length - total));
    if (code > 0) {
      total += code;
      continue;
    }
    // The count covers the whole send and is not reset by progress: 128 want answers are retried,
    // the 129th ends the loop.
    if (wants_more(code) && ++waits < kRetries) continue;
    break;
  }
  // A failure after some progress reports the bytes already taken, so callers must compare the
  // result with length.
  return total > 0 ? total : -1;
}

int TlsSocket::recv(void* buffer, int capacity) {
  if (!connected_ || buffer == nullptr || capacity <= 0) return -1;
  for (int attempt = 0; attempt < kRetries; ++attempt) {
    int code = mbedtls_ssl_read(&ssl_, static_cast<unsigned char*>(buffer), static_cast<size_t>(capacity));
    if (code > 0) return code;
    // An orderly end leaves ended_cleanly_ true, the only difference from the other zero result
    // below.
    if (code == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) return 0;
    // The connection just ended: anyone on the path can do that, so what
    // came may have been cut short.
    if (code == 0 || code == MBEDTLS_ERR_NET_CONN_RESET) {
      ended_cleanly_ = false;
      return 0;
    }
    if (!wants_more(code)) return -1;
  }
  return -1;
}

const char* TlsSocket::protocol() const { return connected_ ? mbedtls_ssl_get_version(&ssl_) : ""; }

const char* TlsSocket::cipher_suite() const { return connected_ ? mbedtls_ssl_get_ciphersuite(&ssl_) : ""; }

void TlsSocket::close() {
  if (connected_) {
    connected_ = false;
    // Sent while inner_ is still open; the result is ignored because the connection is going away
    // regardless.
    mbedtls_ssl_close_notify(&ssl_);
  }
  // Checked apart from connected_, since a failed handshake leaves set-up to free without any
  // session to say goodbye to. Initialising again makes the contexts ready for the next connect().
  if (configured_) {
    configured_ = false;
    mbedtls_ssl_free(&ssl_);
    mbedtls_ssl_config_free(&config_);
    mbedtls_ssl_init(&ssl_);
    mbedtls_ssl_config_init(&config_);
  }
  // Runs in every case, which covers a connect() that failed after TCP was up but before
  // configuration began.
  inner_.close();
}

}  // namespace tstd
