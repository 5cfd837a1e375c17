// URL splitting and joining.
#include <gtest/gtest.h>

#include "support/url.h"

namespace tstd {
namespace {

struct ParseCase {
  const char* text;
  const char* scheme;
  const char* host;
  const char* port;
  const char* path;
};

TEST(Url, Parse) {
  const ParseCase cases[] = {
      {"HTTPS://Example.COM", "https", "Example.COM", "443", ""},
      {"http://example.com:8080/graph/de_dust2.graph", "http", "example.com", "8080", "graph/de_dust2.graph"},
      {"http://example.com/", "http", "example.com", "80", ""},
      {"https://[::1]:8443/x?y=1", "https", "::1", "8443", "x?y=1"},
      {"https://[::1]/x", "https", "::1", "443", "x"},
      {"http://[::1:80/x", "http", "[::1:80", "80", "x"},
      {"ftp://host", "ftp", "host", "80", ""},
      {"http://host:/p", "http", "host", "80", "p"},
      {"HtTpS://h:443//a/b", "https", "h", "443", "/a/b"},
      {"x://", "x", "", "80", ""},
  };
  for (const ParseCase& c : cases) {
    Url u = Url::parse(c.text);
    EXPECT_STREQ(u.scheme.c_str(), c.scheme) << c.text;
    EXPECT_STREQ(u.host.c_str(), c.host) << c.text;
    EXPECT_STREQ(u.port.c_str(), c.port) << c.text;
    EXPECT_STREQ(u.path.c_str(), c.path) << c.text;
  }
}

TEST(Url, TextWithoutSchemeGivesEmptyUrl) {
  // "http:/example.com" has one slash and "mailto:x@y" none, so a colon alone does not make a
  // scheme.
  for (const char* text : {"", "example.com/path", "http:/example.com", "mailto:x@y"}) {
    Url u = Url::parse(text);
    EXPECT_TRUE(u.empty()) << text;
  }
}

TEST(Url, Join) {
  struct {
    const char* base;
    const char* path;
    const char* joined;
  } cases[] = {
      {"  example.com//", "//graph/a.graph ", "http://example.com/graph/a.graph"},
      {"https://db.example/api/", "", "https://db.example/api"},
      {"\r\nhttps://db.example\t", "\tx", "https://db.example/x"},
      {"http://a", "b/c/", "http://a/b/c/"},
      {"", "p", "http:///p"},
  };
  for (const auto& c : cases) EXPECT_STREQ(Url::join(c.base, c.path).c_str(), c.joined) << c.base << " + " << c.path;
}

}  // namespace
}  // namespace tstd
