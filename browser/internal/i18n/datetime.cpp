// Dates and times by a layout that spells the reference moment
// 2 January 2006, 15:04:05 the way a language writes dates.
#include <cstdio>
#include <ctime>

#include "internal/i18n/i18n.h"

namespace i18n {
namespace {

// Expands a date layout in one left-to-right pass: a recognised piece of the reference moment is
// replaced by the matching field of the given time, and other bytes are copied unchanged. The
// overload for a clock time converts it to local calendar fields first, then hands over to the
// pass.
void Two(std::string& out, int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  out += buf;
}

}  // namespace

std::string FormatDateTime(std::string_view layout, const std::tm& t) {
  std::string out;
  out.reserve(layout.size() + 8);
  for (size_t i = 0; i < layout.size();) {
    const std::string_view rest = layout.substr(i);
    if (rest.starts_with("2006")) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d", t.tm_year + 1900);
      out += buf;
      i += 4;
      continue;
    }
    if (rest.size() >= 2) {
      const std::string_view tok = rest.substr(0, 2);
      // Stays -1 when no token matches. Zero has to count as a match, since midnight gives hour 0
      // and must print "00".
      int value = -1;
      if (tok == "02") value = t.tm_mday;
      else if (tok == "01") value = t.tm_mon + 1;
      else if (tok == "15") value = t.tm_hour;
      else if (tok == "04") value = t.tm_min;
      else if (tok == "05") value = t.tm_sec;
      if (value >= 0) {
        Two(out, value);
        i += 2;
        continue;
      }
    }
    out.push_back(layout[i]);
    ++i;
  }
  return out;
}

std::string FormatDateTime(std::string_view layout, std::chrono::system_clock::time_point when) {
  // Fractions of a second are lost here; the layout has no token for them.
  const std::time_t secs = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return FormatDateTime(layout, tm);
}

}  // namespace i18n
