// Deque: the ring-buffer queue (task queues, request queues, task stacks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "support/fatal.h"
#include "support/memory.h"

namespace tstd {

// Element i lives at ring index head + i, wrapped at the capacity. The ring
// starts with 8 slots and doubles when full; every reallocation unwraps it.
template <class T>
class Deque {
 public:
  // An empty deque owns no storage; the first element added allocates the ring.
  Deque() noexcept = default;
  Deque(const Deque&) = delete;
  Deque& operator=(const Deque&) = delete;
  // Takes over the ring without touching the elements, so pointers to them stay good. The source
  // ends up like a new deque and can be used again.
  Deque(Deque&& other) noexcept
      : data_(other.data_), capacity_(other.capacity_), head_(other.head_), count_(other.count_) {
    other.data_ = nullptr;
    other.capacity_ = other.head_ = other.count_ = 0;
  }
  Deque& operator=(Deque&& other) noexcept {
    // Without this check a self-move would destroy the elements it is meant to keep.
    if (this != &other) {
      clear();
      release(data_);
      data_ = other.data_;
      capacity_ = other.capacity_;
      head_ = other.head_;
      count_ = other.count_;
      other.data_ = nullptr;
      other.capacity_ = other.head_ = other.count_ = 0;
    }
    return *this;
  }
  ~Deque() {
    clear();
    release(data_);
  }

  size_t length() const { return count_; }
  size_t capacity() const { return capacity_; }
  size_t head() const { return head_; }
  bool empty() const { return count_ == 0; }

  // Not checked, unlike at(): i must be below length().
  T& operator[](size_t i) { return data_[slot(i)]; }
  const T& operator[](size_t i) const { return data_[slot(i)]; }
  T& at(size_t i) {
    if (i >= count_) fatal_error("Deque::at() index out of range");
    return data_[slot(i)];
  }
  const T& at(size_t i) const {
    if (i >= count_) fatal_error("Deque::at() index out of range");
    return data_[slot(i)];
  }

  void push_back(const T& value) {
    // Growing frees the old ring, and with it a value that is one of the deque's own elements.
    // Such a value is first brought to a local, which lies outside the ring, so the second call
    // goes straight on.
    if (count_ == capacity_ && holds(&value)) {
      T aside(value);
      push_back(std::move(aside));
      return;
    }
    make_room();
    // The slot is worked out after make_room, because growing moves the head to 0. The count rises
    // only once the element is built.
    new (data_ + slot(count_)) T(value);
    ++count_;
  }
  void push_back(T&& value) {
    if (count_ == capacity_ && holds(&value)) {
      T aside(std::move(value));
      push_back(std::move(aside));
      return;
    }
    make_room();
    new (data_ + slot(count_)) T(std::move(value));
    ++count_;
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    make_room();
    T* p = new (data_ + slot(count_)) T(std::forward<A>(args)...);
    ++count_;
    return *p;
  }

  T& front() {
    if (count_ == 0) fatal_error("Deque::front() called on empty deque");
    return data_[head_];
  }
  const T& front() const {
    if (count_ == 0) fatal_error("Deque::front() called on empty deque");
    return data_[head_];
  }
  T& last() {
    if (count_ == 0) fatal_error("Deque::last() called on empty deque");
    return data_[slot(count_ - 1)];
  }
  const T& last() const {
    if (count_ == 0) fatal_error("Deque::last() called on empty deque");
    return data_[slot(count_ - 1)];
  }

  void discard_front() {
    if (count_ == 0) fatal_error("Deque::discard_front() called on empty deque");
    data_[head_].~T();
    // The head wraps at the end of the ring: with capacity 8 it goes from 7 to 0.
    if (++head_ == capacity_) head_ = 0;
    --count_;
  }
  void discard_last() {
    if (count_ == 0) fatal_error("Deque::discard_last() called on empty deque");
    data_[slot(count_ - 1)].~T();
    --count_;
  }
  T pop_front() {
    // Moves the element out, then discards the husk left in the ring. front() has already stopped
    // on an empty deque.
    T value(std::move(front()));
    discard_front();
    return value;
  }
  T pop_last() {
    T value(std::move(last()));
    discard_last();
    return value;
  }

  // Removes element i: the others are rebuilt in order into a fresh ring (head 0, capacity doubled from 8).
  void erase(size_t i) {
    if (i >= count_) fatal_error("Deque::erase() index out of range");
    Deque fresh;
    for (size_t k = 0; k < count_; ++k)
      if (k != i) fresh.push_back(std::move(data_[slot(k)]));
    *this = std::move(fresh);
  }

  // Room for n elements in all; a deque that has it already is left alone.
  void reserve(size_t n) {
    if (capacity_ >= n) return;
    size_t candidate = capacity_ == 0 ? 8 : capacity_;
    // Doubling keeps to the sizes that pushing would reach: from 8, a request for 20 gives 32.
    while (candidate < n) {
      candidate *= 2;
      if (candidate > static_cast<size_t>(INT64_MAX)) fatal_error("Deque::reserve() capacity overflows");
    }
    reallocate_to(candidate);
  }

  // Destroys the elements in ring order; the storage stays.
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (size_t i = 0; i < count_; ++i) data_[slot(i)].~T();
    }
    // Starting again at index 0 puts off the next wrap.
    head_ = 0;
    count_ = 0;
  }

 private:
  size_t slot(size_t i) const {
    // One subtraction is enough, because the head lies below the capacity and i never exceeds it.
    // With capacity 8 and head 6, element 3 is at 9 - 8 = 1.
    size_t p = head_ + i;
    return p >= capacity_ ? p - capacity_ : p;
  }
  bool holds(const T* p) const {
    // Compared as integers, since ordering pointers into unrelated objects is not defined by the
    // language.
    auto a = reinterpret_cast<uintptr_t>(p);
    auto lo = reinterpret_cast<uintptr_t>(data_);
    return data_ != nullptr && a >= lo && a < lo + capacity_ * sizeof(T);
  }
  void make_room() {
    if (count_ == capacity_) reallocate_to(capacity_ == 0 ? 8 : capacity_ * 2);
  }

  // Moves the elements to a new ring of c slots, which must be at least the count, and lays them
  // out from index 0.
  void reallocate_to(size_t c) {
    if (c > SIZE_MAX / sizeof(T)) fatal_error("Requested allocation size overflows. Closing down.");
    T* block = allocate_of<T>(c);
    // With capacity 8, head 6 and 8 elements, 2 lie before the end of the ring and the other 6
    // continue at its start.
    size_t first = capacity_ - head_ < count_ ? capacity_ - head_ : count_;  // head to the ring's end
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (first > 0) std::memcpy(static_cast<void*>(block), data_ + head_, first * sizeof(T));
      if (count_ > first) std::memcpy(static_cast<void*>(block + first), data_, (count_ - first) * sizeof(T));
    } else {
      for (size_t i = 0; i < count_; ++i) {
        T& from = data_[slot(i)];
        new (block + i) T(std::move(from));
        // The old storage is released as plain memory below, so moved-from elements are destroyed
        // here.
        from.~T();
      }
    }
    release(data_);
    data_ = block;
    capacity_ = c;
    head_ = 0;
  }

  T* data_ = nullptr;    // ring storage; null before the first growth
  size_t capacity_ = 0;  // ring size in elements
  size_t head_ = 0;      // ring index of element 0
  size_t count_ = 0;     // elements held
};

}  // namespace tstd
