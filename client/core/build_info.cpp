// The build date and build texts of this client.
#include "core/build_info.h"

#include <cstdio>
#include <cstring>

namespace {
// Formats the fixed build date once into a static buffer and returns constant texts for the other
// build details.
constexpr const char* kBuildDate = "2026-11-15";
constexpr const char* kFallbackDate = "Nov 15 2026";
}  // namespace

void FormatBuildDate(const char* isoDate, char out[16]) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int year = 0, month = 0, day = 0;
  // All three numbers must parse and lie in range; a null or malformed date takes the fallback
  // text.
  if (isoDate && std::sscanf(isoDate, "%d-%d-%d", &year, &month, &day) == 3 && year > 1900 && year <= 9999 &&
      month >= 1 && month <= 12 && day >= 1 && day <= 31) {
    // A one-digit day is padded with a space: "2026-3-5" becomes "Mar  5 2026", 11 characters plus
    // the terminator.
    std::snprintf(out, 16, "%s %2d %04d", kMonths[month - 1], day, year);
  } else {
    std::snprintf(out, 16, "%s", kFallbackDate);
  }
}

const char* BuildInfo_DateText() {
  static char text[16];
  static bool done = false;
  if (!done) {
    FormatBuildDate(kBuildDate, text);
    done = true;
  }
  return text;
}

const char* BuildInfo_Commit() { return "70b5443"; }
const char* BuildInfo_Branch() { return "fixes"; }
const char* BuildInfo_Platform() { return "win32"; }
const char* BuildInfo_Arch() { return "amd64"; }
