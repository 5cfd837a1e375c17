// The HTTP client object: transports, trust anchors and downloads with redirects.
#include "support/http_client.h"

#include <psa/crypto.h>

#include <new>

#include "support/fatal.h"
#include "support/file.h"
#include "support/memory.h"
#include "support/net_platform.h"
#include "support/path.h"
#include "support/platform.h"
#include "support/socket.h"
#include "support/tls_socket.h"

namespace tstd {
namespace {

template <class T>
ITransport* new_transport() {
  void* block = allocate(1, sizeof(T));
  return new (block) T();
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

OwnedTransport& OwnedTransport::operator=(OwnedTransport&& other) noexcept {
  if (this != &other) {
    reset();
    transport_ = other.transport_;
    other.transport_ = nullptr;
  }
  return *this;
}

void OwnedTransport::reset() {
  if (transport_ == nullptr) return;
  ITransport* held = transport_;
  transport_ = nullptr;
  // Both transports derive from ITransport alone, so its address is the block's.
  held->~ITransport();
  release(held);
}

void HttpClient::free_chain() {
  if (chain_initialised_) {
    mbedtls_x509_crt_free(&ca_chain_);
    chain_initialised_ = false;
  }
  chain_loaded_ = false;
}

bool HttpClient::load_ca_bundle(StringRef path) {
  free_chain();
  if (path.empty()) return false;
  mbedtls_x509_crt_init(&ca_chain_);
  chain_initialised_ = true;
  if (psa_crypto_init() != PSA_SUCCESS) return false;

  File file(path, "rb");
  size_t n = file.size();
  if (!file.is_open() || n == 0 || n > kBundleLimit) return false;
  auto* text = allocate_of<unsigned char>(n + 1);
  bool read = file.read(text, n) == n;
  file.close();
  if (read) {
    // PEM text must end in a terminator; DER ignores what follows it.
    text[n] = 0;
    int result = mbedtls_x509_crt_parse(&ca_chain_, text, n + 1);
    // A bundle may hold a few certificates this library cannot use; the
    // others still count.
    chain_loaded_ = result >= 0 && ca_chain_.version != 0;
  }
  release(text);
  return chain_loaded_;
}

OwnedTransport HttpClient::make_transport(StringRef scheme, const mbedtls_x509_crt* anchors) {
  if (scheme.equals("https")) {
    ITransport* t = new_transport<TlsSocket>();
    static_cast<TlsSocket*>(t)->set_trust_anchors(anchors);
    return OwnedTransport(t);
  }
  if (scheme.equals("http") || scheme.empty()) return OwnedTransport(new_transport<Socket>());
  return OwnedTransport();
}

void HttpClient::require_sockets() const {
  if (platform().windows && !sockets_ready_) fatal_error("Sockets not initialized.");
}

bool HttpClient::ready_to_transfer() {
  require_sockets();
  if (connectivity() == kReachable) return true;
  last_status_ = kNotReachable;
  return false;
}

bool HttpClient::send_whole(ITransport& transport, StringRef bytes) {
  return transport.send(bytes.data, static_cast<int>(bytes.length)) == static_cast<int>(bytes.length);
}

OwnedTransport HttpClient::open(const Url& url, uint64_t deadline) {
  OwnedTransport transport = make_transport(url.scheme, trust_anchors());
  if (!transport) {
    last_status_ = kNoTransport;
    return transport;
  }
  transport->set_timeout(kTimeoutSeconds);
  transport->set_deadline(deadline);
  if (!transport->connect(url.host, url.port)) {
    last_status_ = kConnectFailed;
    transport.reset();
  }
  return transport;
}

bool HttpClient::store_body(ITransport& transport, const HttpResponse& head, const String& path) {
  String temporary;
  std::FILE* file = detail::create_file_beside(path.c_str(), temporary);
  if (file == nullptr) {
    last_status_ = kFileOrReply;
    return false;
  }
  Body body = read_body(transport, head, file);
  if (body != Body::Complete) {
    std::fclose(file);
    // A cut, oversized or unstored body is a reply or file failure; a failed
    // receive and broken framing keep the reply's 200.
    if (body != Body::Failed && body != Body::Malformed) last_status_ = kFileOrReply;
  } else {
    switch (detail::place_written_file(file, temporary.c_str(), path.c_str(), detail::Placing::KeepExisting)) {
      case detail::Placed::Done: return true;
      case detail::Placed::NotWritten: last_status_ = kFileOrReply; break;
      case detail::Placed::NotMoved:
        // The target appeared while the body was coming in.
        last_status_ = detail::file_exists(path.c_str()) ? kTargetExists : kFileOrReply;
        break;
    }
  }
  detail::remove_file(temporary.c_str());
  return false;
}

bool HttpClient::download(StringRef url, StringRef path) {
  if (!ready_to_transfer()) return false;
  String target = Path::native(path);
  if (detail::file_exists(target.c_str())) {
    last_status_ = kTargetExists;
    return false;
  }

  // Part files of transfers whose process was killed would pile up beside
  // the data files.
  detail::sweep_files_beside(target.c_str());

  uint64_t deadline = detail::monotonic_ms() + static_cast<uint64_t>(transfer_limit_) * 1000u;
  String current(url);
  for (int redirects = 0;; ++redirects) {
    Url parsed = Url::parse(current);
    OwnedTransport transport = open(parsed, deadline);
    if (!transport) return false;

    HttpRequest request;
    request.method.assign("GET");
    request.url = current;
    if (!send_whole(*transport.get(), write_request(request, parsed))) {
      last_status_ = kSendFailed;
      return false;
    }
    HttpResponse response = read_response(*transport.get());
    last_status_ = response.status;
    if (response.status == 200) return store_body(*transport.get(), response, target);
    if (!is_redirect(response.status) || response.location.empty()) return false;

    if (redirects == kMaxRedirects) {
      last_status_ = kFileOrReply;
      return false;
    }
    String next = resolve_location(current, response.location);
    // Leaving https would drop the certificate check the caller asked for.
    if (parsed.scheme.equals("https") && !Url::parse(next).scheme.equals("https")) {
      last_status_ = kFileOrReply;
      return false;
    }
    current = next;
  }
}

HttpClient& http_client() {
  static HttpClient client;
  return client;
}

namespace {

// Built while the library loads.
[[maybe_unused]] HttpClient& load_time_client = http_client();

}  // namespace
}  // namespace tstd
