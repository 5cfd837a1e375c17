#include "internal/model/model.h"

namespace model {

std::string GameServer::Address() const {
  if (!DisplayAddress.empty()) return DisplayAddress;
  if (IP.find(':') != std::string::npos) return "[" + IP + "]:" + std::to_string(Port);
  return IP + ":" + std::to_string(Port);
}

bool GameServer::IsFull() const { return Queried && Alive && MaxPlayers > 0 && Players >= MaxPlayers; }

std::string GameServer::PlayersString() const { return std::to_string(Players) + "/" + std::to_string(MaxPlayers); }

std::string GameServer::PasswordString(std::string_view yes, std::string_view no) const {
  return std::string(HasPassword ? yes : no);
}

std::string GameServer::PingString(std::string_view placeholder) const {
  return Queried ? std::to_string(Ping) : std::string(placeholder);
}

void GameServer::CopyQueryState(const GameServer& s) {
  Name = s.Name;
  GameName = s.GameName;
  MapName = s.MapName;
  Players = s.Players;
  MaxPlayers = s.MaxPlayers;
  Ping = s.Ping;
  HasPassword = s.HasPassword;
  Queried = s.Queried;
  Alive = s.Alive;
}

}  // namespace model
