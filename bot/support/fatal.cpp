// The fatal path: standard error first, then the platform's notice, then abort.
#include "support/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "support/platform.h"

namespace tstd {

[[noreturn]] void fatal_error(const char* message) {
  if (message == nullptr) message = "";
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  detail::show_fatal_notice(platform().name, message);
  std::abort();
}

}  // namespace tstd
