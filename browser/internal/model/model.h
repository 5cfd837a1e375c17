// The records every page, dialog and query worker passes around: one game
// server as a table row, and one player of a server.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// One row of a server table. The page that lists it owns it; query workers
// write it only under the shared data lock, and a copy taken under that lock
// may be read freely afterwards.
struct GameServer {
  std::string IP;              // host part of the address: IP literal or host name, no port or brackets
  int64_t Port = 0;            // as listed; not range-checked here
  std::string Name;            // from the last answer, repaired and cleaned
  std::string GameName;        // game description from the last answer
  std::string MapName;         // current map from the last answer
  int Players = 0;             // players on the server
  int MaxPlayers = 0;          // player slots
  int64_t Ping = 0;            // ms from request to answer of the last answered query
  bool HasPassword = false;    // the server asks for a password
  bool Queried = false;        // some query of this record has finished
  bool Alive = false;          // the last finished query was answered
  std::string DisplayAddress;  // the address shown and used as the record's key
  std::chrono::system_clock::time_point LastVisit{};  // last connect (history page only)
  int64_t RatingScore = 0;                            // from the rating list (rating page only)
  int64_t SortRank = 0;                               // from the sort-rank list, lower first (internet page only)
  std::string HighlightColor;                         // "#RRGGBB" or "#RRGGBBAA", empty for none (internet page only)

  // DisplayAddress, or IP:Port ([IP]:Port for an IPv6 literal) when empty.
  std::string Address() const;
  // The cleaned name cut to n characters, or the cleaned address (never cut)
  // when the name cleans to nothing.
  std::string title(int n) const;
  std::string Title() const { return title(40); }
  std::string ShortTitle() const { return title(24); }
  // "Title (address)", or the address alone for a server without a name.
  std::string Label() const;
  // Answered, with a known maximum that the players reach.
  bool IsFull() const;
  std::string PlayersString() const;  // "players/max"
  std::string PasswordString(std::string_view yes, std::string_view no) const;
  // The placeholder until the first query has finished, then the ping.
  std::string PingString(std::string_view placeholder) const;
  // Takes the query results of src (texts, counts, ping, flags); the address,
  // visit, rating, rank and colour of this record stay.
  void CopyQueryState(const GameServer& src);
};

// One player from a players answer, owned by whoever asked.
struct PlayerInfo {
  std::string Name;  // as reported, cleaned
  int Score = 0;     // frags
  float Time = 0;    // seconds on the server
};

// Seconds on the server as "HH:MM:SS"; hours may take three digits, and the
// value is held at 999:59:59. Zero, negative and not-a-number give 00:00:00.
std::string FormatPlayTime(float seconds);

}  // namespace model
