// Tests of HashMap: table sizes and load limit, probing, tombstones, keys and iteration.
#include "support/hash_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "support/string.h"

namespace tstd {
namespace {

using IntMap = HashMap<int32_t, int32_t>;

// Slot counts seen after each insertion of distinct keys.
std::vector<size_t> sizes_while_inserting(IntMap& m, int n) {
  std::vector<size_t> out;
  for (int i = 0; i < n; ++i) {
    *m.insert(i * 7 + 1) = i;
    out.push_back(m.slot_count());
  }
  return out;
}

TEST(HashMap, TablesGrowAtSevenTenthsIncludingTombstones) {
  IntMap m;
  EXPECT_EQ(m.slot_count(), 0u);
  EXPECT_EQ(m.find(1), nullptr);
  std::vector<size_t> sizes = sizes_while_inserting(m, 12);
  // 8 slots take 5 entries, 16 take 11.
  EXPECT_EQ(sizes, (std::vector<size_t>{8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 32}));
  for (int i = 0; i < 12; ++i) ASSERT_EQ(*m.find(i * 7 + 1), i);
  EXPECT_EQ(m.count(), 12u);
}

TEST(HashMap, TwoSlotTableAfterReserveOne) {
  IntMap m;
  m.reserve(1);
  EXPECT_EQ(m.slot_count(), 2u);
  *m.insert(10) = 1;
  EXPECT_EQ(m.slot_count(), 2u);
  // At the limit the rebuild keeps 2 slots and the entry fills the table.
  *m.insert(11) = 2;
  EXPECT_EQ(m.slot_count(), 2u);
  EXPECT_EQ(m.count(), 2u);
  // A full table still answers misses after at most one pass.
  EXPECT_EQ(m.find(12), nullptr);
  EXPECT_FALSE(m.erase(12));
  *m.insert(12) = 3;
  EXPECT_EQ(m.slot_count(), 4u);
  EXPECT_EQ(*m.find(10), 1);
  EXPECT_EQ(*m.find(11), 2);
  EXPECT_EQ(*m.find(12), 3);
}

TEST(HashMap, ReserveTable) {
  struct Case {
    size_t n, slots;
  } cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 8}, {5, 8}, {8, 16}, {11, 16}, {12, 32}, {1000, 2048}};
  for (const Case& c : cases) {
    IntMap m;
    m.reserve(c.n);
    EXPECT_EQ(m.slot_count(), c.slots) << c.n;
  }
  IntMap m;
  m.reserve(100);
  m.reserve(3);  // never shrinks
  EXPECT_EQ(m.slot_count(), 256u);
}

TEST(HashMap, ErasedEntriesCountTowardTheLimitUntilARebuildDropsThem) {
  IntMap m;
  for (int i = 0; i < 11; ++i) *m.insert(i) = i;
  ASSERT_EQ(m.slot_count(), 16u);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(m.erase(i));
  EXPECT_EQ(m.count(), 1u);
  EXPECT_EQ(m.deleted(), 10u);
  *m.insert(100) = 5;
  EXPECT_EQ(m.slot_count(), 16u);
  EXPECT_EQ(m.deleted(), 0u);
  EXPECT_EQ(m.count(), 2u);
  EXPECT_EQ(*m.find(10), 10);
  EXPECT_EQ(*m.find(100), 5);
}

// Keys with one home index take the triangular offsets 0, 1, 3, 6.
TEST(HashMap, ProbesAtTriangularOffsetsAndPassesOverTombstones) {
  IntMap m;
  m.reserve(8);
  ASSERT_EQ(m.slot_count(), 16u);
  for (int32_t k : {0, 16, 32, 48}) *m.insert(k) = k + 1;
  EXPECT_EQ(m.slot(0).key, 0);
  EXPECT_EQ(m.slot(1).key, 16);
  EXPECT_EQ(m.slot(3).key, 32);
  EXPECT_EQ(m.slot(6).key, 48);

  EXPECT_TRUE(m.erase(16));
  EXPECT_EQ(m.slot(1).state, IntMap::kDeleted);
  EXPECT_EQ(m.slot(1).key, 0);
  EXPECT_EQ(*m.find(32), 33);
  EXPECT_EQ(*m.find(48), 49);
  EXPECT_FALSE(m.contains(16));
  EXPECT_FALSE(m.erase(16));
  // A new key takes the first tombstone on its way, with a fresh value.
  EXPECT_EQ(*m.insert(64), 0);
  EXPECT_EQ(m.slot(1).key, 64);
  EXPECT_EQ(m.deleted(), 0u);
}

TEST(HashMap, InsertFindsExistingEntriesAndAddReportsNewKeys) {
  IntMap m;
  *m.insert(3) = 30;
  int32_t* v = m.insert(3);
  EXPECT_EQ(*v, 30);
  EXPECT_EQ(m.count(), 1u);

  HashSet<int32_t> set;
  EXPECT_TRUE(set.add(4));
  EXPECT_FALSE(set.add(4));
  EXPECT_EQ(set.count(), 1u);
  EXPECT_TRUE(set.contains(4));
  EXPECT_TRUE(set.erase(4));
  EXPECT_FALSE(set.contains(4));
  EXPECT_TRUE(set.add(-4));
}

// Table positions depend on the hash, so the word-at-a-time FNV-1a must agree
// with the byte-at-a-time definition at every length and alignment.
TEST(HashMap, TextHashIsFnv1aOverTheBytes) {
  auto reference = [](const unsigned char* p, size_t n) {
    uint32_t h = 0x811c9dc5u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
  };
  std::mt19937 rng(1);
  unsigned char bytes[48];
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
  for (size_t start = 0; start < 8; ++start)
    for (size_t n = 0; start + n <= sizeof bytes; ++n)
      ASSERT_EQ(Strings::fnv1a(bytes + start, n), reference(bytes + start, n)) << start << " " << n;
  EXPECT_EQ(Strings::fnv1a("", 0), 0x811c9dc5u);
  EXPECT_EQ(StringRef("a").hash(), 0xe40c292cu);
  EXPECT_EQ(String("foobar").hash(), 0xbf9cf968u);
}

TEST(HashMap, StringKeysWithEqualHashesAreBothStored) {
  String a("k32728"), b("k261234");
  ASSERT_EQ(a.hash(), b.hash());
  ASSERT_EQ(a.hash(), 0x92c402beu);
  HashMap<String, int32_t> m;
  *m.insert(a) = 1;
  *m.insert(b) = 2;
  EXPECT_EQ(m.count(), 2u);
  EXPECT_EQ(*m.find(a), 1);
  EXPECT_EQ(*m.find(b), 2);
  EXPECT_TRUE(m.erase(a));
  EXPECT_EQ(*m.find(b), 2);
}

// Keys and values formatted from 0 to n - 1.
void fill(HashMap<String, String>& m, int n, const char* key_format, const char* value_format) {
  for (int i = 0; i < n; ++i) {
    String key;
    key.assignf(key_format, i);
    m.insert(std::move(key))->assignf(value_format, i);
  }
}

TEST(HashMap, StringMapsAreSearchedByViewsAndCStrings) {
  HashMap<String, String> m;
  fill(m, 200, "name-%d", "a value long enough for the heap, number %d");
  EXPECT_EQ(m.count(), 200u);
  const char* text = "xxname-17yy";
  ASSERT_NE(m.find(StringRef(text + 2, 7)), nullptr);
  EXPECT_TRUE(m.find(StringRef(text + 2, 7))->equals("a value long enough for the heap, number 17"));
  EXPECT_NE(m.find("name-199"), nullptr);
  EXPECT_EQ(m.find("name-200"), nullptr);
  EXPECT_EQ(m.find(StringRef(text + 2, 5)), nullptr);  // "name-" was never a key
  EXPECT_TRUE(m.erase("name-5"));
  EXPECT_FALSE(m.contains(String("name-5")));

  HashMap<StringRef, int32_t> views;
  *views.insert(StringRef("alpha")) = 1;
  EXPECT_EQ(views.find(StringRef(text + 2, 4)), nullptr);
  EXPECT_EQ(*views.find(StringRef("alpha")), 1);
}

// The new key views text inside the table, and its insertion rebuilds the
// table: the key must be copied before the old slots go away.
TEST(HashMap, KeyThatViewsTheTableSurvivesTheRebuild) {
  HashMap<String, String> m;
  fill(m, 5, "%d", "value number %d, long enough for the heap");
  ASSERT_EQ(m.slot_count(), 8u);
  StringRef inside = m.find("3")->view();
  *m.insert(inside) = "found";
  EXPECT_EQ(m.slot_count(), 16u);
  ASSERT_NE(m.find("value number 3, long enough for the heap"), nullptr);
  EXPECT_TRUE(m.find("value number 3, long enough for the heap")->equals("found"));
}

TEST(HashMap, ClearResetAndTheEightSlotConstruction) {
  HashMap<String, String> m(eight_slots);
  EXPECT_EQ(m.slot_count(), 8u);
  EXPECT_EQ(m.storage_capacity(), 12u);
  for (int i = 0; i < 100; ++i) {
    String key;
    key.assignf("key number %d that lives on the heap", i);
    *m.insert(std::move(key)) = "value";
  }
  m.erase("key number 4 that lives on the heap");
  size_t slots = m.slot_count();
  m.clear();
  EXPECT_EQ(m.count(), 0u);
  EXPECT_EQ(m.deleted(), 0u);
  EXPECT_EQ(m.slot_count(), slots);
  for (size_t i = 0; i < m.slot_count(); ++i) {
    ASSERT_EQ(m.slot(i).state, 0);
    ASSERT_TRUE(m.slot(i).key.empty());
    ASSERT_TRUE(m.slot(i).key.is_inline());
  }
  EXPECT_EQ(m.find("key number 7 that lives on the heap"), nullptr);
  *m.insert("again") = "x";
  m.reset();
  EXPECT_EQ(m.count(), 0u);
  EXPECT_EQ(m.slot_count(), 8u);
  EXPECT_EQ(m.storage_capacity(), 8u);
  EXPECT_EQ(m.find("again"), nullptr);
}

// Iteration visits each used slot once, in table order, which a rebuild changes.
TEST(HashMap, IterationFollowsTheTable) {
  IntMap m;
  for (int32_t k : {9, 1, 17, 4}) *m.insert(k) = k * 10;
  auto walk = [&m] {
    std::vector<int32_t> keys;
    for (auto& slot : m) {
      EXPECT_EQ(slot.value, slot.key * 10);
      keys.push_back(slot.key);
    }
    return keys;
  };
  // 8 slots: 9 at home 1; 1 moves on to 2; 17 goes 1, 2, then 4; 4 finds 4 taken, so 5.
  EXPECT_EQ(walk(), (std::vector<int32_t>{9, 1, 17, 4}));
  std::vector<int32_t> in_table;
  for (size_t i = 0; i < m.slot_count(); ++i)
    if (m.slot(i).state == IntMap::kUsed) in_table.push_back(m.slot(i).key);
  EXPECT_EQ(walk(), in_table);
  m.rehash_to(32);
  EXPECT_EQ(walk(), (std::vector<int32_t>{1, 4, 9, 17}));
  const IntMap& view = m;
  size_t n = 0;
  for (const auto& slot : view) n += slot.state == IntMap::kUsed;
  EXPECT_EQ(n, 4u);
}

// Random inserts, finds and erases against std::map.
TEST(HashMap, RandomOperationsMatchAReferenceMap) {
  std::mt19937 rng(11);
  IntMap m;
  std::map<int32_t, int32_t> ref;
  for (int step = 0; step < 20000; ++step) {
    int32_t k = static_cast<int32_t>(rng() % 600) * 64 - 5000;  // colliding homes
    switch (rng() % 3) {
      case 0:
        *m.insert(k) = step;
        ref[k] = step;
        break;
      case 1: ASSERT_EQ(m.erase(k), ref.erase(k) == 1) << step; break;
      default: {
        int32_t* v = m.find(k);
        auto it = ref.find(k);
        ASSERT_EQ(v != nullptr, it != ref.end()) << step;
        if (v != nullptr) {
          ASSERT_EQ(*v, it->second);
        }
      }
    }
    ASSERT_EQ(m.count(), ref.size());
    ASSERT_LT(m.count() + m.deleted(), m.slot_count());
  }
}

}  // namespace
}  // namespace tstd
