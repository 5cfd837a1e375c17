// Where the running executable is, on Linux.
#include <unistd.h>
#include <climits>
#include <cstdlib>

#include "internal/config/store/files_internal.h"

namespace store {

// Builds the path from readlink's returned length, as readlink writes no terminating zero, then
// copies and frees the string that realpath allocates.
std::optional<std::string> executablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  std::string path(buf, static_cast<size_t>(n));
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  return path;
}

}  // namespace store
