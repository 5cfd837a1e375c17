// HttpClient: the plug-in's one HTTP/1.1 client: downloads into files, multipart
// uploads, trust anchors for HTTPS and the connectivity check that gates both.
#pragma once

#include <mbedtls/x509_crt.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "support/non_copyable.h"
#include "support/string.h"
#include "support/thread.h"
#include "support/transport.h"
#include "support/url.h"

namespace tstd {

// One request; the client builds one per connection.
struct HttpRequest {
  String method;           // "GET" or "POST"
  String url;              // the full URL of this request; not sent
  String content_type;     // Content-Type header; none when empty
  String headers;          // further header lines, each ending in CR LF, sent verbatim
  size_t body_length = 0;  // Content-Length; no header when 0
};

// A parsed reply head.
struct HttpResponse {
  int status = -4;          // from the status line; -4 when there was none
  int content_length = -1;  // -1 when absent
  bool chunked = false;     // Transfer-Encoding names chunked
  String location;          // Location; empty when absent
};

// Owns one transport made by HttpClient::make_transport.
class OwnedTransport {
 public:
  OwnedTransport() = default;
  explicit OwnedTransport(ITransport* t) : transport_(t) {}
  OwnedTransport(OwnedTransport&& other) noexcept : transport_(other.transport_) { other.transport_ = nullptr; }
  OwnedTransport& operator=(OwnedTransport&& other) noexcept;
  OwnedTransport(const OwnedTransport&) = delete;
  OwnedTransport& operator=(const OwnedTransport&) = delete;
  ~OwnedTransport() { reset(); }

  void reset();
  ITransport* get() const { return transport_; }
  ITransport* operator->() const { return transport_; }
  explicit operator bool() const { return transport_ != nullptr; }

 private:
  ITransport* transport_ = nullptr;
};

class HttpClient : public NonCopyable {
 public:
  // Values of last_status() other than an HTTP status.
  static constexpr int kNotReachable = -7;   // connectivity not confirmed
  static constexpr int kTargetExists = -6;   // download target already there
  static constexpr int kSourceMissing = -5;  // upload source not there
  static constexpr int kFileOrReply = -4;    // no status line, file failure, cut or oversized body, bad redirect
  static constexpr int kNoTransport = -3;    // scheme neither http nor https
  static constexpr int kConnectFailed = -2;  // lookup, TCP, TLS or certificate
  static constexpr int kSendFailed = -1;     // request head or upload body

  // connectivity()
  static constexpr int kUnknown = 0;
  static constexpr int kReachable = 1;
  static constexpr int kUnreachable = 2;

  static constexpr int kTimeoutSeconds = 5;        // every connect, send and receive wait
  static constexpr int kMaxRedirects = 5;          // followed in a row; the sixth fails
  static constexpr size_t kHeadLimit = 65536;      // bytes of a reply head
  static constexpr size_t kBundleLimit = 4194304;  // bytes of a CA bundle that is read
  static constexpr size_t kDefaultMaxDownload = size_t{256} << 20;
  static constexpr int kDefaultTransferLimit = 30;  // seconds for one whole download or upload
  // Where this system keeps its trust anchors.
  static constexpr const char* kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

  // What the client shares with its check threads, freed by the last of
  // them, so a check that a newer one left running never touches a client
  // that is gone.
  struct CheckState {
    // Generation of the latest check in the high half, its verdict in the
    // low half, so the test and the store of a verdict are one operation.
    std::atomic<uint64_t> word{0};
    std::atomic<int> references{1};  // the client and each check thread
  };

  HttpClient();
  // Frees the chain and waits for the latest connectivity check.
  ~HttpClient();

  // GET into a new file at path: true when the whole body was stored. The
  // body goes to a temporary file beside the target, renamed into place on
  // success only. Sets last_status().
  bool download(StringRef url, StringRef path);
  // POST of the file as multipart/form-data in the field "file"; true when
  // the reply status is 200. Sets last_status().
  bool upload(StringRef url, StringRef path);
  // Starts the socket layer and, for a non-empty "host:port" endpoint, a
  // TCP connectivity check on a thread of its own; an empty endpoint counts
  // as reachable. The message is logged at "INFO" when the check fails.
  void startup(StringRef endpoint, StringRef failure_message, unsigned timeout_seconds = 5);

  // Replaces the trust anchors with the certificates of a PEM or DER bundle
  // of at most 4 MiB; true when it yielded at least one. With no path, the
  // system's bundle.
  bool load_ca_bundle(StringRef path = kSystemCaBundle);
  bool chain_loaded() const { return chain_loaded_; }
  // The chain handed to each TLS connection; null while none is loaded.
  const mbedtls_x509_crt* trust_anchors() const { return chain_loaded_ ? &ca_chain_ : nullptr; }

  int last_status() const { return last_status_; }
  const String& user_agent() const { return user_agent_; }
  void set_user_agent(StringRef agent) { user_agent_.assign(agent); }
  int chunk_size() const { return chunk_size_; }
  bool sockets_ready() const { return sockets_ready_; }
  int connectivity() const;
  int generation() const;
  // Whether a connectivity check thread has been started and not yet waited for.
  bool check_started() const { return check_thread_.started(); }

  // A download whose body would pass this many bytes fails.
  void set_max_download(size_t bytes) { max_download_ = bytes; }
  size_t max_download() const { return max_download_; }
  // Seconds one download or upload may take in all, from lookup to the
  // last byte; at least 1.
  void set_transfer_limit(int seconds) { transfer_limit_ = seconds < 1 ? 1 : seconds; }

  // The steps of a transfer, in the order the transfers use them.
  // "https" gives a TLS transport with the anchors; "http" or "" a plain one.
  static OwnedTransport make_transport(StringRef scheme, const mbedtls_x509_crt* anchors);
  String write_request(const HttpRequest& request, const Url& url) const;
  HttpResponse read_response(ITransport& transport) const;
  // A chunked body into the file (or nowhere when null); true when it
  // ended with the last chunk.
  bool read_chunked(ITransport& transport, std::FILE* file) const;
  // Where a redirect from current to location leads.
  static String resolve_location(StringRef current, StringRef location);
  // The request target after "/": bytes up to the space, DEL and beyond
  // ASCII as %XX, everything else as it is.
  static String encode_path(StringRef path);

  // How a body ended.
  enum class Body {
    Complete,   // every byte stored
    Failed,     // a receive failed or timed out
    Cut,        // the peer closed before the announced end
    Malformed,  // the chunked framing broke
    TooLarge,   // more than max_download() bytes
    NotStored,  // the file could not be written
  };
  Body read_body(ITransport& transport, const HttpResponse& head, std::FILE* file) const;
  Body read_chunked_body(ITransport& transport, std::FILE* file) const;

 private:
  // On a system whose socket layer must be started, a transfer before
  // startup() is a programming error and fatal.
  void require_sockets() const;
  // False, with the status -7, until the connectivity check confirmed the
  // network; fatal before startup() where sockets need starting.
  bool ready_to_transfer();
  // One send of all the bytes; false when any is left.
  static bool send_whole(ITransport& transport, StringRef bytes);
  // Connects a transport for the URL within the deadline, or sets the status.
  OwnedTransport open(const Url& url, uint64_t deadline);
  // The 200 reply's body into a temporary file, put on the disk and renamed
  // to path on success.
  bool store_body(ITransport& transport, const HttpResponse& head, const String& path);
  void free_chain();

  String user_agent_;               // User-Agent header
  int last_status_ = kFileOrReply;  // result of the latest download or upload
  int chunk_size_ = 4096;           // head buffer start, body and file block size
  bool sockets_ready_ = false;      // startup() ran
  CheckState* check_;               // generation and verdict of the latest check
  Thread check_thread_;             // latest connectivity check
  mbedtls_x509_crt ca_chain_;       // trust anchors for HTTPS
  bool chain_initialised_ = false;  // ca_chain_ was initialised
  bool chain_loaded_ = false;       // ca_chain_ holds certificates
  size_t max_download_ = kDefaultMaxDownload;
  int transfer_limit_ = kDefaultTransferLimit;
};

// The one client of the plug-in.
HttpClient& http_client();

}  // namespace tstd
