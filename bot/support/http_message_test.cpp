// Request heads byte for byte, and reply heads and chunked bodies read from a
// scripted byte stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>

#include "support/http_client.h"
#include "support/socket.h"
#include "support/tls_socket.h"

namespace tstd {
namespace {

// Hands out its script piece by piece, never more than asked; then 0.
class ScriptedTransport : public ITransport {
 public:
  // fail_at_end is what recv returns once the script is used up: 0 plays a closed peer, -1 a
  // failed read.
  explicit ScriptedTransport(std::string bytes, int fail_at_end = 0) : bytes_(std::move(bytes)), end_(fail_at_end) {}
  bool connect(StringRef, StringRef) override { return true; }
  int send(const void*, int length) override { return length; }
  int recv(void* buffer, int capacity) override {
    // Counted before the end check, so the call that finds the script used up counts too; the
    // exact call counts below depend on it.
    ++calls_;
    if (at_ >= bytes_.size()) return end_;
    // Taking no more than the caller asked for is what makes rest() show exactly which bytes a
    // reader left behind.
    size_t n = std::min(bytes_.size() - at_, static_cast<size_t>(capacity));
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<int>(n);
  }
  void close() override {}
  void set_timeout(int) override {}
  void set_deadline(uint64_t) override {}

  std::string rest() const { return bytes_.substr(at_); }
  int calls() const { return calls_; }

 private:
  std::string bytes_;
  // Position of the next byte to hand out; it only moves forward.
  size_t at_ = 0;
  int end_;
  int calls_ = 0;
};

// A temporary file the chunked reader writes into.
class Sink {
 public:
  // The system deletes a tmpfile when it is closed, so the destructor leaves nothing on disk.
  Sink() : file_(std::tmpfile()) {}
  ~Sink() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string contents() {
    // The reader wrote through this same stream, and C requires a flush or a repositioning between
    // writing and reading it.
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, file_)) > 0) out.append(b, n);
    return out;
  }

 private:
  std::FILE* file_;
};

// Builds one head with a default client, so the agent is "tstd". The defaults stand for a GET
// without body, type or extra headers.
std::string request_for(const char* url, const char* method = "GET", size_t body = 0, const char* type = "",
                        const char* headers = "") {
  HttpClient client;
  HttpRequest request;
  request.method.assign(method);
  request.url.assign(url);
  request.body_length = body;
  request.content_type.assign(type);
  request.headers.assign(headers);
  // Target and Host are taken from the parsed Url given as second argument, not from request.url.
  String head = client.write_request(request, Url::parse(url));
  return std::string(head.data(), head.length());
}

// A port is left out of Host only when it is the default of its own scheme: 443 stays for http.
// IPv6 hosts keep their brackets, and line breaks in a path come out escaped.
TEST(HttpRequestHead, HostHeaderAndTarget) {
  struct {
    const char* url;
    const char* first_lines;
  } cases[] = {
      {"https://db.example/graph/a.graph", "GET /graph/a.graph HTTP/1.1\r\nHost: db.example\r\n"},
      {"https://db.example:8443/x", "GET /x HTTP/1.1\r\nHost: db.example:8443\r\n"},
      {"http://db.example:443/x", "GET /x HTTP/1.1\r\nHost: db.example:443\r\n"},
      {"http://db.example", "GET / HTTP/1.1\r\nHost: db.example\r\n"},
      {"HTTP://Db.Example:80/q?a=1&b=2", "GET /q?a=1&b=2 HTTP/1.1\r\nHost: Db.Example\r\n"},
      {"http://[::1]:8080/x", "GET /x HTTP/1.1\r\nHost: [::1]:8080\r\n"},
      {"https://[2001:db8::1]/x", "GET /x HTTP/1.1\r\nHost: [2001:db8::1]\r\n"},
      {"http://h/a b\r\nX-Injected: 1\r\n", "GET /a%20b%0D%0AX-Injected:%201%0D%0A HTTP/1.1\r\nHost: h\r\n"},
      {"http://h/caf\xC3\xA9\x7F\x01%41", "GET /caf%C3%A9%7F%01%41 HTTP/1.1\r\nHost: h\r\n"},
  };
  for (const auto& c : cases) {
    std::string head = request_for(c.url);
    // Compares only as many bytes as expected, here the request line and Host; the remaining
    // headers belong to the next test.
    EXPECT_EQ(head.substr(0, std::strlen(c.first_lines)), c.first_lines) << c.url;
  }
}

// The full comparison fixes the order of the headers, and shows that length and type are absent
// when not set.
TEST(HttpRequestHead, WholeHeadsInOrder) {
  EXPECT_EQ(request_for("http://127.0.0.1:8080/len/5"),
            "GET /len/5 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: tstd\r\nAccept: */*\r\n"
            "Connection: close\r\n\r\n");
  // 123 is only announced, as write_request never sees the body. The caller's own headers come
  // last, each with its line end.
  EXPECT_EQ(request_for("https://h/up", "POST", 123, "multipart/form-data; boundary=B", "X-A: 1\r\nX-B: 2\r\n"),
            "POST /up HTTP/1.1\r\nHost: h\r\nUser-Agent: tstd\r\nAccept: */*\r\nConnection: close\r\n"
            "Content-Length: 123\r\nContent-Type: multipart/form-data; boundary=B\r\nX-A: 1\r\nX-B: 2\r\n\r\n");
  HttpClient client;
  client.set_user_agent("Trevin/4.8.1");
  HttpRequest request;
  request.method.assign("GET");
  String head = client.write_request(request, Url::parse("http://h/"));
  EXPECT_NE(std::string(head.c_str()).find("User-Agent: Trevin/4.8.1\r\n"), std::string::npos);
}

// A status of -4 and a length of -1 are the values a reply holds before anything is parsed, so
// they show where the reader gave up or found no such header.
TEST(HttpReplyHead, StatusAndHeaders) {
  struct {
    const char* name;
    std::string head;
    int status;
    int length;
    bool chunked;
    const char* location;
  } cases[] = {
      {"404", "HTTP/1.1 404 Not Found\r\n\r\n", 404, -1, false, ""},
      {"1.0 without reason", "HTTP/1.0 200\r\nContent-Length: 7\r\n\r\n", 200, 7, false, ""},
      {"lower-case length", "HTTP/1.1 200 OK\r\ncontent-length: 12\r\n\r\n", 200, 12, false, ""},
      {"later header wins", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nCONTENT-LENGTH: 2\r\n\r\n", 200, 2, false, ""},
      {"chunked after another coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, CHUNKED\r\n\r\n", 200, -1, true,
       ""},
      {"location trimmed", "HTTP/1.1 302 Found\r\nLocation: \t /next \r\n\r\n", 302, -1, false, "/next"},
      {"name with a blank is another header", "HTTP/1.1 200 OK\r\nContent-Length : 5\r\n\r\n", 200, -1, false, ""},
      {"line without colon skipped", "HTTP/1.1 200 OK\r\nnonsense\r\nContent-Length: 3\r\n\r\n", 200, 3, false, ""},
      {"noise before the status line", "xyz HTTP/1.1 301 Moved\r\nLocation: a\r\n\r\n", 301, -1, false, "a"},
      {"no status line", "SSH-2.0-OpenSSH\r\n\r\n", -4, -1, false, ""},
      {"nothing at all", "", -4, -1, false, ""},
      {"head cut before the blank line", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", 200, -1, false, ""},
      {"saturating length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", 200, INT32_MAX, false, ""},
  };
  // One client serves every case, since read_response keeps what it parses in the reply it
  // returns.
  HttpClient client;
  for (const auto& c : cases) {
    ScriptedTransport t(c.head);
    HttpResponse r = client.read_response(t);
    EXPECT_EQ(r.status, c.status) << c.name;
    // A number too large for int must stop at INT32_MAX rather than wrap to a small or negative
    // length.
    EXPECT_EQ(r.content_length, c.length) << c.name;
    EXPECT_EQ(r.chunked, c.chunked) << c.name;
    EXPECT_STREQ(r.location.c_str(), c.location) << c.name;
  }
}

TEST(HttpReplyHead, ReadsOneByteAtATimeAndLeavesTheBody) {
  HttpClient client;
  ScriptedTransport t("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody");
  HttpResponse r = client.read_response(t);
  EXPECT_EQ(r.content_length, 4);
  // The four body bytes must still be in the transport for read_body to find.
  EXPECT_EQ(t.rest(), "body");
  // 17 bytes of status line, 19 of Content-Length and 2 of blank line, with one call each.
  EXPECT_EQ(t.calls(), 38);
}

// The filler never ends in a blank line, so the reader stops at its limit and discards even the
// complete Content-Length line before it.
TEST(HttpReplyHead, OverlongHeadGivesTheStatusOnly) {
  HttpClient client;
  std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Filler: " + std::string(70000, 'f');
  ScriptedTransport t(head);
  HttpResponse r = client.read_response(t);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_length, -1);
  // Exactly kHeadLimit bytes were taken, none beyond.
  EXPECT_EQ(t.rest().size(), head.size() - HttpClient::kHeadLimit);
}

// A failed read ends the head as a close does, and the status already received is still reported.
TEST(HttpReplyHead, FailedReadEndsTheHeadAtOnce) {
  HttpClient client;
  ScriptedTransport t("HTTP/1.1 200 OK\r\n", -1);
  HttpResponse r = client.read_response(t);
  EXPECT_EQ(r.status, 200);
  // One read per byte and one that failed; nothing retried.
  EXPECT_EQ(t.calls(), 18);
}

// Checks the stored bytes along with the result, because data that arrived before an error stays
// in the file. 7FFFFFFFFFFFFFFF is the largest size the digit loop accepts, so it fails on the
// download limit and not as malformed.
TEST(HttpChunkedBody, Framings) {
  struct {
    const char* name;
    std::string body;
    HttpClient::Body result;
    std::string stored;
  } cases[] = {
      {"extension and empty trailer", "5;name=value\r\nhello\r\n0\r\n\r\n", HttpClient::Body::Complete, "hello"},
      {"several chunks and trailers", "3\r\nabc\r\nA\r\n0123456789\r\n0\r\nX: 1\r\nY: 2\r\n\r\n",
       HttpClient::Body::Complete, "abc0123456789"},
      {"size with blanks and capitals", " 1F \r\n" + std::string(31, 'z') + "\r\n0\r\n\r\n", HttpClient::Body::Complete,
       std::string(31, 'z')},
      {"bare line feeds", "2\nhi\n0\n\n", HttpClient::Body::Complete, "hi"},
      {"trailer cut off still complete", "1\r\nq\r\n0\r\nX: 1\r\n", HttpClient::Body::Complete, "q"},
      {"empty size line", "\r\n", HttpClient::Body::Malformed, ""},
      {"size without digits", "zz\r\n", HttpClient::Body::Malformed, ""},
      {"size beyond 64 bits", "8000000000000000\r\nxx", HttpClient::Body::Malformed, ""},
      {"no line end within 8 bytes", "5\r\nhelloXXXXXXXXXXXX", HttpClient::Body::Malformed, "hello"},
      {"cut inside a chunk", "a\r\n01234", HttpClient::Body::Cut, "01234"},
      {"cut before the last chunk", "2\r\nok\r\n", HttpClient::Body::Cut, "ok"},
      {"larger than the limit", "7FFFFFFFFFFFFFFF\r\n", HttpClient::Body::TooLarge, ""},
  };
  HttpClient client;
  for (const auto& c : cases) {
    ScriptedTransport t(c.body);
    // A new file for each case, or the data of earlier cases would show up in contents().
    Sink sink;
    EXPECT_EQ(client.read_chunked_body(t, sink.file()), c.result) << c.name;
    EXPECT_EQ(sink.contents(), c.stored) << c.name;
  }
  ScriptedTransport ok("1\r\nx\r\n0\r\n\r\n");
  // With a null file the body is read and checked but not kept.
  EXPECT_TRUE(client.read_chunked(ok, nullptr));
  // The data byte arrives and the read of its line end fails; had the script ended with 0, the
  // result would be Cut.
  ScriptedTransport failing("1\r\nx", -1);
  EXPECT_EQ(client.read_chunked_body(failing, nullptr), HttpClient::Body::Failed);
}

// The script has 40 trailer lines and no blank line, so only the cap can stop the reader before
// the script runs out.
TEST(HttpChunkedBody, AtMostThirtyTwoTrailerLines) {
  std::string body = "1\r\nx\r\n0\r\n";
  for (int i = 0; i < 40; ++i) body += "T: " + std::to_string(i) + "\r\n";
  ScriptedTransport t(body);
  HttpClient client;
  EXPECT_EQ(client.read_chunked_body(t, nullptr), HttpClient::Body::Complete);
  EXPECT_EQ(t.rest().substr(0, 6), "T: 32\r");
}

TEST(HttpLengthBody, EndsAtTheLengthOrTheClose) {
  HttpClient client;
  HttpResponse sized;
  sized.status = 200;
  // Serves both the body that is longer than announced and the one that is shorter.
  sized.content_length = 4;
  {
    ScriptedTransport t("abcdEXTRA");
    Sink sink;
    EXPECT_EQ(client.read_body(t, sized, sink.file()), HttpClient::Body::Complete);
    EXPECT_EQ(sink.contents(), "abcd");
    // The last read asks only for what is missing, so the surplus stays unread.
    EXPECT_EQ(t.rest(), "EXTRA");
  }
  {
    ScriptedTransport t("ab");
    // Two of four bytes and then a close: with a length, an early end is a cut however orderly it
    // was.
    EXPECT_EQ(client.read_body(t, sized, nullptr), HttpClient::Body::Cut);
  }
  // Keeps the default length of -1, so the body runs until the peer closes.
  HttpResponse unsized;
  unsized.status = 200;
  {
    ScriptedTransport t(std::string(10000, 'u'));
    Sink sink;
    // Complete also needs ended_cleanly() to be true, which the scripted transport does not
    // override, so this relies on the answer of ITransport.
    EXPECT_EQ(client.read_body(t, unsized, sink.file()), HttpClient::Body::Complete);
    EXPECT_EQ(sink.contents().size(), 10000u);
  }
  {
    ScriptedTransport t("abc", -1);
    // A failed read must not pass for the end of a body without length.
    EXPECT_EQ(client.read_body(t, unsized, nullptr), HttpClient::Body::Failed);
  }
  // One byte less than the 10000 used below; it stays in force for the rest of the test.
  client.set_max_download(9999);
  {
    ScriptedTransport t(std::string(10000, 'u'));
    // Nothing was announced, so the limit can only be noticed while the bytes arrive.
    EXPECT_EQ(client.read_body(t, unsized, nullptr), HttpClient::Body::TooLarge);
  }
  HttpResponse big = sized;
  big.content_length = 10000;
  {
    ScriptedTransport t("");
    EXPECT_EQ(client.read_body(t, big, nullptr), HttpClient::Body::TooLarge);
    // The announced 10000 is over the limit of 9999, so the body is refused without a single
    // receive.
    EXPECT_EQ(t.calls(), 0);
  }
}

// The pair "/b/c" and "/b/" shows that the part after the last slash is replaced, while a path
// that ends in a slash is kept whole. A current URL without a path gets its slash added.
TEST(HttpRedirect, LocationResolution) {
  struct {
    const char* current;
    const char* location;
    const char* next;
  } cases[] = {
      {"http://a/b/c", "https://x/y", "https://x/y"},
      {"http://a:8/b/c", "/d/e", "http://a:8/d/e"},
      {"http://a", "/d", "http://a/d"},
      {"http://a/b/c", "d", "http://a/b/d"},
      {"http://a/b/", "d", "http://a/b/d"},
      {"http://a", "d", "http://a/d"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(HttpClient::resolve_location(c.current, c.location).c_str(), c.next) << c.current << " " << c.location;
}

// Schemes are matched in lower case only: "HTTPS" gives no transport, as does an unsupported
// scheme, while an empty one gives a plain socket.
TEST(HttpTransports, ByScheme) {
  // The temporary owner lives until the end of the whole expression, so the pointer is still valid
  // when it is cast.
  EXPECT_NE(dynamic_cast<TlsSocket*>(HttpClient::make_transport("https", nullptr).get()), nullptr);
  OwnedTransport plain = HttpClient::make_transport("http", nullptr);
  EXPECT_NE(dynamic_cast<Socket*>(plain.get()), nullptr);
  EXPECT_NE(dynamic_cast<Socket*>(HttpClient::make_transport("", nullptr).get()), nullptr);
  EXPECT_FALSE(HttpClient::make_transport("HTTPS", nullptr));
  EXPECT_FALSE(HttpClient::make_transport("ftp", nullptr));
  OwnedTransport moved = std::move(plain);
  // The source must be empty after the move, so that the transport has a single owner.
  EXPECT_FALSE(plain);
  EXPECT_TRUE(moved);
}

}  // namespace
}  // namespace tstd
