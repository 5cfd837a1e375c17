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

TEST(NetUnload, LibraryWithoutRunningThreadsUnloads) {
  void* lib = load();
  ASSERT_NE(lib, nullptr) << dlerror();
  auto holding = symbol<int (*)()>(lib, "net_probe_holding");
  EXPECT_EQ(holding(), 0);
  dlclose(lib);
  EXPECT_FALSE(still_mapped());
}

}  // namespace
