// The operating-system description behind the User-Agent; seams for tests.
#pragma once

#include <string>
#include <string_view>

#include "internal/i18n/i18n.h"

namespace web {

// The host facts as the platform gives them, before "-" replaces blanks.
struct OSFacts {
  std::string os;        // operating system's name, first character upper case
  std::string platform;  // distribution or edition name
  std::string version;   // its version
  i18n::Error err;       // the platform call failed; the fields are empty
};

// Asks the host: uname for the system's name, os-release for the rest.
OSFacts getOSInfo();

// The facts from an os-release text and the system's name (pure).
OSFacts osInfoFrom(std::string_view osRelease, std::string_view sysname);

// The platform name without a leading "Microsoft Windows " and then without
// a leading "Windows ", first character upper-cased.
std::string platformName(std::string_view raw);

// One value of an os-release text (quotes and escapes undone); empty when
// the key is absent.
std::string osReleaseValue(std::string_view text, std::string_view key);

// Publishes facts as the description, each blank field as "-"; a failure
// stores nothing. For InitOSInfo and tests; the first store wins.
void storeOSInfo(const OSFacts& facts);

}  // namespace web
