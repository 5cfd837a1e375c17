// The main of the application's tests. It ends the way the program does,
// without static destruction: the application's tasks live as long as the
// process and must never meet destroyed globals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  const int rc = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  // The check the normal exit would have made; it ends the process itself
  // when something leaked.
  __lsan_do_leak_check();
#endif
  std::fflush(nullptr);
  ::_exit(rc);
}
