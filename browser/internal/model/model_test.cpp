// The display helpers of the server record and the play-time text.
#include "internal/model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using model::GameServer;

// Checks the display texts of a server record, the copying of query results and the play-time text
// against fixed values. This helper fills in the address fields alone and leaves the rest at their
// defaults, so a test then sets just what its case depends on. With no display text given, Address
// builds its result from IP and Port, and the title test relies on that for its long address.
GameServer server(std::string ip, int64_t port, std::string display = "") {
  GameServer s;
  s.IP = std::move(ip);
  s.Port = port;
  s.DisplayAddress = std::move(display);
  return s;
}

// The display text is returned as it stands, letter case included, and wins even over an empty IP
// and port 0, as in the last row.
TEST(GameServer, AddressPrefersTheDisplayTextAndBracketsIPv6) {
  struct Case {
    GameServer s;
    std::string want;
  } cases[] = {
      {server("10.0.0.1", 27015), "10.0.0.1:27015"},
      {server("::1", 27015), "[::1]:27015"},
      {server("gamehost", 27016), "gamehost:27016"},
      {server("10.0.0.1", 27015, "Game.Host:1"), "Game.Host:1"},
      {server("", 0, "shown"), "shown"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.s.Address(), c.want);
}

TEST(GameServer, TitlesCutTheNameButNeverTheAddress) {
  GameServer s = server("a-very-long-host-name-that-goes-past-forty.example", 27015);
  s.Name = std::string(50, 'x');
  // The ellipsis comes on top of the limit: 50 letters are cut to 40 and then "…" is added, 41
  // characters in all.
  EXPECT_EQ(s.Title(), std::string(40, 'x') + "…");
  EXPECT_EQ(s.ShortTitle(), std::string(24, 'x') + "…");
  EXPECT_EQ(s.Label(), std::string(40, 'x') + "… (" + s.Address() + ")");

  s.Name = "  \n\t ";  // cleans to nothing
  const std::string addr = "a-very-long-host-name-that-goes-past-forty.example:27015";
  EXPECT_EQ(s.Title(), addr);
  EXPECT_EQ(s.ShortTitle(), addr);
  EXPECT_EQ(s.Label(), addr);

  // The name is cleaned before it is measured: the outer spaces go and the line break becomes a
  // space.
  s.Name = "  Short\nname ";
  EXPECT_EQ(s.Title(), "Short name");
  EXPECT_EQ(s.Label(), "Short name (" + addr + ")");
}

// Players above the maximum count as full (21 of 20), but 99 of 0 does not, since a maximum of 0
// says nothing. The two rows of 20 of 20 with one flag off show that both flags are needed.
TEST(GameServer, IsFullNeedsAnAnsweredQueryAndAMaximum) {
  struct Case {
    bool queried, alive;
    int players, max;
    bool want;
  } cases[] = {
      {true, true, 20, 20, true},   {true, true, 21, 20, true},   {true, true, 19, 20, false},
      {false, true, 20, 20, false}, {true, false, 20, 20, false}, {true, true, 99, 0, false},
  };
  for (const auto& c : cases) {
    GameServer s;
    s.Queried = c.queried;
    s.Alive = c.alive;
    s.Players = c.players;
    s.MaxPlayers = c.max;
    EXPECT_EQ(s.IsFull(), c.want) << c.queried << c.alive << " " << c.players << "/" << c.max;
  }
}

TEST(GameServer, CountPasswordAndPingTexts) {
  GameServer s;
  s.Players = 7;
  s.MaxPlayers = 32;
  s.Ping = 48;
  EXPECT_EQ(s.PlayersString(), "7/32");
  EXPECT_EQ(s.PasswordString("yes", "no"), "no");
  s.HasPassword = true;
  EXPECT_EQ(s.PasswordString("yes", "no"), "yes");
  // Ping is already 48 here, so the placeholder depends on Queried and not on the value.
  EXPECT_EQ(s.PingString("-"), "-");
  s.Queried = true;
  EXPECT_EQ(s.PingString("-"), "48");
  s.Alive = false;  // a silent server shows whatever the last answer left
  EXPECT_EQ(s.PingString("-"), "48");
}

// The two records differ in each field compared below, so one that is forgotten, or copied by
// mistake, shows up.
TEST(GameServer, CopyQueryStateKeepsTheReceiversOwnFields) {
  GameServer src = server("1.2.3.4", 1, "src:1");
  src.Name = "n";
  src.GameName = "g";
  src.MapName = "m";
  src.Players = 3;
  src.MaxPlayers = 9;
  src.Ping = 17;
  src.HasPassword = true;
  src.Queried = true;
  src.Alive = true;
  src.RatingScore = 5;
  src.SortRank = 6;
  src.HighlightColor = "#FFFFFF";

  GameServer dst = server("gamehost", 27015, "gamehost:27015");
  // src keeps the default visit time, so copying it would wipe out this one.
  dst.LastVisit = std::chrono::system_clock::time_point(std::chrono::seconds(1000));
  dst.RatingScore = 50;
  dst.SortRank = 60;
  dst.HighlightColor = "#000000";
  dst.CopyQueryState(src);

  EXPECT_EQ(dst.Name, "n");
  EXPECT_EQ(dst.GameName, "g");
  EXPECT_EQ(dst.MapName, "m");
  EXPECT_EQ(dst.Players, 3);
  EXPECT_EQ(dst.MaxPlayers, 9);
  EXPECT_EQ(dst.Ping, 17);
  EXPECT_TRUE(dst.HasPassword && dst.Queried && dst.Alive);
  EXPECT_EQ(dst.IP, "gamehost");
  EXPECT_EQ(dst.Port, 27015);
  EXPECT_EQ(dst.DisplayAddress, "gamehost:27015");
  EXPECT_EQ(dst.LastVisit, std::chrono::system_clock::time_point(std::chrono::seconds(1000)));
  EXPECT_EQ(dst.RatingScore, 50);
  EXPECT_EQ(dst.SortRank, 60);
  EXPECT_EQ(dst.HighlightColor, "#000000");
}

// Fractions are dropped, not rounded: 59.9 gives 59 seconds. The largest value is 3599999 seconds,
// which is 999 * 3600 + 3599 and so reads 999:59:59; infinity ends there too.
TEST(FormatPlayTime, TruncatesAndHoldsTheLargestValue) {
  struct Case {
    float in;
    const char* want;
  } cases[] = {
      {0, "00:00:00"},
      {59.9f, "00:00:59"},
      {3661, "01:01:01"},
      {90000, "25:00:00"},
      {1e9f, "999:59:59"},
      {3599999.5f, "999:59:59"},
      {-5, "00:00:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
      {std::numeric_limits<float>::infinity(), "999:59:59"},
      {-std::numeric_limits<float>::infinity(), "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(model::FormatPlayTime(c.in), c.want) << c.in;
}

}  // namespace
