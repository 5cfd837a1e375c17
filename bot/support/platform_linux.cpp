// Linux side of the platform layer: module path, error text, environment, fatal notice.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/platform.h"

namespace tstd {
namespace {

// Any object of this library's own static data tells the loader which module we are.
char module_anchor;

}  // namespace

String Platform::module_path() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(&module_anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr)
    return String();
  char path[PATH_MAX + 1] = {};
  // The main program's link map has an empty name; the kernel knows its file.
  if (map->l_name == nullptr || map->l_name[0] == '\0') {
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return String();
    return String(path, static_cast<size_t>(n));
  }
  if (realpath(map->l_name, path) == nullptr) return String(map->l_name);
  return String(path);
}

String Platform::last_error_text() {
  int code = errno;
  if (code == 0) return String();
  char text[512] = {};
  // The GNU strerror_r may answer a static text instead of filling ours.
  const char* message = strerror_r(code, text, sizeof text - 1);
  if (message == nullptr) return String();
  return String(message);
}

const char* Platform::env(const char* name) {
  static char value[384];
  value[0] = '\0';
  if (name == nullptr) return value;
  const char* found = std::getenv(name);
  if (found == nullptr) return value;
  size_t n = std::strlen(found);
  if (n > sizeof value - 1) n = sizeof value - 1;
  std::memcpy(value, found, n);
  value[n] = '\0';
  return value;
}

namespace detail {

// No window system is assumed: the message box becomes one captioned line.
void show_fatal_notice(const char* caption, const char* text) {
  std::fprintf(stderr, "[%.64s] %s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace detail
}  // namespace tstd
