// FakePingState: invented latencies for the bots and the engine's ping-table message that shows them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/edict.h"
#include "engine/game.h"

namespace bot {

// The engine's own ping-table message (server to client).
inline constexpr int kSvcPings = 17;

class FakePingState {
 public:
  static constexpr size_t kMaxBytes = 128;

  static FakePingState& instance();

  // Whether the engine lets the plug-in send pings and the operator wants them.
  static bool Enabled();
  // New latencies for every bot from the humans' average (or a random one).
  void Update();
  // The bit stream of every bot's slot and latency.
  void Build();
  // Build when the latencies or the bot count changed since the last build.
  void BuildIfStale();
  // The stream to one client, unreliably; nothing when the stream is empty.
  void Send(Edict* client);
  // The stream unreliably to a destination (8 one client, 0 everyone).
  void SendTo(int destination, Edict* client);
  // The stream into the open message: whole longs while four bytes remain, then bytes.
  void WriteBody() const;
  // A leaving bot's slot shows latency 0 to every human.
  void ResetSlot(Edict* client);

  size_t length() const { return length_; }
  const uint8_t* bytes() const { return bytes_; }
  bool dirty() const { return dirty_; }

  FrameTimer timer;  // next update; re-armed with tn_ping_updater_interval

 private:
  FakePingState() = default;
  void Clear();
  void Append(uint32_t value, int bits);
  void Flush();
  void AppendEntry(int32_t slot, int32_t latency);

  uint32_t accumulator_ = 0;  // bits not yet in a byte, lowest first
  int32_t bits_ = 0;          // bits held in the accumulator
  size_t length_ = 0;         // bytes of the stream
  uint8_t bytes_[kMaxBytes] = {};
  bool dirty_ = true;        // latencies changed since the stream was built
  int32_t builtCount_ = -1;  // bots when the stream was built
};

}  // namespace bot
