// The process-wide pool of 16,384-byte receive buffers that exchanges borrow
// while they read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace a2s {

inline constexpr size_t kRecvBufSize = 16384;
using RecvBuf = std::array<uint8_t, kRecvBufSize>;

// A free buffer from the pool, or a new one when none is free.
std::unique_ptr<RecvBuf> getRecvBuf();
// Gives a buffer back to the pool.
void putRecvBuf(std::unique_ptr<RecvBuf> buf);

// Buffers made so far and buffers free in the pool now.
struct RecvBufStats {
  size_t made = 0;
  size_t free = 0;
};
RecvBufStats recvBufStats();

// A borrowed buffer, given back on every way out of its scope.
class PooledBuf {
 public:
  PooledBuf() : buf_(getRecvBuf()) {}
  ~PooledBuf() { putRecvBuf(std::move(buf_)); }
  PooledBuf(const PooledBuf&) = delete;
  PooledBuf& operator=(const PooledBuf&) = delete;

  std::span<uint8_t> span() { return *buf_; }
  uint8_t* data() { return buf_->data(); }

 private:
  std::unique_ptr<RecvBuf> buf_;
};

}  // namespace a2s
