// The tests' reply builders.
#include "fake_packets.h"

#include <algorithm>
#include <cstring>

namespace a2s::fake {
namespace {

// Shifts the value instead of copying memory, so the low byte goes out first on any host:
// 0x01020304 becomes 04 03 02 01.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

}  // namespace

Bytes InfoBody::Reply() const {
  Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 0x49, 48};
  putText(b, name);
  putText(b, map);
  putText(b, folder);
  putText(b, description);
  b.push_back(static_cast<uint8_t>(appID & 0xFF));
  b.push_back(static_cast<uint8_t>(appID >> 8));
  b.push_back(players);
  b.push_back(maxPlayers);
  b.push_back(0);    // bots
  b.push_back('d');  // server type
  b.push_back('l');  // environment
  b.push_back(visibility);
  if (antiCheat) b.push_back(1);
  return b;
}

// A negative announced writes the true count; any other value lets the count byte disagree with
// the records that follow. The count keeps its low 8 bits only, so 300 players are announced as
// 44.
Bytes PlayersReply(const std::vector<FakePlayer>& players, int announced) {
  Bytes b = {0xFF, 0xFF, 0xFF,
             0xFF, 0x44, static_cast<uint8_t>(announced < 0 ? players.size() : static_cast<size_t>(announced))};
  uint8_t index = 0;
  for (const FakePlayer& p : players) {
    b.push_back(index++);
    putText(b, p.name);
    put32(b, static_cast<uint32_t>(p.score));
    uint32_t bits;
    // Copies the float's bit pattern; a cast would convert the number and send 1.5 as 1.
    std::memcpy(&bits, &p.seconds, 4);
    put32(b, bits);
  }
  return b;
}

Bytes ChallengeReply(uint32_t challenge) {
  Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 0x41};
  put32(b, challenge);
  return b;
}

std::vector<Bytes> SplitParts(const Bytes& reply, int32_t id, int count, bool indexFirst) {
  std::vector<Bytes> parts;
  // Rounded up so that count parts cover the whole reply: 10 bytes in 4 parts give a step of 3 and
  // sizes 3, 3, 3, 1. count must be above 0.
  const size_t step = (reply.size() + static_cast<size_t>(count) - 1) / static_cast<size_t>(count);
  for (int i = 0; i < count; ++i) {
    Bytes p = {0xFE, 0xFF, 0xFF, 0xFF};
    put32(p, static_cast<uint32_t>(id));
    // Each half has four bits, so count can be 15 at most; part 1 of 3 is 0x13 or 0x31.
    p.push_back(static_cast<uint8_t>(indexFirst ? (i << 4 | count) : (count << 4 | i)));
    // Short replies can run out before the last part: 5 bytes in 4 parts have a step of 2, so part
    // 3 would start at 6, is held to 5 and carries no body.
    const size_t from = std::min(reply.size(), step * static_cast<size_t>(i));
    const size_t to = std::min(reply.size(), from + step);
    p.insert(p.end(), reply.begin() + static_cast<std::ptrdiff_t>(from),
             reply.begin() + static_cast<std::ptrdiff_t>(to));
    parts.push_back(std::move(p));
  }
  return parts;
}

}  // namespace a2s::fake
