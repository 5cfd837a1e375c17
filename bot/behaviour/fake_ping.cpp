// The fake latencies of the bots and the bit stream of the engine's ping-table message.
#include "behaviour/fake_ping.h"

#include "behaviour/bot.h"
#include "behaviour/roster.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/engine.h"
#include "support/random.h"

namespace bot {

namespace {

// Invents a latency for each bot and packs the results into the bit stream of the engine's ping
// table. Update derives the values and marks the stream dirty, BuildIfStale repacks it when it is
// dirty or the bot count has moved, and Send or SendTo writes the finished bytes as one message.
// The stream lives in a single shared buffer, which ResetSlot overwrites with a one-entry stream
// and then marks dirty. A caller therefore runs BuildIfStale before sending, or clients may get an
// outdated table.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

int32_t RandomBase() {
  return tstd::RandomInstance().get_int(cv("ping_base_min").int_value(), cv("ping_base_max").int_value());
}

}  // namespace

FakePingState& FakePingState::instance() {
  static FakePingState state;
  return state;
}

bool FakePingState::Enabled() { return game().flags.has(GameFlag::FakePing) && cv("show_latency").int_value() >= 2; }

// Averages the humans' pings, then spreads each bot around that average. With no human counted,
// the average is one random base value.
void FakePingState::Update() {
  tstd::Random& random = tstd::RandomInstance();
  int64_t sum = 0;
  int32_t humans = 0;
  if (cv("ping_count_real_players").value() > 0.0f && engine().has<EngineSlot::GetPlayerStats>()) {
    for (int i = 1; i < ClientTable::kSlots; ++i) {
      ClientEntry& e = ClientTable::instance().entry(i);
      if ((e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0 || e.entity == nullptr) continue;
      int ping = 0, loss = 0;
      engine().call<EngineSlot::GetPlayerStats>(e.entity, &ping, &loss);
      // A client still connecting or timing out says nothing about the server's latency.
      if (ping < 1 || ping > 199) ping = RandomBase();
      sum += ping;
      ++humans;
    }
  }
  auto average = humans > 0 ? static_cast<int32_t>(sum / humans) : RandomBase();
  for (Bot* b : roster().bots) {
    // The spread is a fifth of the average: an average of 50 draws from 40 to 60.
    auto spread = static_cast<int32_t>(static_cast<float>(average) * 0.2f);
    int32_t a = random.get_int(average - spread, average + spread);
    int32_t c = random.get_int(b->difficulty + 3, b->difficulty + 6);
    auto value = static_cast<float>(b->pingBase + c + a);
    // Sums outside 5 to 75 are redrawn, low ones into 10 to 15 and high ones into 30 to 40, so
    // they don't pile up at the limits.
    if (value < 5.0f) value = 10.0f + 5.0f * random.get_float(0.0f, 1.0f);
    else if (value > 75.0f) value = 30.0f + 10.0f * random.get_float(0.0f, 1.0f);
    // Scaling comes after the limits, so an odd index ends at 18 or less and an even one at 37 or
    // less.
    value *= (b->index & 1) != 0 ? 0.25f : 0.5f;
    b->latency.exchange(static_cast<int32_t>(value));
  }
  dirty_ = true;
}

void FakePingState::Clear() {
  accumulator_ = 0;
  bits_ = 0;
  length_ = 0;
}

// Packs the lowest bit first and flushes at eight bits, so a field may straddle two bytes.
void FakePingState::Append(uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    accumulator_ |= ((value >> i) & 1u) << bits_;
    if (++bits_ == 8) Flush();
  }
}

void FakePingState::Flush() {
  if (bits_ == 0) return;
  // Past the message's room the rest is dropped.
  if (length_ < kMaxBytes) bytes_[length_++] = static_cast<uint8_t>(accumulator_ & 0xFFu);
  accumulator_ = 0;
  bits_ = 0;
}

// An entry takes 1 + 5 + 12 + 7 = 25 bits. Slot 3 with latency 20 packs to 0x507, giving bytes
// 0x07, 0x05, 0x00 and one bit carried over.
void FakePingState::AppendEntry(int32_t slot, int32_t latency) {
  Append(1, 1);
  Append(static_cast<uint32_t>(Clamp(slot, 0, 31)), 5);
  Append(static_cast<uint32_t>(Clamp(latency, 0, 4095)), 12);
  Append(0, 7);  // loss
}

void FakePingState::Build() {
  Clear();
  for (Bot* b : roster().bots) {
    int32_t latency = 0;
    b->latency.compare_exchange_strong(latency, latency);  // reads the value whatever it is
    AppendEntry(b->index, latency);
  }
  // A zero where the next entry's leading 1 would stand ends the list; Flush then pads the last
  // byte with zeros.
  Append(0, 1);
  Flush();
  dirty_ = false;
  builtCount_ = static_cast<int32_t>(roster().count());
}

void FakePingState::BuildIfStale() {
  if (dirty_ || builtCount_ != static_cast<int32_t>(roster().count())) Build();
}

void FakePingState::SendTo(int destination, Edict* client) {
  // Both ends of the message are checked first, so a message is never opened that can't be closed.
  if (length_ == 0 || !engine().has<EngineSlot::MessageBegin>() || !engine().has<EngineSlot::MessageEnd>()) return;
  engine().call<EngineSlot::MessageBegin>(destination, kSvcPings, nullptr, client);
  WriteBody();
  engine().call<EngineSlot::MessageEnd>();
}

void FakePingState::Send(Edict* client) { SendTo(kMsgOneUnreliable, client); }

void FakePingState::WriteBody() const {
  size_t at = 0;
  for (; length_ - at >= 4; at += 4) {
    // Assembled lowest byte first, so that the long keeps the stream's byte order.
    uint32_t word = static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
                    static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    engine().call<EngineSlot::WriteLong>(static_cast<int>(word));
  }
  for (; at < length_; ++at) engine().call<EngineSlot::WriteByte>(bytes_[at]);
}

void FakePingState::ResetSlot(Edict* client) {
  if (!Enabled() || client == nullptr) return;
  // Builds the one-entry stream in place; the full stream is rebuilt before it is sent again.
  Clear();
  // Entity indices start at 1 and table slots at 0. The entry and its end bit fill four bytes,
  // which WriteBody sends as one long.
  AppendEntry(game().EntityIndex(client) - 1, 0);
  Append(0, 1);
  Flush();
  for (int i = 1; i < ClientTable::kSlots; ++i) {
    ClientEntry& e = ClientTable::instance().entry(i);
    if ((e.flags & kClientUsed) == 0 || (e.flags & kClientBot) != 0 || e.entity == nullptr || e.entity == client ||
        (e.entity->v.flags & kFlagDormant) != 0)
      continue;
    Send(e.entity);
  }
  dirty_ = true;
}

}  // namespace bot
