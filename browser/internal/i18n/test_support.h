// Shared helpers of the package's tests.
#pragma once

#include <cstdlib>
#include <string>

#include "internal/i18n/testing.h"

namespace i18n::test {

// Starts the package again as if the user's locale were `locale`.
inline void StartWithLocale(const std::string& locale) {
  ::setenv("LC_ALL", locale.c_str(), 1);
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
  testing::Reset();
}

}  // namespace i18n::test
