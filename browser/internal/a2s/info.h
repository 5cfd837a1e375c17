// The results of the server query exchanges, as decoded from the wire.
#pragma once

#include <cstdint>
#include <string>

namespace a2s {

// One information exchange. Texts are the bytes the server sent; the query
// client repairs them.
struct Info {
  std::string Name;          // server name
  std::string MapName;       // current map
  std::string Game;          // game description, or the game folder when that is empty
  int Players = 0;           // 0..255
  int MaxPlayers = 0;        // 0..255
  int64_t Ping = 0;          // round-trip time, whole milliseconds
  bool HasPassword = false;  // the server asks for a password
};

// One player record of a player-list reply.
struct rawPlayer {
  std::string name;  // as sent
  int32_t score = 0;
  float duration = 0;  // seconds on the server
};

}  // namespace a2s
