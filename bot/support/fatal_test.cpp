// Tests of the fatal path, guarded allocation and the platform layer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "support/fatal.h"
#include "support/memory.h"
#include "support/platform.h"
#include "support/string.h"

namespace tstd {
namespace {

// A regular expression matching exactly the given text.
std::string literal(const std::string& text) {
  // Puts a backslash before each character that has a meaning in a regular expression, so
  // "Array::at()" becomes "Array::at\(\)" and its parentheses match themselves.
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// What a fatal error leaves on standard error: the line, then the notice line
// that stands in for the message box, captioned with the product name.
std::string fatal_output(const std::string& text, const std::string& caption = "") {
  // The text appears twice because fatal_error prints it and then the notice repeats it after the
  // caption. The death macros look for a match anywhere in the output, so "^" and "$" are needed
  // to reject extra lines.
  return "^" + literal(text + "\n[" + caption + "] " + text + "\n") + "$";
}

TEST(FatalError, WritesTheLineAndAnEmptyCaptionedNoticeBeforeStartUp) {
  EXPECT_DEATH(fatal_error("Something broke"), fatal_output("Something broke"));
}

TEST(FatalError, CaptionsTheNoticeWithTheProductName) {
  // The statement of a death test runs in a child process, so the name written here doesn't reach
  // the parent, whose record PlatformRecord checks later.
  EXPECT_DEATH(
      {
        Strings::copy_bounded(platform().name, "Trevin", sizeof platform().name);
        fatal_error("Array::at() index out of range");
      },
      fatal_output("Array::at() index out of range", "Trevin"));
}

TEST(FatalError, EndsTheProcessByAbort) { EXPECT_EXIT(fatal_error("x"), testing::KilledBySignal(SIGABRT), ""); }

TEST(NextPowerOfTwo, Table) {
  // Exact powers stay as they are and 12 rises to 16. Above 2^63 no larger power fits in size_t,
  // so the result saturates at SIZE_MAX.
  struct Case {
    size_t in, out;
  } cases[] = {
      {0, 1},
      {1, 1},
      {2, 2},
      {3, 4},
      {12, 16},
      {16, 16},
      {17, 32},
      {size_t{1} << 63, size_t{1} << 63},
      {(size_t{1} << 63) + 1, SIZE_MAX},
      {SIZE_MAX, SIZE_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(next_power_of_two(c.in), c.out) << c.in;
}

TEST(Allocation, OverflowingCountsAreFatalBeforeAnyAllocation) {
  // SIZE_MAX / 8 + 1 is 2^61, and 2^61 * 8 wraps to 0, so an unchecked product would ask for no
  // bytes at all.
  EXPECT_DEATH(allocate(SIZE_MAX / 8 + 1, 8), fatal_output("Requested allocation size overflows. Closing down."));
  // Here the product wraps to 4 rather than 0, so a check for a zero product alone would miss it.
  EXPECT_DEATH(reallocate(nullptr, SIZE_MAX / 20 + 1, 20),
               fatal_output("Requested reallocation size overflows. Closing down."));
}

TEST(Allocation, ReallocationToZeroReleasesAndGivesNull) {
  void* block = allocate(10, 4);
  // The block is gone after this call, so the test must not release it again.
  EXPECT_EQ(reallocate(block, 0, 4), nullptr);
}

TEST(Allocation, ReallocationKeepsTheContents) {
  char* block = allocate_of<char>(4);
  std::memcpy(block, "abc", 4);
  // Growing may move the block, so the old pointer is overwritten at once and only the returned
  // one is used.
  block = reallocate_of<char>(block, 4096);
  EXPECT_STREQ(block, "abc");
  release(block);
}

void* refuse(size_t) { return nullptr; }
void* refuse_grow(void*, size_t) { return nullptr; }
void plain_free(void* p) { std::free(p); }
// The first two hooks report failure by returning null, as an exhausted heap would.
const AllocatorHooks failing = {refuse, refuse_grow, plain_free};

TEST(Allocation, FailureNamesTheByteCount) {
  // The hooks are installed inside the statement, so only the child gets an allocator that fails.
  EXPECT_DEATH(
      {
        set_allocator_hooks(&failing);
        allocate(360, 1);
      },
      fatal_output("Failed to allocate 360 bytes of memory. Closing down."));
  EXPECT_DEATH(
      {
        void* block = allocate(10, 1);
        set_allocator_hooks(&failing);
        reallocate(block, 90, 4);
      },
      fatal_output("Failed to reallocate 360 bytes of memory. Closing down."));
}

TEST(PlatformRecord, DescribesThisLinuxBuild) {
  const Platform& p = platform();
  EXPECT_FALSE(p.windows);
  EXPECT_TRUE(p.second_desktop);
  EXPECT_TRUE(p.x64);
  EXPECT_TRUE(p.simd);
  EXPECT_FALSE(p.mobile_a || p.mobile_b || p.handheld);
  EXPECT_FALSE(p.arm || p.ppc || p.riscv || p.other_cpu);
  // Holds only while nothing in this process has set the product name.
  EXPECT_STREQ(p.name, "");
}

TEST(PlatformEnv, GivesTheValueCutAt383BytesAndEmptyWhenUnset) {
  std::string big(500, 'v');
  // A distinct first byte shows that the cut keeps the start of the value and drops its tail.
  big[0] = 'A';
  ASSERT_EQ(setenv("TSTD_TEST_BIG", big.c_str(), 1), 0);
  ASSERT_EQ(setenv("TSTD_TEST_SMALL", "1", 1), 0);
  unsetenv("TSTD_TEST_UNSET");
  EXPECT_EQ(std::string(Platform::env("TSTD_TEST_BIG")), big.substr(0, 383));
  EXPECT_STREQ(Platform::env("TSTD_TEST_SMALL"), "1");
  // Keeps the raw pointer on purpose. The next call refills the same buffer, so a caller that
  // needs a value for longer must copy it, as the std::string above does.
  const char* shared = Platform::env("TSTD_TEST_UNSET");
  EXPECT_STREQ(shared, "");
  // One buffer serves every call.
  EXPECT_EQ(Platform::env("TSTD_TEST_SMALL"), shared);
}

TEST(PlatformModulePath, IsTheProgramFileForCodeLinkedIntoIt) {
  // readlink writes no terminator, so the zeroed array with one spare byte supplies it.
  char exe[PATH_MAX + 1] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, PATH_MAX), 0);
  EXPECT_STREQ(Platform::module_path().c_str(), exe);
}

TEST(PlatformModulePath, IsTheLibraryFileForCodeInASharedLibrary) {
  void* lib = dlopen(TSTD_MODULE_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // The lookup is made from code inside the library, so the path must name the library and not the
  // test program.
  auto probe = reinterpret_cast<size_t (*)(char*, size_t)>(dlsym(lib, "tstd_probe_module_path"));
  ASSERT_NE(probe, nullptr);
  char path[PATH_MAX + 1] = {};
  size_t n = probe(path, sizeof path);
  char expected[PATH_MAX + 1] = {};
  ASSERT_NE(realpath(TSTD_MODULE_PROBE, expected), nullptr);
  EXPECT_EQ(n, std::strlen(expected));
  EXPECT_STREQ(path, expected);
  EXPECT_NE(std::string(path).find("libtstd_module_probe.so"), std::string::npos);
  dlclose(lib);
}

TEST(PlatformLastError, EmptyWithoutAPendingErrorAndTheSystemTextOtherwise) {
  // errno is set right before each call, since library calls in between could change it.
  errno = 0;
  EXPECT_TRUE(Platform::last_error_text().empty());
  errno = ENOENT;
  EXPECT_STREQ(Platform::last_error_text().c_str(), "No such file or directory");
}

}  // namespace
}  // namespace tstd
