// Outside input: what any local process sends to the activation port. The
// bytes go through a real stream socket and the instance's own reader with
// its 4096-byte cap; a request that is taken must survive its own message.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "internal/app/instance/instance.h"
#include "internal/app/instance/socket.h"

namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Enough past the cap to show it holds; the socket buffer takes it whole.
  if (size > 3 * instance::kMaxMessage) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  instance::detail::Fd reader(fds[0]), writer(fds[1]);
  if (size > 0 && ::write(writer.get(), data, size) != static_cast<ssize_t>(size)) std::abort();
  ::shutdown(writer.get(), SHUT_WR);
  const std::string got = instance::detail::readUpTo(reader.get(), instance::kMaxMessage,
                                                     instance::detail::Clock::now() + instance::kServerReadTimeout);
  const size_t want = size < instance::kMaxMessage ? size : instance::kMaxMessage;
  if (got.size() != want || (want > 0 && std::memcmp(got.data(), data, want) != 0)) std::abort();

  const std::string expected = "ACTIVATE " + std::string(kToken);
  const std::optional<instance::Request> r = instance::readActivation(got, expected);
  if (!r) return 0;
  const std::string_view first = std::string_view(got).substr(0, got.find('\n'));
  if (first != expected) std::abort();
  // What this request's sender would have written reads back the same.
  const std::optional<std::string> msg = instance::activateMessage(kToken, *r);
  if (!msg) return 0;  // a text the writer refuses (not valid UTF-8)
  const std::optional<instance::Request> back = instance::readActivation(*msg, expected);
  if (!back || !(*back == *r)) std::abort();
  return 0;
}
