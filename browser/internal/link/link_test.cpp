// Server links: the grammar as a table of cases, the password rule, and the
// search among arguments.
#include "internal/link/link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "internal/i18n/testing.h"

namespace {

using ::testing::ElementsAre;

// Runs Parse over a table that pairs each link with the wanted address and password, then tests
// the error text, both password rules, Is, Find and cutHost directly. A row with a null address
// expects a refusal, and its password is then null too and must not be read. The password rules
// also get tests of their own because they differ: "x +quit -y" is accepted by safePassword and
// refused by safeLinkPassword. The expected values are written out in full, so a change to the
// default port or to the decoding shows up in many rows at once.
struct ParseCase {
  const char* link;
  const char* address;  // null: refused
  const char* password;
};

// What "+" means depends on where it stands. In a path it is literal, so "x+quit%20y" becomes
// "x+quit y" and passes, as the sign is inside a word. In a query it is a space, so "a+%2Bb"
// becomes "a +b" and is refused, while "a++b" becomes an "a" and a "b" with two spaces between
// them and passes.
const ParseCase kParseCases[] = {
    // Scheme, prefix, white space and letter case.
    ParseCase{"vtr://connect/1.2.3.4:27016/secret", "1.2.3.4:27016", "secret"},
    ParseCase{" \t VTR://CONNECT/1.2.3.4:27016/secret \n", "1.2.3.4:27016", "secret"},
    ParseCase{"vtr://1.2.3.4:27016/secret", "1.2.3.4:27016", "secret"},
    ParseCase{"Vtr://Connect/GameHost", "GameHost:27015", ""},
    ParseCase{"vtr://localhost", "localhost:27015", ""},
    ParseCase{"http://1.2.3.4", nullptr, nullptr},
    ParseCase{"vtr:/1.2.3.4", nullptr, nullptr},
    ParseCase{"vtr://", nullptr, nullptr},
    ParseCase{"vtr://connect/", nullptr, nullptr},
    // Ports and hosts.
    ParseCase{"vtr://gamehost:0", nullptr, nullptr},
    ParseCase{"vtr://gamehost:70000", nullptr, nullptr},
    ParseCase{"vtr://gamehost:abc", nullptr, nullptr},
    ParseCase{"vtr://gamehost:", nullptr, nullptr},
    ParseCase{"vtr://game host", nullptr, nullptr},
    ParseCase{"vtr://gämehost", nullptr, nullptr},
    ParseCase{"vtr://gamehost:65535", "gamehost:65535", ""},
    // IPv6: brackets keep the colons together; unbracketed follows the
    // address rules.
    ParseCase{"vtr://[::1]:27016/pw", "[::1]:27016", "pw"},
    ParseCase{"vtr://connect/[2001:db8::1]/pw", "[2001:db8::1]:27015", "pw"},
    ParseCase{"vtr://::1", "[::1]:27015", ""},
    ParseCase{"vtr://2001:db8::1:27015", "[2001:db8::1]:27015", ""},
    // Password in the path.
    ParseCase{"vtr://h/", "h:27015", ""},
    ParseCase{"vtr://h/pw/", "h:27015", "pw"},
    ParseCase{"vtr://h/a/b", "h:27015", "a/b"},
    ParseCase{"vtr://h/a%20b", "h:27015", "a b"},
    ParseCase{"vtr://h/a b", "h:27015", "a b"},
    ParseCase{"vtr://h/a+b", "h:27015", "a+b"},
    ParseCase{"vtr://h/p%C3%A4ss", "h:27015", "p\xC3\xA4ss"},
    ParseCase{"vtr://h/%FF", "h:27015", "\xFF"},
    ParseCase{"vtr://h/%zz", nullptr, nullptr},
    ParseCase{"vtr://h/ab%4", nullptr, nullptr},
    // Password in the query: it wins unless it is empty.
    ParseCase{"vtr://h/path?password=query", "h:27015", "query"},
    ParseCase{"vtr://h/path?password=", "h:27015", "path"},
    ParseCase{"vtr://h/path?other=1", "h:27015", "path"},
    ParseCase{"vtr://h?password=a+b%21", "h:27015", "a b!"},
    ParseCase{"vtr://h/?password=x&password=y", "h:27015", "x"},
    ParseCase{"vtr://h/?a&&password=x", "h:27015", "x"},
    ParseCase{"vtr://h/?password=%zz", nullptr, nullptr},
    ParseCase{"vtr://h/?a=1;password=x", nullptr, nullptr},
    ParseCase{"vtr://h/pw?x;", nullptr, nullptr},
    // Passwords that could change the game's command line.
    ParseCase{"vtr://h/a%3Bb", nullptr, nullptr},
    ParseCase{"vtr://h/a;b", nullptr, nullptr},
    ParseCase{"vtr://h/-pw", nullptr, nullptr},
    ParseCase{"vtr://h/+pw", nullptr, nullptr},
    ParseCase{"vtr://h/a%22b", nullptr, nullptr},
    ParseCase{"vtr://h/a\"b", nullptr, nullptr},
    ParseCase{"vtr://h/a%09b", nullptr, nullptr},
    ParseCase{"vtr://h/a%0Ab", nullptr, nullptr},
    ParseCase{"vtr://h/a%7Fb", nullptr, nullptr},
    ParseCase{"vtr://h/?password=%2Bexec", nullptr, nullptr},
    ParseCase{"vtr://h/?password=a%3Bb", nullptr, nullptr},
    // A later word of the password that the game would read as a command.
    ParseCase{"vtr://connect/127.0.0.1:27999/x+quit%20-y", nullptr, nullptr},
    ParseCase{"vtr://h/a%20+quit", nullptr, nullptr},
    ParseCase{"vtr://h/a%20%2Bquit", nullptr, nullptr},
    ParseCase{"vtr://h/a b -c", nullptr, nullptr},
    ParseCase{"vtr://h/?password=a+-b", nullptr, nullptr},
    ParseCase{"vtr://h/?password=a+%2Bb", nullptr, nullptr},
    ParseCase{"vtr://h/?password=a++b", "h:27015", "a  b"},
    ParseCase{"vtr://h/x+quit%20y", "h:27015", "x+quit y"},
    ParseCase{"vtr://h/a%20b-c", "h:27015", "a b-c"},
};

TEST(Parse, GivesAddressAndPasswordOrRefuses) {
  for (const ParseCase& c : kParseCases) {
    // All rows share one test body, so the trace is what names the failing link.
    SCOPED_TRACE(c.link);
    auto [server, err] = serverlink::Parse(c.link);
    if (!c.address) {
      EXPECT_TRUE(i18n::Is(err, serverlink::ErrBadLink()));
      EXPECT_EQ(server.address, "");
      EXPECT_EQ(server.password, "");
      continue;
    }
    // This ends the whole test at the first link wrongly refused, leaving later rows unchecked;
    // the comparisons after it let the loop go on.
    ASSERT_EQ(err, nullptr) << i18n::Message(err);
    EXPECT_EQ(server.address, c.address);
    EXPECT_EQ(server.password, c.password);
  }
}

TEST(ParseError, IsTheOneTranslatedRefusal) {
  ::setenv("LC_ALL", "en_US.UTF-8", 1);
  // The locale is set before this call and before a message is asked for, because the text
  // compared below is the English one.
  i18n::testing::Reset();
  auto [server, err] = serverlink::Parse("vtr://h:0");
  EXPECT_EQ(i18n::Message(err), "Invalid server link. Expected: vtr://connect/address[:port][/password]");
  // A missing scheme gives the same error as the port 0 above, so a caller has one value to
  // compare with.
  EXPECT_TRUE(i18n::Is(serverlink::Parse("nonsense").second, serverlink::ErrBadLink()));
}

// The rule looks at single bytes, not characters: "\xFF\xFE" is not valid UTF-8 and still passes.
// A sign is refused only at the front, hence "a-b" and "a+b" among the accepted ones.
TEST(SafePassword, RefusesWhatCouldBecomeAnotherArgument) {
  for (const char* ok : {"", "secret", "with space", "a/b", "p\xC3\xA4ss", "\xFF\xFE", "a-b", "a+b", "it's"})
    EXPECT_TRUE(serverlink::safePassword(ok)) << ok;
  for (const char* bad : {"-x", "+exec", "a;b", "a\"b", "a\tb", "a\nb", "a\rb", "\x7F", "\x01"})
    EXPECT_FALSE(serverlink::safePassword(bad)) << bad;
  // The length 3 keeps the NUL in the string; built from the bare literal it would end after "a",
  // which is accepted.
  EXPECT_FALSE(serverlink::safePassword(std::string("a\0b", 3)));
}

// " -lead" begins with a space and so passes safePassword; the check on the word after the space
// is what refuses it. "a;b" and "a\tb" show that the stricter rule still includes the plain one.
TEST(SafeLinkPassword, AlsoRefusesAWordThatBeginsLikeACommand) {
  for (const char* ok : {"", "secret", "with space", "a-b c+d", "x+quit y", "trailing ", "  two  spaces"})
    EXPECT_TRUE(serverlink::safeLinkPassword(ok)) << ok;
  // In "a  +b" the first space is followed by another space and only the second by the sign, so
  // the search has to visit each space.
  for (const char* bad : {"x +quit", "x -y", "a  +b", "-x", "+exec", "a;b", "a\tb", " -lead"})
    EXPECT_FALSE(serverlink::safeLinkPassword(bad)) << bad;
  // What a typed password may hold stays as it was.
  EXPECT_TRUE(serverlink::safePassword("x +quit -y"));
}

TEST(Is, RecognisesTheSchemeInAnyCase) {
  EXPECT_TRUE(serverlink::Is("vtr://x"));
  EXPECT_TRUE(serverlink::Is("  VtR://x  "));
  EXPECT_TRUE(serverlink::Is("vtr://"));
  EXPECT_FALSE(serverlink::Is("vtr:/x"));
  EXPECT_FALSE(serverlink::Is("xvtr://"));
  EXPECT_FALSE(serverlink::Is("-enableAuto"));
  EXPECT_FALSE(serverlink::Is(""));
}

TEST(Find, TakesTheFirstLinkAndKeepsTheRestInOrder) {
  auto [link, rest] = serverlink::Find({"-enableAuto", "vtr://a", "x", "VTR://b"});
  EXPECT_EQ(link, "vtr://a");
  EXPECT_THAT(rest, ElementsAre("-enableAuto", "x", "VTR://b"));

  auto [none, all] = serverlink::Find({"-enableAuto", "x"});
  EXPECT_EQ(none, "");
  EXPECT_THAT(all, ElementsAre("-enableAuto", "x"));
  EXPECT_TRUE(serverlink::Find({}).second.empty());
}

// The first "/" after the host ends it and later ones belong to the path, so "[::1]:5/pw/x" gives
// the path "pw/x".
TEST(CutHost, KeepsBracketedColonsTogether) {
  auto c = serverlink::cutHost("[::1]:5/pw/x");
  EXPECT_EQ(c.host, "[::1]:5");
  EXPECT_EQ(c.path, "pw/x");
  EXPECT_TRUE(c.found);
  c = serverlink::cutHost("host");
  EXPECT_EQ(c.host, "host");
  EXPECT_EQ(c.path, "");
  EXPECT_FALSE(c.found);
  c = serverlink::cutHost("[a/b");  // no "]": the search starts at the beginning
  EXPECT_EQ(c.host, "[a");
  EXPECT_EQ(c.path, "b");
  // "h/" and "h" both have an empty path; found is what tells them apart.
  c = serverlink::cutHost("h/");
  EXPECT_EQ(c.host, "h");
  EXPECT_TRUE(c.found);
}

}  // namespace
