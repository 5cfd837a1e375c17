// The display helpers of a server record, shared so that a server is named
// and counted the same way in every table, dialog and status line.
#include "internal/model/model.h"

#include "internal/utils/text.h"

namespace model {

// Builds the texts shown for a server from the record's own fields; only CopyQueryState changes
// the record. Address is the base of the others: title falls back to it when the name cleans to
// nothing, and Label puts it in parentheses after the title. A colon in IP marks an IPv6 literal,
// so "::1" with port 27015 gives "[::1]:27015".
std::string GameServer::Address() const {
  if (!DisplayAddress.empty()) return DisplayAddress;
  const std::string port = std::to_string(Port);
  if (IP.find(':') != std::string::npos) return "[" + IP + "]:" + port;
  return IP + ":" + port;
}

std::string GameServer::title(int n) const {
  std::string name = utils::CleanText(Name);
  if (!name.empty()) return utils::TruncateText(name, n);
  return utils::CleanText(Address());
}

std::string GameServer::Label() const {
  // Without this check Title would return the address and the label would show it twice.
  if (utils::CleanText(Name).empty()) return Address();
  return Title() + " (" + Address() + ")";
}

bool GameServer::IsFull() const { return Queried && Alive && MaxPlayers > 0 && Players >= MaxPlayers; }

std::string GameServer::PlayersString() const { return std::to_string(Players) + "/" + std::to_string(MaxPlayers); }

std::string GameServer::PasswordString(std::string_view yes, std::string_view no) const {
  return std::string(HasPassword ? yes : no);
}

std::string GameServer::PingString(std::string_view placeholder) const {
  return Queried ? std::to_string(Ping) : std::string(placeholder);
}

void GameServer::CopyQueryState(const GameServer& src) {
  Name = src.Name;
  GameName = src.GameName;
  MapName = src.MapName;
  Players = src.Players;
  MaxPlayers = src.MaxPlayers;
  Ping = src.Ping;
  HasPassword = src.HasPassword;
  Queried = src.Queried;
  Alive = src.Alive;
}

}  // namespace model
