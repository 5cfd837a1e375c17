// Array and SmallArray: growable contiguous sequences, fatal on misuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "support/fatal.h"
#include "support/memory.h"
#include "support/random.h"

namespace tstd {

// Each array declaration fixes how its storage grows.
enum class Growth {
  PowerOfTwo,  // 12 on the first growth, then the next power of two
  HalfAgain,   // capacity + max(capacity / 2, 4)
};

namespace detail {

template <class T, size_t N>
struct InlineStore {
  alignas(T) unsigned char bytes[N * sizeof(T)];
};
template <class T>
struct InlineStore<T, 0> {};

// Plain values are relocated bytewise; elements that own storage are moved
// one by one and the moved-from ones destroyed.
template <class T>
inline constexpr bool kPlainElement = std::is_trivially_copyable_v<T>;

// The shared implementation: N elements inside the object (0 for Array).
template <class T, size_t N, Growth G>
class ArrayCore {
 public:
  using value_type = T;

  ArrayCore() noexcept : data_(inline_data()), capacity_(N), length_(0) {}
  ArrayCore(std::initializer_list<T> values) : ArrayCore() {
    if (!reserve(values.size())) fatal_error("Array: reserve failed");
    for (const T& v : values) new (data_ + length_++) T(v);
  }
  ArrayCore(const ArrayCore& other) : ArrayCore() {
    if (!assign(other)) fatal_error("Array: reserve failed");
  }
  ArrayCore(ArrayCore&& other) noexcept : ArrayCore() { take(other); }
  ArrayCore& operator=(const ArrayCore& other) {
    if (!assign(other)) fatal_error("Array: reserve failed");
    return *this;
  }
  ArrayCore& operator=(ArrayCore&& other) noexcept {
    if (this != &other) {
      destroy_range(0, length_);
      length_ = 0;
      release_heap();
      data_ = inline_data();
      capacity_ = N;
      take(other);
    }
    return *this;
  }
  ~ArrayCore() {
    destroy_range(0, length_);
    release_heap();
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  // True while a SmallArray keeps its elements inside the object.
  bool is_inline() const { return N > 0 && data_ == inline_data(); }

  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + length_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + length_; }

  // The largest capacity any instance may have.
  static constexpr size_t max_count() { return static_cast<size_t>(INT64_MAX) / sizeof(T); }

  // Room for at least n more elements; false only when the count cannot be
  // represented.
  bool reserve(size_t n) {
    if (n == 0) return true;
    if (capacity_ != 0 && capacity_ - length_ >= n) return true;
    if (n > SIZE_MAX - length_) return false;
    size_t needed = length_ + n;
    size_t grown;
    if constexpr (G == Growth::PowerOfTwo) {
      size_t p = needed <= 1 ? 12 : next_power_of_two(needed);
      grown = (p == SIZE_MAX || p > max_count()) ? max_count() : (p < 12 ? 12 : p);
    } else {
      size_t step = capacity_ / 2 < 4 ? 4 : capacity_ / 2;
      grown = capacity_ + step;
      if (grown < capacity_) grown = SIZE_MAX;
      if (grown < needed) grown = needed;
    }
    if (grown > max_count()) grown = max_count();
    if (grown < needed) return false;
    move_to(grown);
    return true;
  }
  // Room for one more element.
  bool grow() { return reserve(1); }

  bool push(const T& value) {
    if (length_ == capacity_ && contains_address(&value)) {
      T aside(value);
      return push(std::move(aside));
    }
    if (!grow()) return false;
    new (data_ + length_) T(value);
    ++length_;
    return true;
  }
  bool push(T&& value) {
    if (length_ == capacity_ && contains_address(&value)) {
      T aside(std::move(value));
      return push(std::move(aside));
    }
    if (!grow()) return false;
    new (data_ + length_) T(std::move(value));
    ++length_;
    return true;
  }
  template <class... Args>
  bool emplace(Args&&... args) {
    if (length_ == capacity_) return push(T(std::forward<Args>(args)...));
    new (data_ + length_) T(std::forward<Args>(args)...);
    ++length_;
    return true;
  }

  // Shrinking destroys the tail (storage kept); growing default-constructs.
  bool resize(size_t n) {
    if (n <= length_) {
      destroy_range(n, length_);
      length_ = n;
      return true;
    }
    if (!reserve(n - length_)) return false;
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      std::memset(static_cast<void*>(data_ + length_), 0, (n - length_) * sizeof(T));
    } else {
      for (size_t i = length_; i < n; ++i) new (data_ + i) T();
    }
    length_ = n;
    return true;
  }
  // Growing leaves trivial elements unset, for a caller that overwrites them all at once.
  bool resize_for_overwrite(size_t n) {
    static_assert(std::is_trivially_copyable_v<T>, "only for plain records");
    if (n <= length_) {
      length_ = n;
      return true;
    }
    if (!reserve(n - length_)) return false;
    length_ = n;
    return true;
  }
  void clear() { resize(0); }

  // Stores the value at index, default-constructing any gap before it.
  bool set(size_t index, T&& value) {
    if (index == SIZE_MAX) return false;
    if (index < length_) {
      data_[index] = std::move(value);
      return true;
    }
    if (contains_address(&value)) {
      T aside(std::move(value));
      return set(index, std::move(aside));
    }
    if (!reserve(index + 1 - length_)) return false;
    for (size_t i = length_; i < index; ++i) new (data_ + i) T();
    new (data_ + index) T(std::move(value));
    length_ = index + 1;
    return true;
  }

  bool shrink_to_fit() {
    if (length_ == capacity_ || is_inline()) return false;
    if (length_ == 0) {
      release(data_);
      data_ = nullptr;
      capacity_ = 0;
      return true;
    }
    T* block = allocate_of<T>(length_);
    relocate(data_, block, length_);
    release(data_);
    data_ = block;
    capacity_ = length_;
    return true;
  }

  T& at(size_t index) {
    if (index >= length_) fatal_error("Array::at() index out of range");
    return data_[index];
  }
  const T& at(size_t index) const {
    if (index >= length_) fatal_error("Array::at() index out of range");
    return data_[index];
  }
  T& first() {
    if (length_ == 0) fatal_error("Array::first() called on empty array");
    return data_[0];
  }
  const T& first() const {
    if (length_ == 0) fatal_error("Array::first() called on empty array");
    return data_[0];
  }
  T& last() {
    if (length_ == 0) fatal_error("Array::last() called on empty array");
    return data_[length_ - 1];
  }
  const T& last() const {
    if (length_ == 0) fatal_error("Array::last() called on empty array");
    return data_[length_ - 1];
  }
  T pop() {
    if (length_ == 0) fatal_error("Array::pop() called on empty array");
    T value(std::move(data_[length_ - 1]));
    discard();
    return value;
  }
  void discard() {
    if (length_ == 0) fatal_error("Array::discard() called on empty array");
    --length_;
    data_[length_].~T();
  }

  // Removes one element; the following ones move down and keep their order.
  bool erase(size_t index) {
    if (index >= length_) return false;
    if constexpr (kPlainElement<T>) {
      std::memmove(static_cast<void*>(data_ + index), data_ + index + 1, (length_ - index - 1) * sizeof(T));
      --length_;
    } else {
      for (size_t i = index; i + 1 < length_; ++i) data_[i] = std::move(data_[i + 1]);
      discard();
    }
    return true;
  }

  // A uniformly drawn element, from the shared generator.
  T* random() {
    if (length_ == 0) fatal_error("Array::random() called on empty array");
    if (length_ == 1) return data_;
    if (length_ > static_cast<size_t>(INT32_MAX)) fatal_error("Array::random() array too large for int32 indices");
    return data_ + RandomInstance().get_int(0, static_cast<int32_t>(length_ - 1));
  }
  // Fisher-Yates from the last index down, with the shared generator.
  void shuffle() {
    if (length_ > static_cast<size_t>(INT32_MAX)) fatal_error("Array::shuffle() array too large for int32 indices");
    for (size_t i = length_ > 0 ? length_ - 1 : 0; i >= 1; --i) {
      size_t j = static_cast<size_t>(RandomInstance().get_int(0, static_cast<int32_t>(i)));
      if (i != j) {
        T held(std::move(data_[i]));
        data_[i] = std::move(data_[j]);
        data_[j] = std::move(held);
      }
    }
  }

  // Appends copies of the other array's elements; the array itself may be passed.
  bool extend(const ArrayCore& other) {
    if (&other == this) {
      ArrayCore copy;
      for (size_t i = 0; i < length_; ++i)
        if (!copy.push(data_[i])) return false;
      return extend(copy);
    }
    if (!reserve(other.length_)) return false;
    for (size_t i = 0; i < other.length_; ++i) new (data_ + length_++) T(other.data_[i]);
    return true;
  }

  // Replaces the contents with copies of the other array's elements.
  bool assign(const ArrayCore& other) {
    if (&other == this) return true;
    clear();
    return extend(other);
  }

  // Inserts count plain values in front; the source may lie in this array.
  bool insert_front(const T* source, size_t count) {
    static_assert(kPlainElement<T>, "insert_front takes plain values only");
    if (source == nullptr) return false;
    if (count == 0) return true;
    if (count > SIZE_MAX - length_) return false;
    if (overlaps(source, count)) {
      ArrayCore aside;
      if (!aside.reserve(count)) return false;
      std::memcpy(static_cast<void*>(aside.data_), source, count * sizeof(T));
      aside.length_ = count;
      return insert_front(aside.data_, count);
    }
    if (length_ + count > capacity_ && !reserve(count)) return false;
    std::memmove(static_cast<void*>(data_ + count), data_, length_ * sizeof(T));
    std::memcpy(static_cast<void*>(data_), source, count * sizeof(T));
    length_ += count;
    return true;
  }

 private:
  // The raw inline room (null for Array); its bytes are not read here.
  T* inline_data() {
    if constexpr (N > 0) return reinterpret_cast<T*>(static_cast<void*>(&inline_));
    return nullptr;
  }
  const T* inline_data() const {
    if constexpr (N > 0) return reinterpret_cast<const T*>(static_cast<const void*>(&inline_));
    return nullptr;
  }

  bool contains_address(const T* p) const {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(data_);
    return data_ != nullptr && a >= lo && a < lo + capacity_ * sizeof(T);
  }
  bool overlaps(const T* p, size_t count) const {
    if (data_ == nullptr) return false;
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(data_);
    return a < lo + capacity_ * sizeof(T) && lo < a + count * sizeof(T);
  }

  static void relocate(T* from, T* to, size_t count) {
    if (count == 0) return;
    if constexpr (kPlainElement<T>) {
      std::memcpy(static_cast<void*>(to), from, count * sizeof(T));
    } else {
      for (size_t i = 0; i < count; ++i) {
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
    }
  }

  void destroy_range(size_t from, size_t to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = from; i < to; ++i) data_[i].~T();
    }
  }

  void release_heap() {
    if (data_ != nullptr && data_ != inline_data()) release(data_);
  }

  void move_to(size_t new_capacity) {
    if (is_inline()) {
      T* block = allocate_of<T>(new_capacity);
      relocate(data_, block, length_);
      data_ = block;
    } else if constexpr (kPlainElement<T>) {
      data_ = reallocate_of<T>(data_, new_capacity);
    } else {
      T* block = allocate_of<T>(new_capacity);
      relocate(data_, block, length_);
      release(data_);
      data_ = block;
    }
    capacity_ = new_capacity;
  }

  // Takes over other's elements; this must be empty on its own storage.
  void take(ArrayCore& other) {
    if (other.is_inline()) {
      relocate(other.data_, data_, other.length_);
      length_ = other.length_;
      other.length_ = 0;
      return;
    }
    data_ = other.data_;
    capacity_ = other.capacity_;
    length_ = other.length_;
    other.data_ = other.inline_data();
    other.capacity_ = N;
    other.length_ = 0;
  }

  [[no_unique_address]] InlineStore<T, N> inline_;
  T* data_;          // first element: the inline storage, a heap block, or null
  size_t capacity_;  // elements the storage can hold
  size_t length_;    // constructed elements at the front
};

}  // namespace detail

// The growable array; power-of-two growth unless the declaration says otherwise.
template <class T, Growth G = Growth::PowerOfTwo>
class Array : public detail::ArrayCore<T, 0, G> {
 public:
  using detail::ArrayCore<T, 0, G>::ArrayCore;
};

// An array whose first N elements live inside the object; grows half-again
// once it spills to the heap and never moves back inline.
template <class T, size_t N>
class SmallArray : public detail::ArrayCore<T, N, Growth::HalfAgain> {
  static_assert(N > 0, "SmallArray needs inline room");

 public:
  using detail::ArrayCore<T, N, Growth::HalfAgain>::ArrayCore;
};

}  // namespace tstd
