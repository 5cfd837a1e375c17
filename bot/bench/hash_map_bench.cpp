// HashMap against std::unordered_map: lookups (hits and misses) and inserts, int and text keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/hash_map.h"
#include "support/string.h"

namespace {

// Distinct random keys, and as many keys that are not among them.
struct IntKeys {
  std::vector<int32_t> present, absent;
  explicit IntKeys(size_t n, bool sequential) {
    std::mt19937 rng(42);
    if (sequential) {
      for (size_t i = 0; i < n; ++i) present.push_back(static_cast<int32_t>(i));
      for (size_t i = 0; i < n; ++i) absent.push_back(static_cast<int32_t>(n + i));
    } else {
      std::unordered_map<int32_t, bool> seen;
      while (present.size() + absent.size() < 2 * n) {
        int32_t k = static_cast<int32_t>(rng());
        if (!seen.emplace(k, true).second) continue;
        (present.size() < n ? present : absent).push_back(k);
      }
    }
    std::shuffle(present.begin(), present.end(), rng);
  }
};

// Entity-class-like names of 8 to 32 bytes.
std::vector<std::string> text_keys(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const char* stems[] = {"weapon_", "item_", "func_", "info_player_", "monster_", "ammo_"};
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) {
    std::string s = stems[rng() % 6];
    s += std::to_string(i);
    while (s.size() < 8 + rng() % 25) s += static_cast<char>('a' + rng() % 26);
    out.push_back(s);
  }
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

struct Fnv {
  size_t operator()(const std::string& s) const { return tstd::Strings::fnv1a(s.data(), s.size()); }
};

template <bool kSequential>
void BM_Tstd_IntFind(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), kSequential);
  tstd::HashMap<int32_t, int32_t> m;
  for (int32_t k : keys.present) *m.insert(k) = k;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t k : keys.present) sum += *m.find(k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}
template <bool kSequential>
void BM_Std_IntFind(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), kSequential);
  std::unordered_map<int32_t, int32_t> m;
  for (int32_t k : keys.present) m[k] = k;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t k : keys.present) sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

void BM_Tstd_IntMiss(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), false);
  tstd::HashMap<int32_t, int32_t> m;
  for (int32_t k : keys.present) *m.insert(k) = k;
  for (auto _ : state) {
    int64_t found = 0;
    for (int32_t k : keys.absent) found += m.find(k) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.absent.size()));
}
void BM_Std_IntMiss(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), false);
  std::unordered_map<int32_t, int32_t> m;
  for (int32_t k : keys.present) m[k] = k;
  for (auto _ : state) {
    int64_t found = 0;
    for (int32_t k : keys.absent) found += m.find(k) != m.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.absent.size()));
}

void BM_Tstd_IntInsert(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), false);
  for (auto _ : state) {
    tstd::HashMap<int32_t, int32_t> m;
    for (int32_t k : keys.present) *m.insert(k) = k;
    benchmark::DoNotOptimize(m.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}
void BM_Std_IntInsert(benchmark::State& state) {
  IntKeys keys(static_cast<size_t>(state.range(0)), false);
  for (auto _ : state) {
    std::unordered_map<int32_t, int32_t> m;
    for (int32_t k : keys.present) m[k] = k;
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.present.size()));
}

void BM_Tstd_TextFind(benchmark::State& state) {
  std::vector<std::string> raw = text_keys(static_cast<size_t>(state.range(0)), 5);
  std::vector<tstd::String> keys;
  for (const std::string& s : raw) keys.emplace_back(s.c_str());
  tstd::HashMap<tstd::String, int32_t> m;
  for (size_t i = 0; i < keys.size(); ++i) *m.insert(keys[i]) = static_cast<int32_t>(i);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(9));
  for (auto _ : state) {
    int64_t sum = 0;
    for (const tstd::String& k : keys) sum += *m.find(k);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
template <class Hash>
void BM_Std_TextFind(benchmark::State& state) {
  std::vector<std::string> keys = text_keys(static_cast<size_t>(state.range(0)), 5);
  std::unordered_map<std::string, int32_t, Hash> m;
  for (size_t i = 0; i < keys.size(); ++i) m[keys[i]] = static_cast<int32_t>(i);
  std::shuffle(keys.begin(), keys.end(), std::mt19937(9));
  for (auto _ : state) {
    int64_t sum = 0;
    for (const std::string& k : keys) sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_Tstd_TextMiss(benchmark::State& state) {
  std::vector<std::string> raw = text_keys(static_cast<size_t>(state.range(0)), 5);
  std::vector<std::string> other = text_keys(static_cast<size_t>(state.range(0)), 6);
  tstd::HashMap<tstd::String, int32_t> m;
  for (size_t i = 0; i < raw.size(); ++i) *m.insert(raw[i].c_str()) = static_cast<int32_t>(i);
  std::vector<tstd::String> misses;
  for (const std::string& s : other)
    if (!m.contains(s.c_str())) misses.emplace_back(s.c_str());
  for (auto _ : state) {
    int64_t found = 0;
    for (const tstd::String& k : misses) found += m.find(k) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(misses.size()));
}
void BM_Std_TextMiss(benchmark::State& state) {
  std::vector<std::string> raw = text_keys(static_cast<size_t>(state.range(0)), 5);
  std::vector<std::string> other = text_keys(static_cast<size_t>(state.range(0)), 6);
  std::unordered_map<std::string, int32_t> m;
  for (size_t i = 0; i < raw.size(); ++i) m[raw[i]] = static_cast<int32_t>(i);
  std::vector<std::string> misses;
  for (const std::string& s : other)
    if (m.find(s) == m.end()) misses.push_back(s);
  for (auto _ : state) {
    int64_t found = 0;
    for (const std::string& k : misses) found += m.find(k) != m.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(misses.size()));
}

void BM_Tstd_TextInsert(benchmark::State& state) {
  std::vector<std::string> raw = text_keys(static_cast<size_t>(state.range(0)), 5);
  std::vector<tstd::String> keys;
  for (const std::string& s : raw) keys.emplace_back(s.c_str());
  for (auto _ : state) {
    tstd::HashMap<tstd::String, int32_t> m;
    for (const tstd::String& k : keys) *m.insert(k) = 1;
    benchmark::DoNotOptimize(m.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
void BM_Std_TextInsert(benchmark::State& state) {
  std::vector<std::string> keys = text_keys(static_cast<size_t>(state.range(0)), 5);
  for (auto _ : state) {
    std::unordered_map<std::string, int32_t> m;
    for (const std::string& k : keys) m[k] = 1;
    benchmark::DoNotOptimize(m.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

#define SIZES Arg(1000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_Tstd_IntFind<false>)->SIZES;
BENCHMARK(BM_Std_IntFind<false>)->SIZES;
BENCHMARK(BM_Tstd_IntFind<true>)->SIZES;
BENCHMARK(BM_Std_IntFind<true>)->SIZES;
BENCHMARK(BM_Tstd_IntMiss)->SIZES;
BENCHMARK(BM_Std_IntMiss)->SIZES;
BENCHMARK(BM_Tstd_IntInsert)->SIZES;
BENCHMARK(BM_Std_IntInsert)->SIZES;
#undef SIZES
#define SIZES Arg(1000)->Arg(100000)
BENCHMARK(BM_Tstd_TextFind)->SIZES;
BENCHMARK(BM_Std_TextFind<std::hash<std::string>>)->SIZES;
BENCHMARK(BM_Std_TextFind<Fnv>)->SIZES;
BENCHMARK(BM_Tstd_TextMiss)->SIZES;
BENCHMARK(BM_Std_TextMiss)->SIZES;
BENCHMARK(BM_Tstd_TextInsert)->SIZES;
BENCHMARK(BM_Std_TextInsert)->SIZES;
#undef SIZES

}  // namespace
