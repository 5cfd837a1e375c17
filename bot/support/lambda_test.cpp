// Tests of Lambda: where holders live, moves, copies, resets and the empty call.
#include "support/lambda.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/counting_allocator_test.h"
#include "support/string.h"

namespace tstd {
namespace {

using testing_support::CountingAllocator;

// Counts live copies of a capture, so leaks and double destruction show.
struct Tracked {
  // Shared by all instances, so a test has to set it to 0 before counting.
  static inline int live = 0;
  int value;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  // A moved-from object still counts until it is destroyed, so a move raises the count until the
  // source's destructor runs.
  Tracked(Tracked&& o) noexcept : value(o.value) { ++live; }
  ~Tracked() { --live; }
};

// On a 64-bit platform: 8 bytes of pointer, 1 of flag, 7 of padding up to the 16-byte alignment,
// and 32 of buffer.
TEST(Lambda, ObjectIsAPointerAFlagAndTheBuffer) { EXPECT_EQ(sizeof(Lambda<void()>), 48u); }

TEST(Lambda, HolderSizesDecideInlineOrHeap) {
  int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
  auto one = [p = &a] { return *p; };
  auto three = [p = &a, q = &b, r = &c] { return *p + *q + *r; };
  auto six = [p = &a, q = &b, r = &c, s = &d, t = &e, u = &f] { return *p + *q + *r + *s + *t + *u; };
  using L = Lambda<int()>;
  // The dispatch pointer takes 8 bytes and each captured pointer 8 more: 8 + 8 = 16, 8 + 24 = 32
  // and 8 + 48 = 56. The second fills the buffer exactly, the third no longer fits.
  EXPECT_EQ(L::holder_size<decltype(one)>(), 16u);
  EXPECT_EQ(L::holder_size<decltype(three)>(), 32u);
  EXPECT_EQ(L::holder_size<decltype(six)>(), 56u);

  CountingAllocator counting;
  L l1(one), l3(three);
  EXPECT_EQ(CountingAllocator::allocations, 0u);
  EXPECT_TRUE(l1.is_inline());
  EXPECT_TRUE(l3.is_inline());
  L l6(six);
  EXPECT_EQ(CountingAllocator::allocations, 1u);
  EXPECT_FALSE(l6.is_inline());
  EXPECT_EQ(l1(), 1);
  EXPECT_EQ(l3(), 6);
  EXPECT_EQ(l6(), 21);
}

TEST(Lambda, TakeFromInlineRelocatesTheCaptureAndEmptiesTheSource) {
  int base = 40;
  // Pointer, int and padding make 16 bytes of capture, 24 with the dispatch pointer, so the holder
  // is inline and take() has to move it into the other buffer.
  Lambda<int(int)> source([p = &base, k = 2](int x) { return *p + k + x; });
  ASSERT_TRUE(source.is_inline());
  Lambda<int(int)> destination;
  destination.take(source);
  EXPECT_TRUE(source.empty());
  EXPECT_FALSE(source.is_inline());
  EXPECT_TRUE(destination.is_inline());
  EXPECT_EQ(destination(0), 42);
  // The caret ties the match to the start of the error output, so nothing may be printed before
  // the message.
  EXPECT_DEATH(source(1), "^lambda: call of an empty lambda\n");
}

TEST(Lambda, TakeFromHeapKeepsTheHolderWhereItIs) {
  // The array is captured by value: 40 bytes plus the dispatch pointer exceed the 32-byte buffer.
  char big[40] = "captured";
  Lambda<size_t()> source([big] { return Strings::length(big); });
  ASSERT_FALSE(source.is_inline());
  const void* where = source.holder_address();
  CountingAllocator counting;
  Lambda<size_t()> moved(std::move(source));
  // For a heap holder take() hands over the pointer alone, so neither the address nor the
  // allocation count changes.
  EXPECT_EQ(moved.holder_address(), where);
  EXPECT_EQ(CountingAllocator::allocations, 0u);
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(moved(), 8u);
}

TEST(Lambda, EmptyStatesAndResets) {
  Lambda<void()> empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_FALSE(static_cast<bool>(empty));
  // Resetting an empty object returns at once, so repeated calls are harmless.
  empty.reset();
  empty.reset();
  EXPECT_TRUE(empty.empty());
  Lambda<void()> from_null(nullptr);
  EXPECT_TRUE(from_null.empty());
  Lambda<void()> taken;
  taken.take(empty);  // an empty source changes nothing
  EXPECT_TRUE(taken.empty());
  EXPECT_DEATH(taken(), "^lambda: call of an empty lambda\n");
}

TEST(Lambda, CallingDoesNotConsumeTheCallable) {
  int calls = 0;
  Lambda<void()> l([&calls] { ++calls; });
  l();
  l();
  EXPECT_EQ(calls, 2);
}

TEST(Lambda, SignaturesOfTheSystem) {
  Lambda<bool(int32_t)> even([](int32_t n) { return n % 2 == 0; });
  EXPECT_TRUE(even(4));
  EXPECT_FALSE(even(3));
  String seen;
  Lambda<void(const char*)> print([&seen](const char* text) { seen.append(text); });
  print("a");
  print("b");
  EXPECT_TRUE(seen.equals("ab"));
  Lambda<uint8_t*(const char*, int32_t*)> load([](const char*, int32_t* size) -> uint8_t* {
    *size = 7;
    return nullptr;
  });
  int32_t size = 0;
  EXPECT_EQ(load("x", &size), nullptr);
  EXPECT_EQ(size, 7);
}

// Inline and heap holders with owning captures: moves, copies, reassignment
// and destruction keep exactly the live captures.
TEST(Lambda, OwningCapturesAreDestroyedOnceInEveryState) {
  Tracked::live = 0;
  {
    Tracked t(5);
    String name("a name long enough to live on the heap, well past the inline room");
    Lambda<int()> small([t] { return t.value; });
    Lambda<int()> large([t, name] { return t.value + static_cast<int>(name.length()); });
    EXPECT_TRUE(small.is_inline());
    EXPECT_FALSE(large.is_inline());
    // One each for t, the capture in small and the capture in large; the temporary closures are
    // already gone.
    EXPECT_EQ(Tracked::live, 3);

    Lambda<int()> small_copy(small);
    Lambda<int()> large_copy = large;
    EXPECT_EQ(Tracked::live, 5);
    EXPECT_TRUE(small_copy.is_inline());
    EXPECT_FALSE(large_copy.is_inline());
    // Each copy owns its own block. A shared one would be released twice.
    EXPECT_NE(large_copy.holder_address(), large.holder_address());
    EXPECT_EQ(large_copy(), large());

    Lambda<int()> moved(std::move(small));
    // The move builds a capture in moved and destroys the one in small, so the total stays at 5.
    EXPECT_EQ(Tracked::live, 5);
    small_copy = std::move(large_copy);  // the old small capture goes
    // The assignment destroys the inline capture of small_copy, then takes over the heap holder of
    // large_copy without building a new capture.
    EXPECT_EQ(Tracked::live, 4);
    EXPECT_EQ(small_copy(), 5 + static_cast<int>(name.length()));
    Lambda<int()>& same = small_copy;
    // Without the identity check in operator=, reset() would destroy the callable before it could
    // be copied from itself.
    small_copy = same;  // self-assignment keeps it
    EXPECT_EQ(small_copy(), 5 + static_cast<int>(name.length()));
    large.reset();
    // Left are t, the capture in moved and the one small_copy took over.
    EXPECT_EQ(Tracked::live, 3);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Lambda, CopyOfAMoveOnlyCallableIsFatal) {
  struct MoveOnly {
    MoveOnly() = default;
    MoveOnly(MoveOnly&&) noexcept = default;
    MoveOnly(const MoveOnly&) = delete;
    void operator()() const {}
  };
  // A move-only callable is accepted because the constructor asks only that it can be called;
  // whether it can be copied matters first when a copy is made.
  Lambda<void()> l{MoveOnly{}};
  Lambda<void()> moved(std::move(l));
  moved();
  // This compiles, because copying goes through a virtual call that knows the callable's type only
  // at run time. The failure is therefore a fatal error, not a compile error.
  EXPECT_DEATH({ Lambda<void()> copy(moved); }, "^lambda: copy of a callable that cannot be copied\n");
}

}  // namespace
}  // namespace tstd
