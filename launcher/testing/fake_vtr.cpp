// A stand-in browser for the launcher's tests: records how it was started
// in its standard output, which the launcher points at the log.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// One line per value; backslashes and line breaks escaped.
std::string escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string link_of(const char* fd) {
  char buf[4096];
  const ssize_t n = ::readlink(fd, buf, sizeof buf - 1);
  return n < 0 ? std::string("?") : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("fake-vtr start\n");
  std::printf("argc=%d\n", argc);
  for (int i = 0; i < argc; ++i) std::printf("arg=%s\n", escaped(argv[i]).c_str());
  char cwd[4096];
  std::printf("cwd=%s\n", escaped(::getcwd(cwd, sizeof cwd) ? cwd : "?").c_str());
  std::printf("stdin=%s\n", escaped(link_of("/proc/self/fd/0")).c_str());
  std::printf("stdout=%s\n", escaped(link_of("/proc/self/fd/1")).c_str());
  std::printf("stderr=%s\n", escaped(link_of("/proc/self/fd/2")).c_str());
  std::printf("session-leader=%d\n", ::getsid(0) == ::getpid() ? 1 : 0);
  std::fflush(stdout);
  std::fprintf(stderr, "fake-vtr stderr line\n");
  // Held until the test releases it, to show that the launcher does not wait.
  if (const char* release = std::getenv("FAKE_VTR_RELEASE")) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::access(release, F_OK) != 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::printf("fake-vtr done\n");
  return 0;
}
