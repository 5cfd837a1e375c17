// BinaryHeap: the 4-ary min-heap of {priority, id} pairs behind the path planners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/fatal.h"
#include "support/memory.h"

namespace tstd {

// Four children per entry halve the depth of a two-child heap, which pays
// off for the planners' many pushes. Children of k are 4k + 1 to 4k + 4.
class BinaryHeap {
 public:
  struct Entry {
    int32_t priority;
    int32_t id;
  };

  BinaryHeap() noexcept = default;
  BinaryHeap(const BinaryHeap&) = delete;
  BinaryHeap& operator=(const BinaryHeap&) = delete;
  BinaryHeap(BinaryHeap&& other) noexcept : data_(other.data_), length_(other.length_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.length_ = other.capacity_ = 0;
  }
  BinaryHeap& operator=(BinaryHeap&& other) noexcept {
    if (this != &other) {
      release(data_);
      data_ = other.data_;
      length_ = other.length_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.length_ = other.capacity_ = 0;
    }
    return *this;
  }
  ~BinaryHeap() { release(data_); }

  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return length_ == 0; }
  // The smallest entry is data()[0].
  const Entry* data() const { return data_; }

  // Priority first, then id, both signed.
  static bool less(Entry a, Entry b) { return order(a) < order(b); }

  void push(int32_t priority, int32_t id) {
    if (length_ == capacity_) grow();
    Entry e{priority, id};
    int64_t key = order(e);
    size_t k = length_++;
    // Equal entries do not pass each other: only a strictly larger parent moves down.
    while (k > 0) {
      size_t parent = (k - 1) / 4;
      if (key >= order(data_[parent])) break;
      data_[k] = data_[parent];
      k = parent;
    }
    data_[k] = e;
  }

  Entry pop() {
    if (length_ == 0) fatal_error("BinaryHeap::pop() called on empty heap");
    Entry top = data_[0];
    if (--length_ > 0) sift_down(data_[length_]);
    return top;
  }

  void clear() { length_ = 0; }

 private:
  // One signed 64-bit key orders like the pair: the id's sign bit is flipped
  // so that its unsigned low half sorts as a signed value.
  static int64_t order(Entry e) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(e.priority)) << 32 |
                                (static_cast<uint32_t>(e.id) ^ 0x80000000u));
  }

  void sift_down(Entry x) {
    int64_t key = order(x);
    size_t hole = 0;
    size_t c = 1;
    while (c < length_) {
      size_t best = c;
      int64_t best_key = order(data_[c]);
      if (c + 4 <= length_) {
        // All four children: a tournament of two pairs, free of jumps.
        int64_t k1 = order(data_[c + 1]), k2 = order(data_[c + 2]), k3 = order(data_[c + 3]);
        size_t left = k1 < best_key ? c + 1 : c;
        int64_t left_key = k1 < best_key ? k1 : best_key;
        size_t right = k3 < k2 ? c + 3 : c + 2;
        int64_t right_key = k3 < k2 ? k3 : k2;
        best = right_key < left_key ? right : left;
        best_key = right_key < left_key ? right_key : left_key;
      } else {
        for (size_t i = c + 1; i < length_; ++i) {
          int64_t k = order(data_[i]);
          if (k < best_key) {
            best = i;
            best_key = k;
          }
        }
      }
      if (best_key >= key) break;
      data_[hole] = data_[best];
      hole = best;
      c = 4 * hole + 1;
    }
    data_[hole] = x;
  }

  void grow() {
    if (capacity_ > 0x1FFFFFFFFFFFFFFFull) fatal_error("Requested allocation size overflows. Closing down.");
    size_t c = capacity_ == 0 ? 16 : capacity_ * 2;
    Entry* block = allocate_of<Entry>(c);
    if (length_ > 0) std::memcpy(block, data_, length_ * sizeof(Entry));
    release(data_);
    data_ = block;
    capacity_ = c;
  }

  Entry* data_ = nullptr;  // level-order storage
  size_t length_ = 0;      // entries held
  size_t capacity_ = 0;    // entries the storage can hold
};

}  // namespace tstd
