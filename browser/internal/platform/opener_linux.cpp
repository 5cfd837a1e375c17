// Opening a URI through the desktop's opener, started directly with the URI
// as its one argument so that no shell ever reads it.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "internal/platform/platform.h"
#include "internal/platform/spawn_linux.h"
#include "internal/utils/guard.h"

namespace platform {
namespace {

// Waits up to `wait` for the child to end. True with its status when it
// did; false when it still runs.
bool waitBounded(pid_t pid, std::chrono::milliseconds wait, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const int fd = detail::PidfdOpen(pid);
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
    }
  }
  if (fd >= 0) ::close(fd);
  return true;
}

}  // namespace

i18n::Error OpenURI(std::string_view uri) { return OpenURIWith("xdg-open", uri); }

i18n::Error OpenURIWith(const std::string& opener, std::string_view uri, std::chrono::milliseconds wait) {
  // A leading "-" would be read as one of the opener's options.
  if (uri.empty() || uri.front() == '-' || uri.find('\0') != std::string_view::npos)
    return i18n::NewError("not a URI: " + std::string(uri));
  pid_t pid = 0;
  const bool search = opener.find('/') == std::string::npos;
  if (int rc = detail::Spawn(opener, search, {opener, std::string(uri)}, "", &pid); rc != 0)
    return i18n::NewError(opener + ": " + std::strerror(rc));
  int status = 0;
  if (!waitBounded(pid, wait, status)) {
    // Still running: the link is handed over; collect the exit later.
    utils::SafeGo([pid] { detail::WaitChild(pid); });
    return nullptr;
  }
  if (status == -1) return i18n::NewError(opener + ": exit not known");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return nullptr;
  if (WIFEXITED(status)) return i18n::NewError(opener + ": exit status " + std::to_string(WEXITSTATUS(status)));
  return i18n::NewError(opener + ": ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace platform
