// Reply datagrams written the way a game server writes them, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace a2s::fake {

using Bytes = std::vector<uint8_t>;

// The fields of an information body, written the way a server writes them.
struct InfoBody {
  std::string name = "Test Server";
  std::string map = "de_dust2";
  std::string folder = "dunmark";
  std::string description = "Dunmark";
  uint16_t appID = 10;
  uint8_t players = 5;
  uint8_t maxPlayers = 20;
  uint8_t visibility = 0;
  bool antiCheat = true;  // false leaves the last byte out

  // FF FF FF FF and the body from its type byte on.
  Bytes Reply() const;
};

struct FakePlayer {
  std::string name;
  int32_t score;
  float seconds;
};
// FF FF FF FF 44, the count byte, then the records.
Bytes PlayersReply(const std::vector<FakePlayer>& players, int announced = -1);
// FF FF FF FF 41 and the challenge bytes.
Bytes ChallengeReply(uint32_t challenge);
// The given reply cut into count parts as split datagrams; halves written as
// (index << 4 | count) when indexFirst, else (count << 4 | index).
std::vector<Bytes> SplitParts(const Bytes& reply, int32_t id, int count, bool indexFirst);

}  // namespace a2s::fake
