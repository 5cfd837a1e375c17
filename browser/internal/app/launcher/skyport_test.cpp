// Skyport link forms.
#include <gtest/gtest.h>

#include "internal/app/launcher/internal.h"

namespace {

// Checks the link builder and its two helpers as plain functions, with no launcher or engine
// involved. The table pairs method, address and password with the full expected link, and includes
// the fallbacks: an unknown method with an address takes the connect form, and without an address
// it gives the rungameid link.
TEST(SkyportURL, EveryMethodWithAndWithoutServerAndPassword) {
  const struct {
    const char* method;
    const char* addr;
    const char* password;
    const char* url;
  } cases[] = {
      {"runspec", "1.2.3.4:27015", "", "skyport://run/10//+connect%201.2.3.4:27015"},
      {"runspec", "1.2.3.4:27015", "a b/c", "skyport://run/10//+connect%201.2.3.4:27015%20+password%20a%20b%2Fc"},
      {"run", "1.2.3.4:27015", "", "skyport://run/10//+connect 1.2.3.4:27015"},
      {"run", "1.2.3.4:27015", "ab/9", "skyport://run/10//+connect 1.2.3.4:27015 +password ab/9"},
      {"rungameid", "1.2.3.4:27015", "ab/9", "skyport://rungameid/10//+connect 1.2.3.4:27015 +password ab/9"},
      {"connect", "1.2.3.4:27015", "", "skyport://connect/1.2.3.4:27015"},
      {"connect", "1.2.3.4:27015", "a b/c", "skyport://connect/1.2.3.4:27015/a%20b%2Fc"},
      {"connect", "[::1]:27016", "pw", "skyport://connect/[::1]:27016/pw"},
      {"something", "1.2.3.4:27015", "pw", "skyport://connect/1.2.3.4:27015/pw"},
      {"runspec", "", "", "skyport://run/10"},
      {"run", "", "", "skyport://run/10"},
      {"rungameid", "", "", "skyport://rungameid/10"},
      {"connect", "", "", "skyport://rungameid/10"},
      {"", "", "", "skyport://rungameid/10"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(launcher::SkyportURL(c.method, c.addr, c.password), c.url) << c.method << " " << c.password;
}

TEST(SkyportURL, PathSegmentKeepsOnlyItsSafeCharacters) {
  EXPECT_EQ(launcher::escapePathSegment("azAZ09-_.~$&+:=@"), "azAZ09-_.~$&+:=@");
  // None of these characters is in the kept set. "%" itself is escaped, so a password that already
  // looks escaped is not decoded into something else.
  EXPECT_EQ(launcher::escapePathSegment(" /?#%;\"'"), "%20%2F%3F%23%25%3B%22%27");
  // One character of two UTF-8 bytes gives two escapes, one for each byte.
  EXPECT_EQ(launcher::escapePathSegment("\xC3\xA4"), "%C3%A4");
  // An empty password leaves out the option and its separator, so nothing trails the address.
  EXPECT_EQ(launcher::gameArgs(" ", "h:1", ""), "+connect h:1");
  EXPECT_EQ(launcher::gameArgs("%20", "h:1", "p"), "+connect%20h:1%20+password%20p");
}

}  // namespace
