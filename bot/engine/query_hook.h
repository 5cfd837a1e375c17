// QueryHook: the detour on the system's datagram send that rewrites the engine's server-query replies.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "support/detour.h"
#include "support/sync.h"

namespace bot {

// The bots' names and fake play times as the server thread last published
// them; the only roster data the send replacement reads, from any thread.
class PlayTimeSnapshot {
 public:
  static constexpr size_t kMaxBots = 32;
  static constexpr size_t kNameBytes = 64;  // a name is cut to 63 bytes
  struct Entry {
    char name[kNameBytes] = {};  // zero-terminated
    float start = 0.0f;          // wall-clock second the fake play time began
  };

  // One datagram's consistent look at the snapshot: the lock is held while it lives.
  class View {
   public:
    explicit View(const PlayTimeSnapshot& snapshot) : s_(snapshot) { s_.lock_.lock(); }
    ~View() { s_.lock_.unlock(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // The fake duration of the first bot whose name begins the given name
    // (name_length bytes, no terminator needed), else fallback.
    float Lookup(const char* name, size_t name_length, float fallback, float now) const;
    // The same answer as a roster position, or -1; head holds the name's
    // first bytes (up to 8, the rest zero).
    int Find(const char* name, size_t name_length, uint64_t head) const;
    float Played(int bot, float now) const { return now - s_.entries_[bot].start; }

   private:
    const PlayTimeSnapshot& s_;
  };

  // Server thread: replaces the whole snapshot (entries in roster order).
  void Publish(const Entry* entries, size_t count);
  // Any thread: one lookup under its own lock.
  float Lookup(const char* name, size_t name_length, float fallback, float now) const {
    return View(*this).Lookup(name, name_length, fallback, now);
  }
  size_t count() const;

 private:
  mutable tstd::Mutex lock_;  // guards the fields below
  Entry entries_[kMaxBots];
  uint32_t lengths_[kMaxBots] = {};
  // Per position of a name's first 8 bytes and per byte: the entries with that byte there or no longer than the
  // position. no_longer_[k] holds the entries of length k or less, no_longer_[8] every entry.
  uint32_t by_position_[8][256] = {};
  uint32_t no_longer_[9] = {};
  size_t count_ = 0;
};

namespace query {

// Seconds of the monotonic clock; the play times count in it.
float WallSeconds();

// Rewrites a copy of an outgoing datagram in place: "D" durations of bots,
// the "I" bots byte, the last byte of "m". Never reads or writes outside
// [data, data + length); split, short and other datagrams stay as they are.
void RewriteReply(uint8_t* data, size_t length, const PlayTimeSnapshot& bots, float now);
// True when the datagram is one RewriteReply may change.
bool IsReply(const uint8_t* data, size_t length);

}  // namespace query

class QueryHook {
 public:
  static QueryHook& instance();
  // Restores the send function before the library's code goes away.
  ~QueryHook();

  // At every level start: places or removes the detour as the variable asks.
  void Update();
  // Removes the detour, restoring the function's code (host detach).
  void Remove();
  bool placed() const { return send_detour.enabled(); }

  // The replacement of the system function: same signature, same answers.
  static ssize_t SendTo(int socket, const void* data, size_t length, int flags, const sockaddr* to,
                        socklen_t to_length);

  tstd::Detour send_detour;   // on the C library's sendto
  tstd::Detour spare_detour;  // never placed on this platform
  PlayTimeSnapshot play_times;

 private:
  QueryHook() = default;
};

}  // namespace bot
