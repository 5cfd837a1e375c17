// Unloading the library while its detached network threads still run.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

void* load() { return dlopen(TSTD_NET_PROBE, RTLD_NOW | RTLD_LOCAL); }

bool still_mapped() {
  void* again = dlopen(TSTD_NET_PROBE, RTLD_NOW | RTLD_NOLOAD);
  if (again == nullptr) return false;
  dlclose(again);
  return true;
}

template <class F>
F symbol(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

TEST(NetUnload, AbandonedLookupKeepsTheLibraryMappedUntilItEnds) {
  void* lib = load();
  ASSERT_NE(lib, nullptr) << dlerror();
  auto abandon = symbol<int (*)(int)>(lib, "net_probe_abandon_lookup");
  auto holding = symbol<int (*)()>(lib, "net_probe_holding");
  ASSERT_NE(abandon, nullptr);
  EXPECT_EQ(abandon(700), 1);
  EXPECT_EQ(holding(), 1);
  dlclose(lib);
  // Its code is still there for the sleeping look-up thread to return into.
  EXPECT_TRUE(still_mapped());
  // A crash here would end this test's process.
  std::this_thread::sleep_for(1500ms);
  SUCCEED();
}

TEST(NetUnload, SupersededCheckKeepsTheLibraryMappedUntilItEnds) {
  void* lib = load();
  ASSERT_NE(lib, nullptr) << dlerror();
  auto supersede = symbol<void (*)(int)>(lib, "net_probe_supersede_check");
  ASSERT_NE(supersede, nullptr);
  supersede(700);
  dlclose(lib);
  EXPECT_TRUE(still_mapped());
  std::this_thread::sleep_for(2500ms);
  SUCCEED();
}

// A finished look-up's thread is gone when the answer is back: an unload right after it is not put off (the
// library's own teardown would then wait for the process's end).
TEST(NetUnload, ALibraryWhoseLookupFinishedUnloadsAtOnce) {
  for (int round = 0; round < 20; ++round) {
    void* lib = load();
    ASSERT_NE(lib, nullptr) << dlerror();
    auto lookup = symbol<int (*)()>(lib, "net_probe_quick_lookup");
    auto holding = symbol<int (*)()>(lib, "net_probe_holding");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup(), 1) << round;
    EXPECT_EQ(holding(), 0) << round;
    dlclose(lib);
    ASSERT_FALSE(still_mapped()) << round;
  }
}

TEST(NetUnload, LibraryWithoutRunningThreadsUnloads) {
  void* lib = load();
  ASSERT_NE(lib, nullptr) << dlerror();
  auto holding = symbol<int (*)()>(lib, "net_probe_holding");
  EXPECT_EQ(holding(), 0);
  dlclose(lib);
  EXPECT_FALSE(still_mapped());
}

}  // namespace
