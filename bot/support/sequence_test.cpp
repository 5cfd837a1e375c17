// Tests of Deque, BinaryHeap, InlineList and NodeQueue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "support/binary_heap.h"
#include "support/counting_allocator_test.h"
#include "support/deque.h"
#include "support/inline_list.h"
#include "support/node_queue.h"
#include "support/string.h"

namespace tstd {
namespace {

using testing_support::CountingAllocator;

// Reads by index from the front, so a comparison sees the logical order wherever the head lies in
// the ring.
template <class T>
std::vector<T> contents(const Deque<T>& d) {
  std::vector<T> out;
  for (size_t i = 0; i < d.length(); ++i) out.push_back(d[i]);
  return out;
}

TEST(Deque, FirstPushGivesEightSlotsAndTheNinthDoubles) {
  Deque<int> d;
  EXPECT_EQ(d.capacity(), 0u);
  d.push_back(0);
  EXPECT_EQ(d.capacity(), 8u);
  for (int i = 1; i < 8; ++i) d.push_back(i);
  EXPECT_EQ(d.capacity(), 8u);
  // Eight elements fill the first ring exactly, so growth comes with the push that finds no free
  // slot, not with the one that takes the last.
  d.push_back(8);
  EXPECT_EQ(d.capacity(), 16u);
  EXPECT_EQ(contents(d), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// The ring wraps, then grows: elements come out unwrapped, in order, head 0.
TEST(Deque, GrowthOfAWrappedRingKeepsTheOrder) {
  Deque<String> d;  // owning elements are moved one by one
  auto text = [](int i) {
    String s;
    s.assignf("element %d with a text too long to stay inline", i);
    return s;
  };
  for (int i = 0; i < 8; ++i) d.push_back(text(i));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(d.pop_front().equals(text(i)));
  EXPECT_EQ(d.head(), 3u);
  // Head 3 and length 5 put the next element at slot (3 + 5) % 8 = 0. Elements 8, 9 and 10 take
  // slots 0 to 2 that the pops freed, which fills the ring without growing it.
  for (int i = 8; i < 11; ++i) d.push_back(text(i));
  EXPECT_EQ(d.capacity(), 8u);
  EXPECT_TRUE(d.last().equals(text(10)));
  d.push_back(text(11));
  EXPECT_EQ(d.capacity(), 16u);
  EXPECT_EQ(d.head(), 0u);
  ASSERT_EQ(d.length(), 9u);
  // Elements 0 to 2 were popped, so index 0 must hold element 3 and index 8 element 11.
  for (size_t i = 0; i < d.length(); ++i) EXPECT_TRUE(d[i].equals(text(static_cast<int>(i) + 3))) << i;

  // The same growth for a type that owns nothing, split elsewhere: head 5 leaves three elements at
  // the ring's end and five at its start.
  Deque<int> plain;
  for (int i = 0; i < 8; ++i) plain.push_back(i);
  for (int i = 0; i < 5; ++i) plain.discard_front();
  for (int i = 8; i < 13; ++i) plain.push_back(i);
  plain.push_back(13);
  EXPECT_EQ(contents(plain), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// Erasing from a wrapped ring rebuilds the rest in order into a fresh ring.
TEST(Deque, EraseFromTheMiddleRebuildsTheRingInOrder) {
  Deque<int> d;
  for (int i = 0; i < 8; ++i) d.push_back(i);
  for (int i = 0; i < 4; ++i) d.discard_front();
  for (int i = 8; i < 11; ++i) d.push_back(i);  // wrapped: head 4
  ASSERT_EQ(d.head(), 4u);
  // Index 2 counts from the head: with head 4 it is slot 6, holding value 6.
  d.erase(2);
  EXPECT_EQ(contents(d), (std::vector<int>{4, 5, 7, 8, 9, 10}));
  EXPECT_EQ(d.head(), 0u);
  EXPECT_EQ(d.capacity(), 8u);
  // The back goes first because an erase shifts the indices behind it. Index 5 is value 10; index
  // 0 is still value 4 afterwards.
  d.erase(5);
  d.erase(0);
  EXPECT_EQ(contents(d), (std::vector<int>{5, 7, 8, 9}));
}

TEST(Deque, PopOfTheLastRingIndexWrapsTheHead) {
  Deque<int> d;
  for (int i = 0; i < 8; ++i) d.push_back(i);
  // Only value 7 is left, in the ring's last slot, so the next push lands in slot 0 and the pop
  // has to take the head from 7 to 0 instead of 8.
  for (int i = 0; i < 7; ++i) d.discard_front();
  EXPECT_EQ(d.head(), 7u);
  d.push_back(8);
  EXPECT_EQ(d.pop_front(), 7);
  EXPECT_EQ(d.head(), 0u);
  EXPECT_EQ(d.front(), 8);
}

TEST(Deque, ReserveDoublesFromEightAndLeavesLargeEnoughRingsAlone) {
  Deque<int> d;
  // Doubling from 8 gives 16, then 32, the first capacity that holds 20.
  d.reserve(20);
  EXPECT_EQ(d.capacity(), 32u);
  // Asking for exactly the present capacity or for less changes nothing; one more than it, below,
  // doubles.
  d.reserve(32);
  d.reserve(5);
  EXPECT_EQ(d.capacity(), 32u);
  d.reserve(33);
  EXPECT_EQ(d.capacity(), 64u);
}

TEST(Deque, BackOperationsAndClear) {
  Deque<int> d;
  for (int i = 0; i < 5; ++i) d.push_back(i);
  EXPECT_EQ(d.pop_last(), 4);
  d.discard_last();
  EXPECT_EQ(d.last(), 2);
  EXPECT_EQ(d.front(), 0);
  // Clearing drops the elements but keeps the ring for reuse, with the head back at slot 0.
  d.clear();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.capacity(), 8u);
  EXPECT_EQ(d.head(), 0u);
}

TEST(Deque, PushingAnElementOfAFullRingCopiesItFirst) {
  Deque<String> d;
  for (int i = 0; i < 8; ++i) d.push_back(String("a text long enough for the heap, number x"));
  // The argument refers into the very ring that this push outgrows. Were it read only after the
  // old storage had gone, the new last element would be built from a dead string.
  d.push_back(d.front());
  EXPECT_EQ(d.length(), 9u);
  EXPECT_TRUE(d.last().equals(d.front()));
}

TEST(Deque, MisuseIsFatal) {
  Deque<int> d;
  EXPECT_DEATH(d.front(), "^Deque::front\\(\\) called on empty deque\n");
  EXPECT_DEATH(d.last(), "^Deque::last\\(\\) called on empty deque\n");
  EXPECT_DEATH(d.discard_front(), "^Deque::discard_front\\(\\) called on empty deque\n");
  EXPECT_DEATH(d.discard_last(), "^Deque::discard_last\\(\\) called on empty deque\n");
  // The message names front() because pop_front() meets the empty check there; callers who match
  // on the text depend on that.
  EXPECT_DEATH(d.pop_front(), "^Deque::front\\(\\) called on empty deque\n");
  EXPECT_DEATH(d.reserve(SIZE_MAX), "^Deque::reserve\\(\\) capacity overflows\n");
  // An element of 2^20 bytes separates the two overflow checks: 2^45 elements is a valid count,
  // but their 2^65 bytes do not fit a 64-bit size, so the allocator's message appears instead of
  // reserve's.
  struct Big {
    char bytes[1 << 20];
  };
  Deque<Big> big;
  EXPECT_DEATH(big.reserve(size_t{1} << 45), "^Requested allocation size overflows. Closing down.\n");
}

TEST(BinaryHeap, OrdersOnPriorityThenId) {
  BinaryHeap h;
  h.push(5, 2);
  h.push(5, 1);
  h.push(4, 9);
  EXPECT_EQ(h.data()[0].priority, 4);
  std::vector<std::pair<int, int>> out;
  while (!h.empty()) {
    BinaryHeap::Entry e = h.pop();
    out.emplace_back(e.priority, e.id);
  }
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{{4, 9}, {5, 1}, {5, 2}}));
}

TEST(BinaryHeap, SignedOrderOfBothFields) {
  BinaryHeap h;
  h.push(0, 0);
  h.push(-1, 7);
  h.push(0, -1);
  // The extremes catch a comparison done by subtraction, which would overflow, and one done
  // unsigned, which would sort the negative values last.
  h.push(INT32_MIN, INT32_MAX);
  h.push(INT32_MIN, INT32_MIN);
  std::vector<std::pair<int, int>> out;
  while (!h.empty()) {
    BinaryHeap::Entry e = h.pop();
    out.emplace_back(e.priority, e.id);
  }
  EXPECT_EQ(out, (std::vector<std::pair<int, int>>{
                     {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}, {-1, 7}, {0, -1}, {0, 0}}));
}

TEST(BinaryHeap, StorageStartsAtSixteenAndDoubles) {
  BinaryHeap h;
  {
    // The counter's scope covers the first push alone, so the one allocation seen is the heap's
    // initial storage.
    CountingAllocator counting;
    h.push(1, 1);
    EXPECT_EQ(CountingAllocator::allocations, 1u);
  }
  EXPECT_EQ(h.capacity(), 16u);
  // With the entry pushed above these make sixteen, which fills the storage exactly; the
  // seventeenth push is the one that doubles it.
  for (int i = 0; i < 15; ++i) h.push(i, i);
  EXPECT_EQ(h.capacity(), 16u);
  h.push(99, 99);
  EXPECT_EQ(h.capacity(), 32u);
  EXPECT_EQ(h.length(), 17u);
  h.clear();
  EXPECT_EQ(h.length(), 0u);
  EXPECT_EQ(h.capacity(), 32u);
}

TEST(BinaryHeap, SingleEntryPopsToEmpty) {
  BinaryHeap h;
  h.push(3, 4);
  BinaryHeap::Entry e = h.pop();
  EXPECT_EQ(e.priority, 3);
  EXPECT_EQ(e.id, 4);
  EXPECT_TRUE(h.empty());
  EXPECT_DEATH(h.pop(), "^BinaryHeap::pop\\(\\) called on empty heap\n");
}

// A long random push/pop mix against a sorted reference, with the 4-ary
// level order checked after every step.
TEST(BinaryHeap, RandomMixMatchesASortedReference) {
  // A fixed seed repeats the same sequence on every run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(7);
  // Just 101 possible values over thousands of pushes make equal priorities common, so the
  // tie-break on id is exercised too.
  std::uniform_int_distribution<int32_t> value(-50, 50);
  BinaryHeap h;
  std::vector<std::pair<int32_t, int32_t>> ref;
  auto check_order = [&] {
    // The parent of entry k is (k - 1) / 4: entries 1 to 4 hang below 0, entries 5 to 8 below 1.
    // No entry may sort before its parent; equal ones may.
    for (size_t k = 1; k < h.length(); ++k) ASSERT_FALSE(BinaryHeap::less(h.data()[k], h.data()[(k - 1) / 4])) << k;
  };
  for (int step = 0; step < 4000; ++step) {
    // About two steps in three push, so the heap tends to grow. An empty reference forces a push,
    // since popping an empty heap is fatal.
    if (ref.empty() || rng() % 3 != 0) {
      int32_t p = value(rng), id = value(rng);
      h.push(p, id);
      ref.emplace_back(p, id);
    } else {
      // Pairs compare by first, then second, the same order as the heap's. Among equal pairs it
      // doesn't matter which one is erased.
      auto smallest = std::min_element(ref.begin(), ref.end());
      BinaryHeap::Entry e = h.pop();
      ASSERT_EQ(std::make_pair(e.priority, e.id), *smallest) << step;
      ref.erase(smallest);
    }
    ASSERT_EQ(h.length(), ref.size());
    check_order();
  }
}

struct Member {
  int value;
  // The node lives inside its object and is given the object's address, which lets a walk over the
  // nodes hand back Member pointers.
  InlineNode<Member> node{this};
  explicit Member(int v) : value(v) {}
};

std::vector<int> values(const InlineList<Member>& list) {
  std::vector<int> out;
  for (Member* m : list) out.push_back(m->value);
  return out;
}

TEST(InlineList, LinksAtTheTailAndUnlinksAnywhere) {
  Member a(1), b(2), c(3);
  InlineList<Member> list;
  list.push_back(a.node);
  list.push_back(b.node);
  list.push_back(c.node);
  EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list.count(), 3u);
  list.unlink(b.node);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
  EXPECT_FALSE(b.node.linked());
  EXPECT_EQ(b.node.next, nullptr);
  EXPECT_EQ(b.node.prev, nullptr);
  list.unlink(a.node);
  list.unlink(c.node);
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
  EXPECT_EQ(list.count(), 0u);
  // A node that was unlinked can be linked again. Alone in the list it must be head and tail at
  // once, and removing it must clear both.
  list.push_back(b.node);
  EXPECT_EQ(list.head(), &b.node);
  EXPECT_EQ(list.tail(), &b.node);
  list.unlink(b.node);
  EXPECT_EQ(list.head(), nullptr);
  EXPECT_EQ(list.tail(), nullptr);
  EXPECT_EQ(list.count(), 0u);
}

TEST(InlineList, TheLoopBodyMayUnlinkTheCurrentObject) {
  Member a(1), b(2), c(3), d(4);
  InlineList<Member> list;
  for (Member* m : {&a, &b, &c, &d}) list.push_back(m->node);
  // Unlinking clears the node's next pointer, so the walk can't rely on reading it after the body
  // has run. Values 2 and 4 cover a middle node and the tail.
  for (Member* m : list)
    if (m->value % 2 == 0) list.unlink(m->node);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
}

TEST(InlineList, AnObjectDestroyedWhileLinkedLeavesTheList) {
  InlineList<Member> list;
  // Declared after the list, so both are destroyed before it and their nodes leave a list that
  // still exists.
  Member a(1), c(3);
  list.push_back(a.node);
  {
    Member b(2);
    list.push_back(b.node);
    // Linking c behind b puts b in the middle, so its destruction at the closing brace has to join
    // a and c.
    list.push_back(c.node);
  }
  EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.count(), 2u);
}

TEST(InlineList, MisuseIsFatal) {
  Member a(1);
  InlineList<Member> one, other;
  one.push_back(a.node);
  // A death test runs its statement in a child process, so here a stays linked in `one` through
  // all three checks. The plain unlink below is the first call that really changes it.
  EXPECT_DEATH(one.push_back(a.node), "^InlineList::push_back\\(\\) node is already linked\n");
  EXPECT_DEATH(other.push_back(a.node), "^InlineList::push_back\\(\\) node is already linked\n");
  EXPECT_DEATH(other.unlink(a.node), "^InlineList::unlink\\(\\) node does not belong to this list\n");
  one.unlink(a.node);
  EXPECT_DEATH(one.unlink(a.node), "^InlineList::unlink\\(\\) node does not belong to this list\n");
}

TEST(NodeQueue, CapacityStopsAt4096AndExtraValuesAreDropped) {
  NodeQueue q;
  EXPECT_FALSE(q.push(1));  // no storage before the first reset
  // A request above the limit is cut to 4096 rather than refused.
  q.reset(10000);
  EXPECT_EQ(q.capacity(), 4096u);
  for (int32_t i = 0; i < 4096; ++i) ASSERT_TRUE(q.push(i));
  EXPECT_FALSE(q.push(4096));
  EXPECT_EQ(q.write(), 4096u);
  int32_t v = -1;
  for (int32_t i = 0; i < 4096; ++i) {
    ASSERT_TRUE(q.pop(v));
    ASSERT_EQ(v, i);
  }
  EXPECT_TRUE(q.exhausted());
  EXPECT_FALSE(q.pop(v));
  // Taken slots are not reused.
  EXPECT_FALSE(q.push(1));
}

TEST(NodeQueue, ResetEmptiesAndResizes) {
  NodeQueue q;
  q.reset(3);
  EXPECT_TRUE(q.push(7));
  // The unread 7 is discarded and both positions return to 0, so the first value popped below is
  // 8. The capacity follows the request exactly, downwards too.
  q.reset(2);
  EXPECT_EQ(q.capacity(), 2u);
  EXPECT_EQ(q.read(), 0u);
  EXPECT_EQ(q.write(), 0u);
  EXPECT_TRUE(q.exhausted());
  EXPECT_TRUE(q.push(8));
  EXPECT_TRUE(q.push(9));
  EXPECT_FALSE(q.push(10));
  int32_t v = 0;
  EXPECT_TRUE(q.pop(v));
  EXPECT_EQ(v, 8);
}

}  // namespace
}  // namespace tstd
