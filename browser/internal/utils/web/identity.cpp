// The operating-system description, collected once and published whole.
#include "internal/utils/web/identity.h"

#include <sys/utsname.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "internal/utils/text.h"
#include "internal/utils/web/web.h"

namespace web {
namespace {

// Turns the uname result and the text of an os-release file into three strings, publishes them
// through an atomic pointer and appends them to the User-Agent. InitOSInfo runs getOSInfo, whose
// facts come from osInfoFrom and then go to storeOSInfo, the one place that sets g_description.
// buildUserAgent only loads that pointer, so it can run before, during or after publication and
// leaves out the parenthesised part while the pointer is null. CanonicalHeaderKey shares no state
// with the rest.
struct osDescription {
  std::string os, platform, version;
};

// Written once, never freed: requests on other threads read it without a lock.
std::atomic<const osDescription*> g_description{nullptr};

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Control characters would break the header line; a tab or line break counts
// as a blank.
std::string headerSafe(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the "< 0x20"
    // test, so non-ASCII names would turn into blanks without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) out.push_back(' ');
    else out.push_back(c);
  }
  return out;
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string platformName(std::string_view raw) {
  // The two checks run in sequence, not as alternatives: "Microsoft Windows Windows 10 Pro" loses
  // 18 characters, then 8, and leaves "10 Pro".
  if (startsWith(raw, "Microsoft Windows ")) raw.remove_prefix(18);
  if (startsWith(raw, "Windows ")) raw.remove_prefix(8);
  return utils::UpperFirstCharacter(raw);
}

std::string osReleaseValue(std::string_view text, std::string_view key) {
  std::string found;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without the npos case, nl + 1 would wrap to 0 and the loop would read the same last line
    // forever.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    line = utils::TrimSpace(line);
    // The '=' must follow the key directly, so VERSION does not match a VERSION_ID line; the size
    // test keeps line[key.size()] in range.
    if (!startsWith(line, key) || line.size() <= key.size() || line[key.size()] != '=') continue;
    std::string_view v = line.substr(key.size() + 1);
    std::string value;
    if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
      const char q = v.front();
      for (size_t i = 1; i < v.size() && v[i] != q; ++i) {
        // Inside double quotes a backslash makes the next character literal, so \" adds a quote
        // without ending the value. A backslash with nothing after it is kept.
        if (q == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
        value.push_back(v[i]);
      }
    } else {
      value = std::string(v);
    }
    found = std::move(value);  // a later assignment wins, as in a shell
  }
  return found;
}

OSFacts osInfoFrom(std::string_view osRelease, std::string_view sysname) {
  OSFacts f;
  f.os = utils::UpperFirstCharacter(headerSafe(sysname));
  std::string name = osReleaseValue(osRelease, "NAME");
  if (name.empty()) name = std::string(sysname);
  f.platform = platformName(headerSafe(name));
  f.version = headerSafe(osReleaseValue(osRelease, "VERSION_ID"));
  return f;
}

OSFacts getOSInfo() {
  utsname u{};
  if (::uname(&u) != 0) {
    OSFacts f;
    f.err = i18n::NewError(std::string("uname: ") + std::strerror(errno));
    return f;
  }
  std::string release = readFile("/etc/os-release");
  if (release.empty()) release = readFile("/usr/lib/os-release");
  return osInfoFrom(release, u.sysname);
}

void storeOSInfo(const OSFacts& facts) {
  if (facts.err) return;
  auto* d = new osDescription{utils::OrDash(facts.os), utils::OrDash(facts.platform), utils::OrDash(facts.version)};
  const osDescription* expected = nullptr;
  // The exchange succeeds only while the pointer is null, so a later caller deletes its own copy
  // and readers keep a valid object. Its release half pairs with the acquire load in
  // buildUserAgent, which makes the strings visible along with the pointer.
  if (!g_description.compare_exchange_strong(expected, d, std::memory_order_acq_rel)) delete d;
}

void InitOSInfo() {
  static std::once_flag once;
  // Concurrent callers wait here until the first one finishes. A failed getOSInfo also uses up the
  // flag, so it is not retried.
  std::call_once(once, [] { storeOSInfo(getOSInfo()); });
}

std::string buildUserAgent() {
  std::string ua = "Quivar/";
  ua += kVersion;
  if (const osDescription* d = g_description.load(std::memory_order_acquire)) {
    ua += " (" + d->os + "; " + d->platform + "; " + d->version + ")";
  }
  return ua;
}

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

}  // namespace web
