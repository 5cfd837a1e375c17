// Time on a server as the players dialog shows it.
#include <algorithm>
#include <cstdio>

#include "internal/model/model.h"

namespace model {

std::string FormatPlayTime(float seconds) {
  // Held below 1000 hours so the text never grows past 999:59:59.
  const long total = seconds > 0 ? static_cast<long>(std::min<double>(seconds, 3599999.0)) : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, total % 3600 / 60, total % 60);
  return buf;
}

}  // namespace model
