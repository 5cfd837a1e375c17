// Tests of Array, SmallArray and UniquePtr: growth tables, relocation, aliasing
// and the fatal misuse texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/array.h"
#include "support/string.h"
#include "support/unique_ptr.h"

namespace tstd {
namespace {

using HalfArray = Array<int, Growth::HalfAgain>;

// Pushes 0 to count - 1 behind whatever the array already holds and records each new capacity, so
// a second call on the same array continues its growth. The pushed values restart at 0 on each
// call.
std::vector<size_t> capacities_while_appending(auto& array, size_t count) {
  std::vector<size_t> seen;
  for (size_t i = 0; i < count; ++i) {
    size_t before = array.capacity();
    EXPECT_TRUE(array.push(static_cast<int>(i)));
    if (array.capacity() != before) seen.push_back(array.capacity());
  }
  return seen;
}

TEST(ArrayGrowth, PowerOfTwoStartsAtTwelve) {
  Array<int> a;
  // A push into a full array needs length + 1 slots: 13 gives 16, 17 gives 32, 33 gives 64 and 65
  // gives 128. The first growth takes the floor of 12 instead.
  EXPECT_EQ(capacities_while_appending(a, 70), (std::vector<size_t>{12, 16, 32, 64, 128}));
  for (size_t i = 0; i < 70; ++i) EXPECT_EQ(a[i], static_cast<int>(i));
  Array<int> r;
  // A request for no room returns before any allocation, so the data pointer stays null.
  EXPECT_TRUE(r.reserve(0));
  EXPECT_EQ(r.data(), nullptr);
  EXPECT_TRUE(r.reserve(100));
  EXPECT_EQ(r.capacity(), 128u);
  Array<int> small;
  // Five elements round up to 8, which the minimum of 12 then overrides.
  EXPECT_TRUE(small.reserve(5));
  EXPECT_EQ(small.capacity(), 12u);
}

TEST(ArrayGrowth, HalfAgainStartsAtFour) {
  HalfArray a;
  // The step is half the capacity but at least 4: 0+4, 4+4, 8+4, 12+6, 18+9, 27+13. The 28th push
  // causes the last one.
  EXPECT_EQ(capacities_while_appending(a, 28), (std::vector<size_t>{4, 8, 12, 18, 27, 40}));
  HalfArray r;
  // The half-again step from zero would give only 4, so the capacity becomes exactly what was
  // asked for.
  EXPECT_TRUE(r.reserve(100));
  EXPECT_EQ(r.capacity(), 100u);
  HalfArray full;
  EXPECT_TRUE(full.reserve(12));
  EXPECT_TRUE(full.resize(12));
  EXPECT_TRUE(full.reserve(1));
  EXPECT_EQ(full.capacity(), 18u);
}

TEST(ArrayGrowth, SmallArraysStayInlineThenGrowHalfAgain) {
  SmallArray<int, 64> s;
  EXPECT_TRUE(s.is_inline());
  EXPECT_EQ(s.capacity(), 64u);
  EXPECT_EQ(capacities_while_appending(s, 64), std::vector<size_t>{});
  EXPECT_TRUE(s.is_inline());
  // These pushes start at length 64 and end at 216. The steps are 64+32, 96+48 and 144+72, so the
  // last block ends exactly full.
  EXPECT_EQ(capacities_while_appending(s, 152), (std::vector<size_t>{96, 144, 216}));
  EXPECT_FALSE(s.is_inline());
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(s[i], static_cast<int>(i));
  // Shrinking never brings the elements back inside.
  s.resize(10);
  // The ten elements would fit the 64 inline slots, yet they are relocated to a new heap block of
  // exactly ten.
  EXPECT_TRUE(s.shrink_to_fit());
  EXPECT_FALSE(s.is_inline());
  EXPECT_EQ(s.capacity(), 10u);
  SmallArray<int, 33> clients;
  // Odd capacities halve downwards: 33+16, 49+24, 73+36.
  EXPECT_EQ(capacities_while_appending(clients, 100), (std::vector<size_t>{49, 73, 109}));
}

TEST(ArrayGrowth, UnrepresentableCountsAnswerFalseAndChangeNothing) {
  Array<int> a = {1, 2, 3};
  size_t capacity = a.capacity();
  // Three elements plus SIZE_MAX would wrap, so the request is refused before the sum is formed.
  // The resize below asks for SIZE_MAX - 3 more, which does not wrap but exceeds max_count().
  EXPECT_FALSE(a.reserve(SIZE_MAX));
  EXPECT_FALSE(a.resize(SIZE_MAX));
  // Index SIZE_MAX needs its own check because index + 1 would wrap to zero.
  EXPECT_FALSE(a.set(SIZE_MAX, 9));
  EXPECT_EQ(a.length(), 3u);
  EXPECT_EQ(a.capacity(), capacity);
  EXPECT_EQ(Array<char>::max_count(), 0x7FFFFFFFFFFFFFFFull);
  EXPECT_EQ(Array<int>::max_count(), 0x1FFFFFFFFFFFFFFFull);
  struct Link {
    char bytes[20];
  };
  EXPECT_EQ(Array<Link>::max_count(), 0x666666666666666ull);
}

// Counts constructions and destructions so relocation can be checked.
struct Tracked {
  // The counters are shared by all instances, so a test calls reset() before it creates its first
  // object.
  static inline int live = 0;
  static inline int moves = 0;
  static inline int copies = 0;
  std::string value;
  Tracked() { ++live; }
  explicit Tracked(std::string v) : value(std::move(v)) { ++live; }
  Tracked(const Tracked& o) : value(o.value) {
    ++live;
    ++copies;
  }
  Tracked(Tracked&& o) noexcept : value(std::move(o.value)) {
    ++live;
    ++moves;
  }
  // Assignment leaves the counters alone: no object begins or ends, and moves counts move
  // constructions only. The shifting done by erase() is therefore not counted.
  Tracked& operator=(const Tracked& o) = default;
  Tracked& operator=(Tracked&& o) noexcept = default;
  ~Tracked() { --live; }
  static void reset() { live = moves = copies = 0; }
};

TEST(ArrayElements, OwningElementsAreMovedOneByOneAndDestroyed) {
  Tracked::reset();
  {
    Array<Tracked> a;
    for (int i = 0; i < 12; ++i) a.emplace(std::to_string(i));
    // The very first emplace met a full array of capacity 0 and went through a temporary, which
    // already counted a move. Clearing here isolates the next growth.
    Tracked::moves = 0;
    a.emplace("12");
    // Relocation must destroy each moved-from element in the old block; without that the count
    // would be 25.
    EXPECT_EQ(Tracked::live, 13);
    // Growing to 16 slots moved the first 12, then the new one moved in.
    EXPECT_EQ(Tracked::moves, 13);
    EXPECT_EQ(Tracked::copies, 0);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(a[i].value, std::to_string(i));
    a.resize(5);
    EXPECT_EQ(Tracked::live, 5);
    a.resize(7);
    EXPECT_EQ(Tracked::live, 7);
    EXPECT_TRUE(a[6].value.empty());
    // Later elements are move-assigned one place down, then the leftover last slot is destroyed.
    EXPECT_TRUE(a.erase(1));
    EXPECT_EQ(a[1].value, "2");
    EXPECT_EQ(a.length(), 6u);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayElements, SmallArraysOfOwningElementsLeaveTheirInlineRoom) {
  Tracked::reset();
  {
    SmallArray<Tracked, 4> s;
    // The fifth element forces a heap block of 8 slots. The inline originals are destroyed after
    // their move, but the inline room itself is not released.
    for (int i = 0; i < 5; ++i) s.emplace(std::to_string(i));
    EXPECT_FALSE(s.is_inline());
    EXPECT_EQ(Tracked::live, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s[i].value, std::to_string(i));
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ArrayMove, AnArrayHandsOverItsBlock) {
  Array<int> a = {1, 2, 3};
  const int* block = a.data();
  Array<int> b(std::move(a));
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(a.length(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  a = std::move(b);
  EXPECT_EQ(a.data(), block);
  Array<int>& alias = a;
  // Both sides are the same object. Without the identity check in the move assignment, the array
  // would destroy its elements before taking them over.
  a = std::move(alias);
  EXPECT_EQ(a.length(), 3u);
}

TEST(ArrayMove, AnInlineSmallArrayIsCopiedAcrossAndAHeapOneHandedOver) {
  SmallArray<String, 4> inl;
  inl.emplace("one");
  inl.emplace("two");
  // Inline elements live inside the source object, so no pointer can change hands; each String is
  // moved into the new object's own room.
  SmallArray<String, 4> moved(std::move(inl));
  EXPECT_TRUE(moved.is_inline());
  EXPECT_EQ(moved.length(), 2u);
  EXPECT_STREQ(moved[1].c_str(), "two");
  EXPECT_TRUE(inl.is_inline());
  EXPECT_EQ(inl.length(), 0u);
  EXPECT_EQ(inl.capacity(), 4u);

  // Three values exceed the two inline slots, so the constructor reserves a heap block that can be
  // handed over by pointer.
  SmallArray<int, 2> heap = {1, 2, 3};
  const int* block = heap.data();
  SmallArray<int, 2> taker;
  taker = std::move(heap);
  EXPECT_EQ(taker.data(), block);
  EXPECT_TRUE(heap.is_inline());
  EXPECT_EQ(heap.capacity(), 2u);
  // The source went back to its inline room with capacity 2, so it can be used again at once.
  EXPECT_TRUE(heap.push(7));
  EXPECT_EQ(heap[0], 7);
}

TEST(ArrayAccess, MisuseIsFatalWithTheOperationsText) {
  Array<int> empty;
  Array<int> three = {1, 2, 3};
  EXPECT_EQ(three.at(2), 3);
  // Each death check runs its statement in a child process, so the arrays here survive for the
  // next check.
  EXPECT_DEATH(three.at(3), "^Array::at\\(\\) index out of range\n");
  EXPECT_DEATH(three.at(SIZE_MAX), "^Array::at\\(\\) index out of range\n");
  EXPECT_DEATH(empty.first(), "^Array::first\\(\\) called on empty array\n");
  EXPECT_DEATH(empty.last(), "^Array::last\\(\\) called on empty array\n");
  EXPECT_DEATH(empty.pop(), "^Array::pop\\(\\) called on empty array\n");
  EXPECT_DEATH(empty.discard(), "^Array::discard\\(\\) called on empty array\n");
  EXPECT_DEATH(empty.random(), "^Array::random\\(\\) called on empty array\n");
}

TEST(ArrayAccess, FirstLastPopDiscard) {
  Array<String> a = {String("a"), String("b"), String("c")};
  EXPECT_STREQ(a.first().c_str(), "a");
  EXPECT_STREQ(a.last().c_str(), "c");
  String popped = a.pop();
  EXPECT_STREQ(popped.c_str(), "c");
  a.discard();
  EXPECT_EQ(a.length(), 1u);
  // An index past the end makes erase() answer false, where at() would be fatal.
  EXPECT_FALSE(a.erase(1));
}

TEST(ArraySet, FillsTheGapAndAcceptsItsOwnElement) {
  Array<int> a;
  // Slots 0 to 2 are value-constructed, which makes ints zero.
  EXPECT_TRUE(a.set(3, 9));
  EXPECT_EQ(a.length(), 4u);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[3], 9);
  EXPECT_TRUE(a.set(1, 5));
  EXPECT_EQ(a[1], 5);
  Array<String> s;
  s.emplace("keep me");
  for (int i = 1; i < 12; ++i) s.emplace("x");
  // The value lives in the storage that must grow to place it.
  EXPECT_TRUE(s.set(40, std::move(s[0])));
  EXPECT_STREQ(s[40].c_str(), "keep me");
  EXPECT_TRUE(s[20].empty());
}

TEST(ArrayPush, AnElementOfTheArrayItselfSurvivesGrowth) {
  Array<String> a;
  for (int i = 0; i < 12; ++i) a.emplace(std::string(30, static_cast<char>('a' + i)).c_str());
  // The copy set aside before growth is made only when the array is full, so without this
  // condition the push below would not exercise it.
  ASSERT_EQ(a.length(), a.capacity());
  EXPECT_TRUE(a.push(a[3]));
  EXPECT_EQ(std::string(a[12].c_str()), std::string(30, 'd'));
}

TEST(ArrayShrink, Table) {
  Array<int> never;
  // Length and capacity are both zero, which counts as already fitting.
  EXPECT_FALSE(never.shrink_to_fit());
  Array<int> full;
  full.reserve(16);
  full.resize(16);
  EXPECT_FALSE(full.shrink_to_fit());
  Array<int> cleared = {1, 2, 3};
  cleared.clear();
  EXPECT_EQ(cleared.capacity(), 12u);
  // With no elements left, the block is released and the array returns to its null, zero-capacity
  // state.
  EXPECT_TRUE(cleared.shrink_to_fit());
  EXPECT_EQ(cleared.data(), nullptr);
  EXPECT_EQ(cleared.capacity(), 0u);
  Array<String> some = {String("a"), String("b")};
  EXPECT_TRUE(some.shrink_to_fit());
  EXPECT_EQ(some.capacity(), 2u);
  EXPECT_STREQ(some[1].c_str(), "b");
}

TEST(ArrayExtend, AppendsCopiesAndDoublesWhenGivenItself) {
  Array<String> a = {String("x"), String("y")};
  Array<String> b = {String("z")};
  EXPECT_TRUE(a.extend(b));
  EXPECT_EQ(a.length(), 3u);
  EXPECT_STREQ(b[0].c_str(), "z");
  // Self-extension goes through a temporary copy. Reading directly from itself, the loop's bound
  // would grow with each append and never be reached.
  EXPECT_TRUE(a.extend(a));
  ASSERT_EQ(a.length(), 6u);
  const char* expected[] = {"x", "y", "z", "x", "y", "z"};
  for (size_t i = 0; i < 6; ++i) EXPECT_STREQ(a[i].c_str(), expected[i]);
  Array<int> nums;
  for (int i = 0; i < 12; ++i) nums.push(i);
  EXPECT_TRUE(nums.extend(nums));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(nums[i], i % 12);
}

TEST(ArrayAssign, CopiesIntoACleanedArray) {
  Array<int> source = {4, 5, 6};
  Array<int> target = {1};
  EXPECT_TRUE(target.assign(source));
  EXPECT_EQ(target.length(), 3u);
  EXPECT_EQ(target[2], 6);
  Array<int> copy(source);
  EXPECT_EQ(copy[0], 4);
  EXPECT_NE(copy.data(), source.data());
}

TEST(ArrayInsertFront, PlacesValuesInOrderEvenFromItsOwnElements) {
  Array<int> a = {3, 4, 5};
  int front[] = {1, 2};
  EXPECT_TRUE(a.insert_front(front, 2));
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 2, 3, 4, 5}));
  // The eight values fit the capacity of 12, but shifting the contents would overwrite the source
  // range, so it is copied aside first.
  EXPECT_TRUE(a.insert_front(a.data() + 2, 3));
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{3, 4, 5, 1, 2, 3, 4, 5}));
  // The null check comes before the count check, so a null source is refused whatever the count.
  EXPECT_FALSE(a.insert_front(nullptr, 1));
  EXPECT_TRUE(a.insert_front(front, 0));
  Array<int> grown;
  for (int i = 0; i < 12; ++i) grown.push(i);
  // Here the array is full as well: growing may move the block that the source points into, so 10
  // and 11 must be saved beforehand.
  EXPECT_TRUE(grown.insert_front(grown.data() + 10, 2));
  EXPECT_EQ(grown[0], 10);
  EXPECT_EQ(grown[1], 11);
  EXPECT_EQ(grown[2], 0);
  EXPECT_EQ(grown.length(), 14u);
}

TEST(ArrayRandom, OneElementDrawsNothing) {
  Array<int> one = {42};
  Random& r = RandomInstance();
  // Comparing the state words shows whether a draw took place, which the returned value alone
  // could not.
  uint64_t before[4] = {r.state(0), r.state(1), r.state(2), r.state(3)};
  EXPECT_EQ(*one.random(), 42);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(r.state(w), before[w]);
  Array<int> none;
  none.shuffle();
  one.shuffle();
  for (int w = 0; w < 4; ++w) EXPECT_EQ(r.state(w), before[w]);
}

TEST(ArrayRandom, DrawsEveryElementAndShuffleKeepsThem) {
  Array<int> a = {0, 1, 2, 3, 4};
  bool seen[5] = {};
  // With five equally likely elements, the chance that 500 draws miss one is negligible, so no
  // fixed seed is needed.
  for (int i = 0; i < 500; ++i) seen[*a.random()] = true;
  for (bool s : seen) EXPECT_TRUE(s);
  Array<String> names;
  for (int i = 0; i < 50; ++i) names.emplace(std::to_string(i).c_str());
  names.shuffle();
  // Fifty names must set fifty flags, so a lost or duplicated name leaves at least one flag false.
  std::vector<bool> present(50);
  for (const String& n : names) present[static_cast<size_t>(std::stoi(n.c_str()))] = true;
  for (bool p : present) EXPECT_TRUE(p);
}

TEST(ArrayRandom, ShuffleIsFisherYatesWithTheSharedGenerator) {
  Array<int> a = {0, 1, 2, 3, 4, 5, 6, 7};
  RandomInstance().seed(99);
  Random replay(0, 0, 0, 0);
  replay.seed(99);
  std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
  // The replay must draw in the same order and with the same inclusive bounds as shuffle(), from
  // index 7 down to 1. shuffle() draws even when it then skips the swap of an element with itself.
  for (int i = 7; i >= 1; --i) std::swap(expected[i], expected[replay.get_int(0, i)]);
  a.shuffle();
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), expected);
}

struct Owned {
  static inline int destroyed = 0;
  int value;
  int untouched;  // no initialiser: the zero fill shows
  explicit Owned(int v) : value(v) {}
  ~Owned() { ++destroyed; }
};

TEST(UniquePtrTest, MakeResetAndMove) {
  Owned::destroyed = 0;
  UniquePtr<Owned> p = UniquePtr<Owned>::make(5);
  EXPECT_EQ(p->value, 5);
  EXPECT_EQ(p->untouched, 0);
  UniquePtr<Owned> q = UniquePtr<Owned>::make(6);
  // The object holding 6 is destroyed when q takes over p's object, which accounts for the single
  // destruction.
  q = std::move(p);
  EXPECT_EQ(Owned::destroyed, 1);
  EXPECT_FALSE(p);
  EXPECT_EQ(q->value, 5);
  UniquePtr<Owned>& alias = q;
  q = std::move(alias);
  EXPECT_EQ(Owned::destroyed, 1);
  q.reset();
  EXPECT_EQ(Owned::destroyed, 2);
  EXPECT_FALSE(q);
  // Resetting an empty pointer destroys nothing, so the count stays at 2.
  q.reset();
  EXPECT_EQ(Owned::destroyed, 2);
}

// Every block comes from the allocator full of a pattern, as reused heap
// memory would be.
void* dirty_allocate(size_t bytes) {
  void* block = std::malloc(bytes);
  if (block != nullptr) std::memset(block, 0xA5, bytes);
  return block;
}
// Bytes added by a reallocation are not filled with the pattern; only fresh allocations are.
void* dirty_reallocate(void* block, size_t bytes) { return std::realloc(block, bytes); }
void dirty_release(void* block) { std::free(block); }

// Members without initialisers, beside one the constructor sets.
struct Sparse {
  int set;
  int plain;
  double number;
  char text[40];
  void* pointer;
  explicit Sparse(int v) : set(v) {}
};

TEST(UniquePtrTest, MakeZeroFillsReusedMemory) {
  const AllocatorHooks dirty = {dirty_allocate, dirty_reallocate, dirty_release};
  // The hooks must be in place before both make() calls, so that a member neither zeroed nor set
  // by a constructor would show the pattern.
  set_allocator_hooks(&dirty);
  UniquePtr<Sparse> p = UniquePtr<Sparse>::make(7);
  UniquePtr<Owned> q = UniquePtr<Owned>::make(3);
  set_allocator_hooks(nullptr);
  EXPECT_EQ(p->set, 7);
  EXPECT_EQ(p->plain, 0);
  EXPECT_EQ(p->number, 0.0);
  for (char c : p->text) EXPECT_EQ(c, 0);
  EXPECT_EQ(p->pointer, nullptr);
  EXPECT_EQ(q->value, 3);
  EXPECT_EQ(q->untouched, 0);
  // Released through the C library, as the hooks were.
}

}  // namespace
}  // namespace tstd
