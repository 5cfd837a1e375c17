// HashMap against std::unordered_map: lookups (hits and misses) and inserts, int and text keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/hash_map.h"
#include "support/string.h"

namespace {

// Times successful lookups, failed lookups and inserts on tstd::HashMap and std::unordered_map.
// KeySet makes the keys from fixed seeds, so both maps get the same ones, and thin wrappers with
// put, get and size let one benchmark template drive either map. Keys are made outside the timed
// loops, and results are reported per key.
enum class Keys {
  Random,      // distinct random int32
  Sequential,  // 0 to n - 1, like node indices
  Text,        // entity-class-like names of 8 to 32 bytes
};

// The index and the seed are part of the name, which makes names unique within a set and across
// seeds. The padding limit is drawn anew at each check, somewhere from 8 to 32, so a name has at
// least 8 characters, and short names are more common than an even draw would give.
std::vector<std::string> names(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const char* stems[] = {"weapon_", "item_", "func_", "info_player_", "monster_", "ammo_"};
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    std::string s = stems[rng() % 6];
    s += std::to_string(i) + "_" + std::to_string(seed);
    while (s.size() < 8 + rng() % 25) s += static_cast<char>('a' + rng() % 26);
    out.push_back(s);
  }
  return out;
}

// Keys in the map, and as many that are not, in the key type K.
template <class K>
struct KeySet {
  std::vector<K> present, absent;

  KeySet(Keys kind, size_t n) {
    std::mt19937 rng(42);
    // Decided at compile time by the key type; for text keys kind is not looked at.
    if constexpr (std::is_same_v<K, int32_t>) {
      if (kind == Keys::Sequential) {
        // With n = 1000, keys 0 to 999 go into the map and 1000 to 1999 are the misses.
        for (size_t i = 0; i < 2 * n; ++i) (i < n ? present : absent).push_back(static_cast<int32_t>(i));
      } else {
        // One set covers both lists, so a repeated draw is dropped and no absent key is also
        // present. The first n distinct keys go to present, and the loop ends once absent has n
        // too.
        std::unordered_set<int32_t> seen;
        while (absent.size() < n) {
          int32_t k = static_cast<int32_t>(rng());
          if (seen.insert(k).second) (present.size() < n ? present : absent).push_back(k);
        }
      }
    } else {
      // Seeds differ, so the second set shares no name with the first.
      for (const std::string& s : names(n, 5)) present.emplace_back(s.c_str());
      for (const std::string& s : names(n, 6)) absent.emplace_back(s.c_str());
    }
    // Without this, sequential keys would be inserted in ascending order.
    std::shuffle(present.begin(), present.end(), rng);
  }
};

// Gives std::unordered_map the FNV-1a of tstd in place of std::hash, which separates the cost of
// the hash function from that of the table.
struct Fnv {
  size_t operator()(const std::string& s) const { return tstd::Strings::fnv1a(s.data(), s.size()); }
};

// The maps under test behind one face.
template <class K>
struct TstdMap {
  tstd::HashMap<K, int32_t> map;
  // insert returns a pointer to the value slot, and the value is written through it, as map[k] = v
  // does in the other wrapper.
  void put(const K& k, int32_t v) { *map.insert(k) = v; }
  const int32_t* get(const K& k) const { return map.find(k); }
  size_t size() const { return map.count(); }
};
template <class K, class Hash = std::hash<K>>
struct StdMap {
  std::unordered_map<K, int32_t, Hash> map;
  void put(const K& k, int32_t v) { map[k] = v; }
  // Turns the iterator into a pointer, null on a miss, so that both wrappers answer alike.
  const int32_t* get(const K& k) const {
    auto it = map.find(k);
    return it == map.end() ? nullptr : &it->second;
  }
  size_t size() const { return map.size(); }
};

template <class Map, class K, Keys kKind>
void BM_Find(benchmark::State& state) {
  KeySet<K> keys(kKind, static_cast<size_t>(state.range(0)));
  Map m;
  for (size_t i = 0; i < keys.present.size(); ++i) m.put(keys.present[i], static_cast<int32_t>(i));
  // Looks the keys up in another order than they were inserted, so that memory laid out in
  // insertion order gives no advantage.
  std::shuffle(keys.present.begin(), keys.present.end(), std::mt19937(9));
  for (auto _ : state) {
    int64_t sum = 0;
    // The pointer is used unchecked because each of these keys was put in above. The sum keeps the
    // compiler from dropping the lookups.
    for (const K& k : keys.present) sum += *m.get(k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

template <class Map, class K, Keys kKind>
void BM_Miss(benchmark::State& state) {
  KeySet<K> keys(kKind, static_cast<size_t>(state.range(0)));
  Map m;
  for (size_t i = 0; i < keys.present.size(); ++i) m.put(keys.present[i], static_cast<int32_t>(i));
  for (auto _ : state) {
    int64_t found = 0;
    for (const K& k : keys.absent) found += m.get(k) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.absent.size()));
}

template <class Map, class K, Keys kKind>
void BM_Insert(benchmark::State& state) {
  KeySet<K> keys(kKind, static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The map starts empty with nothing reserved, so growth, rehashing and destruction are all
    // part of the insert time.
    Map m;
    for (const K& k : keys.present) m.put(k, 1);
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

using TstdInt = TstdMap<int32_t>;
using StdInt = StdMap<int32_t>;
using TstdText = TstdMap<tstd::String>;
using StdText = StdMap<std::string>;
using StdTextFnv = StdMap<std::string, Fnv>;

// Expands after the arrow into a chain of Arg calls, each a separate run with that many keys.
#define INT_SIZES Arg(1000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_Find<TstdInt, int32_t, Keys::Random>)->INT_SIZES;
BENCHMARK(BM_Find<StdInt, int32_t, Keys::Random>)->INT_SIZES;
BENCHMARK(BM_Find<TstdInt, int32_t, Keys::Sequential>)->INT_SIZES;
BENCHMARK(BM_Find<StdInt, int32_t, Keys::Sequential>)->INT_SIZES;
BENCHMARK(BM_Miss<TstdInt, int32_t, Keys::Random>)->INT_SIZES;
BENCHMARK(BM_Miss<StdInt, int32_t, Keys::Random>)->INT_SIZES;
BENCHMARK(BM_Insert<TstdInt, int32_t, Keys::Random>)->INT_SIZES;
BENCHMARK(BM_Insert<StdInt, int32_t, Keys::Random>)->INT_SIZES;

#define TEXT_SIZES Arg(1000)->Arg(100000)
BENCHMARK(BM_Find<TstdText, tstd::String, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Find<StdText, std::string, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Find<StdTextFnv, std::string, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Miss<TstdText, tstd::String, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Miss<StdText, std::string, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Insert<TstdText, tstd::String, Keys::Text>)->TEXT_SIZES;
BENCHMARK(BM_Insert<StdText, std::string, Keys::Text>)->TEXT_SIZES;

}  // namespace
