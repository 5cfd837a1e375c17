// The process log: whole lines to standard error, one writer at a time.
#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

#include <unistd.h>

#include "internal/i18n/i18n.h"

namespace i18n {
namespace {

std::string LogPrefix(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &tm);
  return std::string(buf, n);
}

}  // namespace

void LogLine(std::string_view text) {
  std::string line = LogPrefix(std::time(nullptr));
  line.append(text);
  if (line.back() != '\n') line.push_back('\n');

  // Never destroyed: background tasks may still log during exit.
  static std::mutex* mu = new std::mutex;
  std::lock_guard lock(*mu);
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace i18n
