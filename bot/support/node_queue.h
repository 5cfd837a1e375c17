// NodeQueue: the fixed-capacity queue of node indices for breadth-first walks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tstd {

// Taken slots are never reused, and a full queue drops what is pushed, so a
// walk over more than the capacity simply stops growing.
class NodeQueue {
 public:
  static constexpr size_t kMaxCapacity = 4096;

  NodeQueue() = default;
  NodeQueue(const NodeQueue&) = delete;
  NodeQueue& operator=(const NodeQueue&) = delete;
  ~NodeQueue();

  // A zero-filled queue of min(n, 4096) entries; read and write start at 0.
  void reset(size_t n);

  // False when the value was dropped (no storage or the queue is full).
  bool push(int32_t value) {
    if (storage_ == nullptr || write_ >= capacity_) return false;
    storage_[write_++] = value;
    return true;
  }
  // The next value in order; false once every pushed value was taken.
  bool pop(int32_t& value) {
    if (read_ >= write_) return false;
    value = storage_[read_++];
    return true;
  }
  bool exhausted() const { return read_ >= write_; }

  size_t read() const { return read_; }
  size_t write() const { return write_; }
  size_t capacity() const { return capacity_; }

 private:
  size_t read_ = 0;             // next index to take
  size_t write_ = 0;            // next index to fill
  size_t capacity_ = 0;         // entries in storage
  int32_t* storage_ = nullptr;  // owned block
};

}  // namespace tstd
