// Fuzzes the HTTP reply reader: the first byte sets how many bytes each
// receive hands out, the rest is what a graph server sent. The head reader
// must take no byte of the body, a length body must store exactly its
// announced bytes, no body may pass the download limit, and a redirect's
// target must give a request head.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/http_client.h"
#include "support/url.h"

namespace {

using tstd::HttpClient;
using tstd::StringRef;

constexpr size_t kLimit = 2048;  // download limit, small so the fuzzer reaches it

// Hands out the script in pieces of at most `piece` bytes; then 0 (closed).
class Script : public tstd::ITransport {
 public:
  Script(const char* bytes, size_t size, int piece) : bytes_(bytes), size_(size), piece_(piece) {}
  bool connect(StringRef, StringRef) override { return true; }
  int send(const void*, int length) override { return length; }
  int recv(void* buffer, int capacity) override {
    if (at_ >= size_) return 0;
    size_t n = size_ - at_;
    if (n > static_cast<size_t>(capacity)) n = static_cast<size_t>(capacity);
    if (n > static_cast<size_t>(piece_)) n = static_cast<size_t>(piece_);
    std::memcpy(buffer, bytes_ + at_, n);
    at_ += n;
    return static_cast<int>(n);
  }
  void close() override {}
  void set_timeout(int) override {}
  void set_deadline(uint64_t) override {}
  size_t at() const { return at_; }

 private:
  const char* bytes_;
  size_t size_;
  size_t at_ = 0;
  int piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static HttpClient client;
  client.set_max_download(kLimit);
  const int piece = 1 + data[0] % 64;
  // An exact-size copy, so a read past the reply is caught.
  char* reply = static_cast<char*>(std::malloc(size));
  std::memcpy(reply, data + 1, size - 1);
  Script t(reply, size - 1, piece);

  tstd::HttpResponse head = client.read_response(t);
  const size_t body_at = t.at();
  StringRef got(reply, body_at);
  if (body_at > HttpClient::kHeadLimit) std::abort();
  // The head ends at its blank line, or where the stream or the limit ended it.
  const size_t blank = got.find(StringRef("\r\n\r\n", 4));
  if (blank != tstd::npos && blank + 4 != body_at) std::abort();

  char* stored = nullptr;
  size_t stored_size = 0;
  std::FILE* file = ::open_memstream(&stored, &stored_size);
  HttpClient::Body body = client.read_body(t, head, file);
  std::fclose(file);
  if (stored_size > kLimit) std::abort();
  if (!head.chunked) {
    // Length and read-to-close bodies are the bytes after the head, unchanged.
    if (stored_size > 0 && std::memcmp(stored, reply + body_at, stored_size) != 0) std::abort();
    if (body == HttpClient::Body::Complete && head.content_length > 0 &&
        stored_size != static_cast<size_t>(head.content_length))
      std::abort();
  } else if (body == HttpClient::Body::Complete && stored_size > size) {
    std::abort();
  }
  std::free(stored);

  if (!head.location.empty()) {
    tstd::String next = HttpClient::resolve_location(StringRef("https://graphs.example/db/graph.bin"), head.location);
    tstd::HttpRequest request;
    request.method.assign("GET");
    tstd::String request_head = client.write_request(request, tstd::Url::parse(next));
    if (!request_head.view().ends_with(StringRef("\r\n\r\n", 4))) std::abort();
  }
  std::free(reply);
  return 0;
}
