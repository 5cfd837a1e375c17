// HashMap: the open-addressing map (power-of-two tables, triangular probing, tombstones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "support/array.h"
#include "support/fatal.h"
#include "support/memory.h"
#include "support/string.h"

namespace tstd {

// The value type of a map used as a set.
struct Empty {};

// How a key kind hashes and compares. Other key kinds (engine entities, for
// one) specialise this beside their users.
template <class K>
struct HashTraits;

// Integer keys are their own hash.
template <>
struct HashTraits<int32_t> {
  static uint32_t hash(int32_t key) { return static_cast<uint32_t>(key); }
  static bool equal(int32_t a, int32_t b) { return a == b; }
};
template <>
struct HashTraits<uint32_t> {
  static uint32_t hash(uint32_t key) { return key; }
  static bool equal(uint32_t a, uint32_t b) { return a == b; }
};

// Texts hash with FNV-1a over their bytes; a String map is also searched by
// views and C strings without building a String.
template <>
struct HashTraits<String> {
  static uint32_t hash(StringRef key) { return key.hash(); }
  // Lengths, then bytes: fewer mispredicted branches than per-form compares.
  static bool equal(const String& a, const String& b) {
    size_t n = a.length();
    return n == b.length() && std::memcmp(a.data(), b.data(), n) == 0;
  }
  static bool equal(const String& a, StringRef b) { return b.equals(a.view()); }
  static bool equal(const String& a, const char* b) { return a.equals(b); }
};
template <>
struct HashTraits<StringRef> {
  static uint32_t hash(StringRef key) { return key.hash(); }
  static bool equal(StringRef a, StringRef b) { return a.equals(b); }
};

// Addresses of objects that have no index of their own.
template <class T>
struct HashTraits<T*> {
  static uint32_t hash(const T* key) {
    auto a = reinterpret_cast<uintptr_t>(key);
    return static_cast<uint32_t>((a >> 4) ^ (a >> 36));
  }
  static bool equal(const T* a, const T* b) { return a == b; }
};

// Construction that sizes the first table at once (8 slots).
struct EightSlots {};
inline constexpr EightSlots eight_slots{};

template <class K, class V = Empty, class Traits = HashTraits<K>>
class HashMap {
 public:
  static constexpr size_t kMaxSlots = 0x1000000;
  enum : uint8_t { kEmpty = 0, kUsed = 1, kDeleted = 2 };

  struct Slot {
    K key;                          // default value while unused
    [[no_unique_address]] V value;  // default value while unused
    uint32_t hash;                  // kept so growing never rehashes keys
    uint8_t state;                  // kEmpty, kUsed or kDeleted
  };

  HashMap() = default;
  explicit HashMap(EightSlots) {
    if (!slots_.resize(8)) fatal_error("HashMap: reserve failed");
  }
  HashMap(const HashMap&) = default;
  HashMap& operator=(const HashMap&) = default;
  HashMap(HashMap&& other) noexcept : count_(other.count_), deleted_(other.deleted_), slots_(std::move(other.slots_)) {
    other.count_ = other.deleted_ = 0;
  }
  HashMap& operator=(HashMap&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      count_ = other.count_;
      deleted_ = other.deleted_;
      other.count_ = other.deleted_ = 0;
    }
    return *this;
  }

  size_t count() const { return count_; }
  size_t deleted() const { return deleted_; }
  bool empty() const { return count_ == 0; }
  size_t slot_count() const { return slots_.length(); }
  // Slots the table's storage can hold; may exceed the slot count.
  size_t storage_capacity() const { return slots_.capacity(); }
  const Slot& slot(size_t i) const { return slots_[i]; }

  template <class Q = K>
  V* find(const Q& key) {
    size_t i = locate(key, Traits::hash(key));
    return i == npos ? nullptr : &slots_[i].value;
  }
  template <class Q = K>
  const V* find(const Q& key) const {
    size_t i = locate(key, Traits::hash(key));
    return i == npos ? nullptr : &slots_[i].value;
  }
  template <class Q = K>
  bool contains(const Q& key) const {
    return locate(key, Traits::hash(key)) != npos;
  }

  // Find-or-insert; a new entry gets a default value.
  template <class Q = K>
  V* insert(Q&& key) {
    return &place(std::forward<Q>(key)).first->value;
  }
  // The set form: true when the key was added, false when already present.
  template <class Q = K>
  bool add(Q&& key) {
    return place(std::forward<Q>(key)).second;
  }

  template <class Q = K>
  bool erase(const Q& key) {
    size_t i = locate(key, Traits::hash(key));
    if (i == npos) return false;
    Slot& s = slots_[i];
    s.key = K();
    s.value = V();
    s.state = kDeleted;
    --count_;
    ++deleted_;
    return true;
  }

  // Every entry goes; the slot count and the storage stay.
  void clear() {
    for (Slot& s : slots_) {
      if (s.state == kUsed) {
        s.key = K();
        s.value = V();
      }
      s.state = kEmpty;
    }
    count_ = 0;
    deleted_ = 0;
  }

  // Every entry goes and the table returns to 8 slots with storage for 8.
  void reset() {
    clear();
    slots_.resize(0);
    if (!slots_.resize(8)) fatal_error("HashMap: reserve failed");
    slots_.shrink_to_fit();
  }

  // Room for n entries without a rehash.
  void reserve(size_t n) {
    if (n == 0) return;
    if (n < kMaxSlots) {
      size_t t = static_cast<size_t>(static_cast<float>(n) / 0.7f) + 1;
      t = t <= 2 ? 2 : next_power_of_two(t);
      if (slots_.length() < t) rehash_to(t);
    } else if (slots_.length() < kMaxSlots) {
      rehash_to(kMaxSlots);
    }
  }

  // Grows, or only drops the tombstones of a table that is mostly tombstones.
  void rehash() {
    size_t n = slots_.length();
    if (deleted_ == 0 && count_ >= n && n >= kMaxSlots) fatal_error("HashMap::rehash() table is full");
    size_t target = 8;
    if (n > 0) {
      size_t m = 2 * count_ > n ? 2 * count_ : n;
      target = m <= 2 ? 2 : next_power_of_two(m);
    }
    rehash_to(target);
  }

  // Rebuilds the table with n slots: a power of two of at most 0x1000000,
  // raised so that every entry fits.
  void rehash_to(size_t n) {
    if (n < count_) n = count_;
    n = n <= 2 ? 2 : next_power_of_two(n);
    if (n > kMaxSlots) n = kMaxSlots;
    Array<Slot> old(std::move(slots_));
    if (!slots_.resize(n)) {
      slots_ = std::move(old);
      fatal_error("HashMap::rehash_to() cannot grow past capacity");
    }
    count_ = 0;
    deleted_ = 0;
    Slot* fresh = slots_.data();
    size_t mask = n - 1;
    for (Slot& s : old) {
      if (s.state != kUsed) continue;
      size_t i = s.hash & mask;
      for (size_t k = 1; fresh[i].state == kUsed; ++k) i = (i + k) & mask;
      Slot& d = fresh[i];
      d.key = std::move(s.key);
      d.value = std::move(s.value);
      d.hash = s.hash;
      d.state = kUsed;
      ++count_;
    }
  }

  // Walks the used slots in table order, which changes with every rehash.
  template <class S>
  class Iterator {
   public:
    Iterator(S* at, S* end) : at_(at), end_(end) { skip(); }
    S& operator*() const { return *at_; }
    S* operator->() const { return at_; }
    Iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    void skip() {
      while (at_ != end_ && at_->state != kUsed) ++at_;
    }
    S* at_;
    S* end_;
  };
  Iterator<Slot> begin() { return {slots_.begin(), slots_.end()}; }
  Iterator<Slot> end() { return {slots_.end(), slots_.end()}; }
  Iterator<const Slot> begin() const { return {slots_.begin(), slots_.end()}; }
  Iterator<const Slot> end() const { return {slots_.end(), slots_.end()}; }

 private:
  // The index of the matching used slot, or npos. Tombstones are passed
  // over; an empty slot ends the search.
  template <class Q>
  size_t locate(const Q& key, uint32_t h) const {
    size_t n = slots_.length();
    if (n == 0) return npos;
    const Slot* s = slots_.data();
    size_t mask = n - 1;
    size_t i = h & mask;
    for (size_t k = 1; k <= n; ++k) {
      const Slot& slot = s[i];
      if (slot.state == kEmpty) return npos;
      if (slot.state == kUsed && slot.hash == h && Traits::equal(slot.key, key)) return i;
      i = (i + k) & mask;
    }
    return npos;
  }

  // The slot of the key, inserting it when absent; true when inserted.
  template <class Q>
  std::pair<Slot*, bool> place(Q&& key) {
    if (slots_.length() == 0) rehash();
    uint32_t h = Traits::hash(key);
    size_t n = slots_.length();
    Slot* s = slots_.data();
    size_t mask = n - 1;
    size_t i = h & mask;
    size_t free = npos;
    for (size_t k = 1; k <= n; ++k) {
      Slot& slot = s[i];
      if (slot.state == kEmpty) {
        if (free == npos) free = i;
        break;
      }
      if (slot.state == kUsed) {
        if (slot.hash == h && Traits::equal(slot.key, key)) return {&slot, false};
      } else if (free == npos) {
        free = i;
      }
      i = (i + k) & mask;
    }
    if (count_ + deleted_ < n * 7 / 10) {
      Slot& slot = s[free];
      if (slot.state == kDeleted) {
        --deleted_;
        slot.value = V();
      }
      store(slot, K(std::forward<Q>(key)), h);
      return {&slot, true};
    }
    // The key may refer into the table, so it is taken out before the rebuild.
    K aside(std::forward<Q>(key));
    rehash();
    n = slots_.length();
    s = slots_.data();
    mask = n - 1;
    i = h & mask;
    for (size_t k = 1; s[i].state == kUsed; ++k) i = (i + k) & mask;
    store(s[i], std::move(aside), h);
    return {&s[i], true};
  }

  void store(Slot& slot, K&& key, uint32_t h) {
    slot.key = std::move(key);
    slot.hash = h;
    slot.state = kUsed;
    ++count_;
  }

  size_t count_ = 0;    // live entries
  size_t deleted_ = 0;  // tombstones not yet reclaimed
  Array<Slot> slots_;   // the table; its length is the slot count
};

// A map used as a set of keys.
template <class K, class Traits = HashTraits<K>>
using HashSet = HashMap<K, Empty, Traits>;

}  // namespace tstd
