// Upload of one file as multipart/form-data in the field "file".
#include "support/file.h"
#include "support/http_client.h"
#include "support/memory.h"
#include "support/net_platform.h"
#include "support/path.h"
#include "support/random.h"

namespace tstd {
namespace {

// The name after the last slash or backslash, with the bytes that would
// break the quoted header value replaced.
String upload_name(StringRef path) {
  // The scan runs backwards, so the first separator met is the last in the path. With none, start
  // stays 0 and the whole path is the name.
  size_t start = 0;
  for (size_t i = path.length; i > 0; --i) {
    if (path[i - 1] == '/' || path[i - 1] == '\\') {
      start = i;
      break;
    }
  }
  String name(StringRef(path.data + start, path.length - start));
  char* s = name.data();
  for (size_t i = 0; i < name.length(); ++i)
    if (s[i] == '"' || s[i] == '\r' || s[i] == '\n' || s[i] == '\\') s[i] = '_';
  return name;
}

}  // namespace

bool HttpClient::upload(StringRef url, StringRef path) {
  if (!ready_to_transfer()) return false;
  String source = Path::native(path);
  if (!detail::file_exists(source.c_str())) {
    last_status_ = kSourceMissing;
    return false;
  }

  // One absolute deadline, taken before the connection opens. The cast widens the seconds before
  // they become milliseconds, so the product cannot overflow an int.
  uint64_t deadline = detail::monotonic_ms() + static_cast<uint64_t>(transfer_limit_) * 1000u;
  Url parsed = Url::parse(url);
  OwnedTransport transport = open(parsed, deadline);
  if (!transport) return false;

  File file(source, "rb");
  if (!file.is_open()) {
    last_status_ = kFileOrReply;
    return false;
  }
  size_t size = file.size();

  Random& random = RandomInstance();
  // Each digit has its own statement because C++ leaves the evaluation order of call arguments
  // open; drawn inside assignf(), the digits could change places for the same seed.
  int d0 = random.get_int(0, 9);
  int d1 = random.get_int(0, 9);
  int d2 = random.get_int(0, 9);
  int d3 = random.get_int(0, 9);
  String boundary;
  boundary.assignf("---tstd_upload_boundary_%d%d%d%d", d0, d1, d2, d3);
  String opening;
  opening.assignf(
      "--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
      "Content-Type: application/octet-stream\r\n\r\n",
      boundary.c_str(), upload_name(path).c_str());
  String closing;
  closing.assignf("\r\n--%s--\r\n\r\n", boundary.c_str());

  HttpRequest request;
  request.method.assign("POST");
  request.url.assign(url);
  request.content_type.assignf("multipart/form-data; boundary=%s", boundary.c_str());
  // Content-Length covers all three parts. The boundary is 24 fixed characters plus 4 digits, so
  // closing adds 4 + 28 + 6 = 38 bytes even for an empty file.
  request.body_length = opening.length() + closing.length() + size;
  bool sent = send_whole(*transport.get(), write_request(request, parsed)) && send_whole(*transport.get(), opening);
  size_t left = size;
  if (sent) {
    char* block = allocate_of<char>(static_cast<size_t>(chunk_size_));
    // Exactly the announced size: a file that shrank meanwhile would leave
    // the server waiting for bytes that never come.
    while (sent && left > 0) {
      // With 4096-byte chunks a 10000-byte file goes out as 4096, 4096 and 1808.
      size_t want = left < static_cast<size_t>(chunk_size_) ? left : static_cast<size_t>(chunk_size_);
      size_t got = file.read(block, want);
      // An early end of file leaves left above zero, which is how the code after the loop
      // recognizes it.
      if (got == 0) break;
      sent = send_whole(*transport.get(), StringRef(block, got));
      left -= got;
    }
    release(block);
  }
  file.close();
  // Tested before left, since a failed send can also leave bytes over and must be reported as
  // kSendFailed.
  if (!sent) {
    last_status_ = kSendFailed;
    return false;
  }
  if (left > 0) {
    last_status_ = kFileOrReply;
    return false;
  }
  if (!send_whole(*transport.get(), closing)) {
    last_status_ = kSendFailed;
    return false;
  }
  // The status is kept even on failure, so after a 201 the caller gets false and can still read
  // 201.
  last_status_ = read_response(*transport.get()).status;
  return last_status_ == 200;
}

}  // namespace tstd
