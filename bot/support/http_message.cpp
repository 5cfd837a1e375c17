// HTTP/1.1 messages: the request head, the reply head read byte by byte, and the
// two body framings streamed into a file.
#include <cstring>

#include "support/http_client.h"
#include "support/memory.h"

namespace tstd {
namespace {

// Trimmed from both ends of the status code, header values and chunk sizes.
constexpr StringRef kBlanks("\r\n\t ", 4);

// A receive buffer of the client's block size for one body.
class Block {
 public:
  // A size below 1 becomes 1, because a receive that asks for no bytes could not be told from a
  // closed peer.
  explicit Block(int size) : size_(size < 1 ? 1 : size), bytes_(allocate_of<char>(static_cast<size_t>(size_))) {}
  ~Block() { release(bytes_); }
  // A copy would release the same bytes a second time.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  char* data() { return bytes_; }
  int size() const { return size_; }

 private:
  // Must stay declared before bytes_: members are initialised in this order, and the allocation
  // reads size_.
  int size_;
  char* bytes_;
};

// A null file counts as stored, so a body can be read and measured without being kept. A short
// write gives false, which the body readers report as NotStored.
bool store(std::FILE* file, const char* bytes, size_t n) {
  return file == nullptr || std::fwrite(bytes, 1, n, file) == n;
}

// Closed and Failed stay apart because the chunked reader turns them into Cut and Failed.
enum class Line { Ok, Closed, Failed };

// One line read a byte at a time: LF ends it, CR is dropped, bytes past the
// 256th are dropped.
Line read_line(ITransport& transport, String& line) {
  line.set_length(0);
  for (;;) {
    char c;
    int n = transport.recv(&c, 1);
    if (n == 0) return Line::Closed;
    if (n < 0) return Line::Failed;
    if (c == '\n') return Line::Ok;
    // Surplus bytes are still taken from the transport, so the tail of a long line is not read as
    // the next line.
    if (c != '\r' && line.length() < 256) line.push_back(c);
  }
}

// The value of one hex digit in either case, or -1, which ends the digit loop of a chunk size.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
// unsigned, the last test refuses them.
bool passes_unescaped(char c) { return c > 0x20 && c != 0x7F && static_cast<unsigned char>(c) < 0x80; }

}  // namespace

// Escapes blanks, control bytes and bytes from 0x80 up. CR and LF become %0D%0A, so a path cannot
// end the request line early. A percent sign passes, so an existing %41 is not escaped twice.
String HttpClient::encode_path(StringRef path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String out;
  for (size_t i = 0; i < path.length; ++i) {
    char c = path[i];
    if (passes_unescaped(c)) {
      out.push_back(c);
    } else {
      // The table index needs the unsigned value: 0xC3 gives 12 and 3, hence %C3.
      auto b = static_cast<unsigned char>(c);
      char escaped[3] = {'%', kHex[b >> 4], kHex[b & 15]};
      out.append(escaped, 3);
    }
  }
  return out;
}

String HttpClient::write_request(const HttpRequest& request, const Url& url) const {
  String head;
  String target = encode_path(url.path);
  // The path comes without its leading slash, so the slash is added here and an empty path still
  // gives "/".
  head.assignf("%s /%s HTTP/1.1\r\n", request.method.c_str(), target.c_str());
  bool tls = url.scheme.equals("https");
  bool default_port = tls ? url.port.equals("443") : url.port.equals("80");
  // An IPv6 address keeps its brackets, or the port could not be told apart.
  bool bracket = url.host.find(StringRef(":", 1)) != npos;
  const char* open = bracket ? "[" : "";
  const char* close = bracket ? "]" : "";
  if (default_port) head.appendf("Host: %s%s%s\r\n", open, url.host.c_str(), close);
  else head.appendf("Host: %s%s%s:%s\r\n", open, url.host.c_str(), close, url.port.c_str());
  head.appendf("User-Agent: %s\r\n", user_agent_.c_str());
  head.append("Accept: */*\r\n");
  // The peer closes after its reply, which is what lets read_body end a body that has no length.
  head.append("Connection: close\r\n");
  if (request.body_length != 0) head.appendf("Content-Length: %zu\r\n", request.body_length);
  if (!request.content_type.empty()) head.appendf("Content-Type: %s\r\n", request.content_type.c_str());
  // Copied as it is, so each line must bring its own CRLF; otherwise the line end below would only
  // finish the last header and leave no blank line.
  if (!request.headers.empty()) head.append(request.headers);
  head.append("\r\n");
  return head;
}

// Fills the reply as far as the head can be understood. Without a version and a space after it the
// defaults stay; without a closing blank line only the status is set.
HttpResponse HttpClient::read_response(ITransport& transport) const {
  HttpResponse response;
  String head;
  head.ensure_capacity(static_cast<size_t>(chunk_size_), 0);
  // One byte per call, so no byte of the body is taken. The first read that
  // brings nothing ends the head: a closed peer has no more to say, and a
  // time-out has already waited the whole time-out.
  while (head.length() < kHeadLimit) {
    char c;
    if (transport.recv(&c, 1) <= 0) break;
    head.push_back(c);
    if (head.view().ends_with(StringRef("\r\n\r\n", 4))) break;
  }

  StringRef text = head.view();
  // Searched for anywhere, so noise before the status line is skipped.
  size_t version = text.find(StringRef("HTTP/1.", 7));
  if (version == npos) return response;
  size_t space = text.find(' ', version);
  if (space == npos) return response;
  size_t code_length = text.length - space - 1;
  if (code_length > 3) code_length = 3;
  response.status = StringRef(text.data + space + 1, code_length).trim(kBlanks).to_int();

  size_t blank = text.find(StringRef("\r\n\r\n", 4));
  if (blank == npos) return response;
  size_t line = text.find(StringRef("\r\n", 2), version);
  if (line == npos) return response;
  size_t at = line + 2;
  // Keeps the CRLF of the last header line inside the range. With no headers, as in "HTTP/1.1 404
  // Not Found", blank and line are both 22, at and end both 24, and the loop does not run.
  size_t end = blank + 2;
  while (at < end) {
    size_t next = text.find(StringRef("\r\n", 2), at);
    if (next == npos || next > end) next = end;
    StringRef header(text.data + at, next - at);
    at = next + 2;
    size_t colon = header.find(':');
    if (colon == npos) continue;
    // Not trimmed, so a name with a blank before the colon matches none of the names below.
    StringRef name(header.data, colon);
    StringRef value = StringRef(header.data + colon + 1, header.length - colon - 1).trim(kBlanks);
    if (Strings::iequals(name, "Content-Length")) {
      response.content_length = value.to_int();
    } else if (Strings::iequals(name, "Location")) {
      response.location.assign(value);
    } else if (Strings::iequals(name, "Transfer-Encoding")) {
      String coding(value);
      // The search below is case-sensitive, and the coding may stand in a list such as "gzip,
      // CHUNKED".
      coding.lowercase();
      response.chunked = coding.find(StringRef("chunked", 7)) != npos;
    }
  }
  return response;
}

// Chunked framing wins over a length. A missing or zero length means reading until the peer
// closes.
HttpClient::Body HttpClient::read_body(ITransport& transport, const HttpResponse& head, std::FILE* file) const {
  if (head.chunked) return read_chunked_body(transport, file);
  int64_t expected = head.content_length > 0 ? head.content_length : -1;
  // An announced length over the limit is refused before anything is received.
  if (expected > 0 && static_cast<uint64_t>(expected) > max_download_) return Body::TooLarge;
  Block block(chunk_size_);
  int64_t total = 0;
  for (;;) {
    if (expected > 0 && total >= expected) return Body::Complete;
    int want = block.size();
    // Bytes after the announced length stay in the transport.
    if (expected > 0 && expected - total < want) want = static_cast<int>(expected - total);
    int n = transport.recv(block.data(), want);
    // Without a length only an orderly end of the stream ends the body.
    if (n == 0) return expected > 0 || !transport.ended_cleanly() ? Body::Cut : Body::Complete;
    if (n < 0) return Body::Failed;
    // Checked before storing, so the file never grows past the limit; reaching it exactly is
    // allowed.
    if (static_cast<uint64_t>(total + n) > max_download_) return Body::TooLarge;
    if (!store(file, block.data(), static_cast<size_t>(n))) return Body::NotStored;
    total += n;
  }
}

bool HttpClient::read_chunked(ITransport& transport, std::FILE* file) const {
  return read_chunked_body(transport, file) == Body::Complete;
}

// Repeats size line, data and line end until a chunk of size 0. Data stored before an error stays
// in the file, so the caller must go by the result.
HttpClient::Body HttpClient::read_chunked_body(ITransport& transport, std::FILE* file) const {
  Block block(chunk_size_);
  String line;
  uint64_t total = 0;
  for (;;) {
    Line got = read_line(transport, line);
    if (got != Line::Ok) return got == Line::Closed ? Body::Cut : Body::Failed;
    if (line.empty()) return Body::Malformed;
    StringRef size_text = line.view();
    size_t extension = size_text.find(';');
    if (extension != npos) size_text.length = extension;
    size_text = size_text.trim(kBlanks);
    uint64_t size = 0;
    size_t digits = 0;
    for (; digits < size_text.length; ++digits) {
      int v = hex_value(size_text[digits]);
      if (v < 0) break;
      // Keeps size within INT64_MAX: 7FFFFFFFFFFFFFFF passes, while 8000000000000000 fails at its
      // last digit, before the multiplication.
      if (size > (static_cast<uint64_t>(INT64_MAX) - static_cast<uint64_t>(v)) / 16) return Body::Malformed;
      size = size * 16 + static_cast<uint64_t>(v);
    }
    // Without this, "zz" would count as size 0 and pass for the last chunk.
    if (digits == 0) return Body::Malformed;

    if (size == 0) {
      // Trailer lines up to an empty one; the body itself is complete.
      for (int i = 0; i < 32; ++i) {
        if (read_line(transport, line) != Line::Ok || line.empty()) break;
      }
      return Body::Complete;
    }
    // Uses the announced size, so nothing of a chunk that would cross the limit is stored.
    if (size > max_download_ || total + size > max_download_) return Body::TooLarge;
    uint64_t left = size;
    while (left > 0) {
      // Compared in 64 bits before narrowing to int, and capped so that the line end after the
      // data is left for the loop below.
      int want = left < static_cast<uint64_t>(block.size()) ? static_cast<int>(left) : block.size();
      int n = transport.recv(block.data(), want);
      if (n == 0) return Body::Cut;
      if (n < 0) return Body::Failed;
      if (!store(file, block.data(), static_cast<size_t>(n))) return Body::NotStored;
      left -= static_cast<uint64_t>(n);
    }
    total += size;
    // The line end after the chunk's data, within 8 bytes.
    bool found = false;
    for (int i = 0; i < 8 && !found; ++i) {
      char c;
      int n = transport.recv(&c, 1);
      if (n == 0) return Body::Cut;
      if (n < 0) return Body::Failed;
      found = c == '\n';
    }
    if (!found) return Body::Malformed;
  }
}

// A location with "://" is taken whole, one with a leading slash replaces the path, and anything
// else replaces what follows the last slash of the path.
String HttpClient::resolve_location(StringRef current, StringRef location) {
  if (location.find(StringRef("://", 3)) != npos) return String(location);
  size_t scheme = current.find(StringRef("://", 3));
  // Starts after "://", so the slashes of the scheme are not taken for the path.
  size_t authority = scheme == npos ? 0 : scheme + 3;
  String next;
  if (!location.empty() && location[0] == '/') {
    size_t slash = current.find('/', authority);
    next.assign(current.data, slash == npos ? current.length : slash);
  } else {
    size_t last = npos;
    // i stays one above the index it tests, since an unsigned counter cannot go below zero.
    for (size_t i = current.length; i > authority; --i) {
      if (current[i - 1] == '/') {
        last = i - 1;
        break;
      }
    }
    if (last == npos) {
      next.assign(current);
      next.push_back('/');
    } else {
      next.assign(current.data, last + 1);
    }
  }
  next.append(location);
  return next;
}

}  // namespace tstd
