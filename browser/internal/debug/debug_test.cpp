// The diagnostic event log stays switched off.
#include "internal/debug/debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Debug, SwitchedOff) {
  static_assert(!debug::Enabled());
  bool built = false;
  auto expensive = [&] {
    built = true;
    return std::string("127.0.0.1:27015");
  };
  // The way callers use it: nothing is built while the log is off.
  if (debug::Enabled()) debug::Log("scan.refresh_server", "tab", "internet", "addr", expensive());
  debug::Log("scan.refresh_server", "tab", "internet", "addr", "127.0.0.1:27015");
  EXPECT_FALSE(built);
}

}  // namespace
