// Address texts: splitting, joining, the public ranges and user-entry
// validation.
#include "internal/a2s/addr.h"

#include <gtest/gtest.h>

#include "fake_dns.h"
#include "internal/a2s/errors.h"
#include "internal/a2s/resolver.h"

namespace {

// Rows are parsed with 27015 as the default, so that port can come from the text or from the
// fallback. "gamehost:-1" gives -1, while the twenty-digit port overflows int64, so the whole
// text, colon included, becomes the host with port 27015.
TEST(ParseAddr, SplitRules) {
  struct Case {
    const char* text;
    std::string host;
    int64_t port;
  } cases[] = {
      {"[::1]:27016", "::1", 27016},
      {"[::1]", "::1", 27015},
      {"::1", "::1", 27015},
      {"2001:db8::1:2701", "2001:db8::1:2701", 27015},  // a literal as a whole
      {"2001:db8::1:27015", "2001:db8::1", 27015},      // five digits: not a group
      {"1.2.3.4:27016", "1.2.3.4", 27016},
      {"1.2.3.4", "1.2.3.4", 27015},
      {"gamehost", "gamehost", 27015},
      {"gamehost:abc", "gamehost:abc", 27015},
      {"gamehost:", "gamehost:", 27015},
      {"gamehost:0", "gamehost", 0},
      {"gamehost:92551", "gamehost", 92551},  // no range check here
      {"gamehost:-1", "gamehost", -1},
      {"gamehost:+5", "gamehost", 5},
      {"gamehost:99999999999999999999", "gamehost:99999999999999999999", 27015},
      {"[gamehost]:7", "gamehost", 7},
      {"[::1]x", "[::1]x", 27015},  // neither end nor colon after the bracket
      {"", "", 27015},
  };
  for (const auto& c : cases) {
    const auto [host, port] = a2s::ParseAddr(c.text, 27015);
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  EXPECT_EQ(a2s::ParseAddr("master", a2s::kDefaultMasterPort).second, 27010);
  // A trailing colon counts as a port that is present but empty. ParseAddr finds no integer in it,
  // hence the whole "gamehost:" as host in the table.
  const a2s::SplitAddress s = a2s::splitAddr("host:");
  EXPECT_TRUE(s.hasPort);
  EXPECT_EQ(s.port, "");
}

// ParseAddr must be able to undo JoinAddr. Without brackets, "2001:db8::1" with port 2701 would
// read back as one longer IPv6 literal with the default port.
TEST(JoinAddr, BracketsHostsWithColonsAndRoundTrips) {
  EXPECT_EQ(a2s::JoinAddr("1.2.3.4", 27015), "1.2.3.4:27015");
  EXPECT_EQ(a2s::JoinAddr("::1", 27015), "[::1]:27015");
  EXPECT_EQ(a2s::JoinAddr("gamehost", -1), "gamehost:-1");
  for (const char* host : {"1.2.3.4", "::1", "2001:db8::1:2701", "gamehost"}) {
    // The joined port 27016 differs from the default 27015, so a port lost on the way back would
    // show.
    const auto [h, p] = a2s::ParseAddr(a2s::JoinAddr(host, 27016), 27015);
    EXPECT_EQ(h, host);
    EXPECT_EQ(p, 27016);
  }
}

TEST(IsIPAddr, LiteralsOnly) {
  EXPECT_TRUE(a2s::IsIPAddr("1.2.3.4"));
  EXPECT_TRUE(a2s::IsIPAddr("1.2.3.4:27015"));
  EXPECT_TRUE(a2s::IsIPAddr("[::1]:27015"));
  EXPECT_TRUE(a2s::IsIPAddr("::ffff:1.2.3.4"));
  EXPECT_FALSE(a2s::IsIPAddr("gamehost:27015"));
  EXPECT_FALSE(a2s::IsIPAddr("1.2.3.4:abc"));  // the whole text becomes the host
  EXPECT_FALSE(a2s::IsIPAddr("1.2.3"));
  EXPECT_FALSE(a2s::IsIPAddr("01.2.3.4"));
  EXPECT_FALSE(a2s::IsIPAddr("fe80::1%eth0"));
  EXPECT_FALSE(a2s::IsIPLiteral(std::string_view("2::\0junk", 9)));
  EXPECT_FALSE(a2s::IsIPLiteral(std::string_view("1.2.3.4\0", 8)));
}

TEST(IsPublicServer, RefusesEveryReservedRangeAndNames) {
  struct Case {
    const char* host;
    int64_t port;
    bool want;
  } cases[] = {
      {"8.8.4.4", 27015, true},
      {"2001:4860::8888", 27015, true},
      {"8.8.4.4", 0, false},
      {"8.8.4.4", 65536, false},
      {"8.8.4.4", 65535, true},
      {"10.1.2.3", 27015, false},
      {"172.16.0.1", 27015, false},
      {"172.31.255.255", 27015, false},
      {"172.32.0.1", 27015, true},
      {"192.168.0.5", 27015, false},
      {"127.0.0.1", 27015, false},
      {"127.200.0.1", 27015, false},
      {"0.0.0.0", 27015, false},
      {"169.254.1.1", 27015, false},
      {"224.1.1.1", 27015, false},
      {"239.255.255.255", 27015, false},
      {"::", 27015, false},
      {"::1", 27015, false},
      {"fc00::1", 27015, false},
      {"fdff::1", 27015, false},
      {"fe80::1", 27015, false},
      {"ff02::1", 27015, false},
      {"ff0e::1", 27015, false},
      {"::ffff:10.0.0.1", 27015, false},  // IPv4 in IPv6 form is judged as IPv4
      {"::ffff:8.8.4.4", 27015, true},
      {"gamehost", 27015, false},
      {"", 27015, false},
  };
  for (const auto& c : cases) EXPECT_EQ(a2s::IsPublicServer(c.host, c.port), c.want) << c.host << " " << c.port;
}

// Normalizing trims blanks, adds the default port and brackets a bare IPv6 literal, but keeps the
// case of letters. Unlike ParseAddr it checks the port's range, so 0 and 70000 fail.
TEST(NormalizeAddress, WithoutResolving) {
  struct Case {
    const char* text;
    std::string want;  // empty: fails
    // Null when the row must succeed.
    const i18n::Error* err;
  } cases[] = {
      {"  gamehost  ", "gamehost:27015", nullptr},
      {"gamehost:27016", "gamehost:27016", nullptr},
      {"localhost", "localhost:27015", nullptr},
      {"LocalHost:1", "LocalHost:1", nullptr},
      {"[::1]", "[::1]:27015", nullptr},
      {"::1", "[::1]:27015", nullptr},
      {"1.2.3.4:65535", "1.2.3.4:65535", nullptr},
      {"game_host-1.example", "game_host-1.example:27015", nullptr},
      {"", "", &a2s::ErrInvalidAddressFormat()},
      {" \t ", "", &a2s::ErrInvalidAddressFormat()},
      {"gamehost:70000", "", &a2s::ErrInvalidAddress()},
      {"gamehost:0", "", &a2s::ErrInvalidAddress()},
      {"gamehost:-1", "", &a2s::ErrInvalidAddress()},
      {"gamehost:", "", &a2s::ErrInvalidAddress()},
      {"gamehost:abc", "", &a2s::ErrInvalidAddress()},
      {"game host", "", &a2s::ErrInvalidAddress()},
      {"gämehost", "", &a2s::ErrInvalidAddress()},
      {":27015", "", &a2s::ErrInvalidAddress()},
      {"[]:27015", "", &a2s::ErrInvalidAddress()},
      {"host;rm", "", &a2s::ErrInvalidAddress()},
  };
  // A zero byte never passes, not even behind a valid literal.
  EXPECT_TRUE(a2s::NormalizeAddressSyntax(std::string_view("2::\0ff:1:]", 11)).second);
  EXPECT_TRUE(a2s::NormalizeAddressSyntax(std::string_view("1.2.3.4\0:5", 11)).second);
  for (const auto& c : cases) {
    const auto [addr, err] = a2s::normalizeAddress(c.text, false);
    EXPECT_EQ(addr, c.want) << c.text;
    if (c.err) {
      EXPECT_TRUE(i18n::Is(err, *c.err)) << c.text << ": " << i18n::Message(err);
    } else {
      // The streamed text is built only when the check fails, so Message is not called on a null
      // error here.
      EXPECT_FALSE(err) << c.text << ": " << i18n::Message(err);
    }
    EXPECT_EQ(a2s::NormalizeAddressSyntax(c.text).first, c.want) << c.text;
  }
  EXPECT_EQ(i18n::Message(a2s::ErrInvalidAddress()), "invalid address");
  EXPECT_EQ(i18n::Message(a2s::ErrInvalidAddressFormat()), "invalid address format");

  // The limit applies to the host alone: 253 letters pass although the result with ":27015" has
  // 259 characters.
  const std::string longest(253, 'a');
  EXPECT_FALSE(a2s::normalizeAddress(longest, false).second);
  EXPECT_TRUE(a2s::normalizeAddress(longest + "a", false).second);
}

// SetResolver replaces the resolver of the whole process and empties the name cache, so no answer
// from an earlier test can stand in for this name server's.
TEST(NormalizeAddress, ResolvingAsksTheNameServer) {
  a2s::fake::FakeDNS dns;
  dns.Set("gamehost.test", a2s::fake::FakeDNS::Record::Addrs({"192.0.2.7"}));
  a2s::SetResolver(dns.NewResolver());
  EXPECT_EQ(a2s::normalizeAddress("gamehost.test:27016", true).first, "gamehost.test:27016");
  const auto [addr, err] = a2s::normalizeAddress("nowhere.test", true);
  EXPECT_TRUE(i18n::Is(err, a2s::ErrInvalidAddress())) << i18n::Message(err);
  EXPECT_TRUE(addr.empty());
  // localhost and literals are valid without asking anybody.
  EXPECT_EQ(a2s::normalizeAddress("localhost", true).first, "localhost:27015");
  EXPECT_EQ(a2s::normalizeAddress("192.0.2.1", true).first, "192.0.2.1:27015");
  // The zero count proves that localhost is accepted before the resolver is reached.
  EXPECT_EQ(dns.Queries("localhost"), 0);
  EXPECT_TRUE(a2s::hostIsValid("nowhere.test", false));
  EXPECT_FALSE(a2s::hostIsValid("nowhere.test", true));
}

// The parsed port is kept without a range check, as 92551 shows, and IP holds the host without
// brackets even when it is a name. Brackets return only in the joined texts.
TEST(NewServerFromAddr, AnUnqueriedRecord) {
  struct Case {
    const char* text;
    std::string ip;
    int64_t port;
    std::string display;
  } cases[] = {
      {"gamehost", "gamehost", 27015, "gamehost:27015"},
      {"[::1]:27016", "::1", 27016, "[::1]:27016"},
      {"1.2.3.4:92551", "1.2.3.4", 92551, "1.2.3.4:92551"},
      {"GameHost:1", "GameHost", 1, "GameHost:1"},
  };
  for (const auto& c : cases) {
    const model::GameServer s = a2s::NewServerFromAddr(c.text);
    EXPECT_EQ(s.IP, c.ip);
    EXPECT_EQ(s.Port, c.port);
    EXPECT_EQ(s.DisplayAddress, c.display);
    EXPECT_EQ(s.Address(), c.display);
    EXPECT_FALSE(s.Queried || s.Alive || s.HasPassword);
    EXPECT_TRUE(s.Name.empty() && s.HighlightColor.empty());
    EXPECT_EQ(s.SortRank, 0);
  }
}

}  // namespace
