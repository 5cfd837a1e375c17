// The node queue's storage.
#include "support/node_queue.h"

#include <cstring>

#include "support/memory.h"

namespace tstd {

// Obtains and clears a new block in reset before releasing the old one, so no queued value is
// carried over; the destructor releases the last block.
NodeQueue::~NodeQueue() { release(storage_); }

void NodeQueue::reset(size_t n) {
  size_t c = n < kMaxCapacity ? n : kMaxCapacity;
  int32_t* block = allocate_of<int32_t>(c);
  std::memset(block, 0, c * sizeof(int32_t));
  release(storage_);
  storage_ = block;
  capacity_ = c;
  read_ = 0;
  write_ = 0;
}

}  // namespace tstd
