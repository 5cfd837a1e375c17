// The operating-system description and the User-Agent built from it.
#include <gtest/gtest.h>

#include <thread>

#include "internal/testenv/own_process.h"
#include "internal/utils/text.h"
#include "internal/utils/web/fake_http.h"
#include "internal/utils/web/identity.h"
#include "internal/utils/web/web.h"

namespace web {
namespace {

// Checks the parsing helpers with fixed texts, then the published description through
// buildUserAgent and a real request to a local server. The plain Identity tests call functions
// that keep no state, so their order does not matter. The IdentityInOwnProcess tests depend on the
// process-wide description still being unset, and return early when RanInOwnProcess gives true.
// The last of them also compares the published text with what getOSInfo reports for the host.
TEST(Identity, PlatformNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Microsoft Windows 11 Home", "11 Home"},   {"Microsoft Windows Windows 10 Pro", "10 Pro"},
      {"Windows Server 2022", "Server 2022"},     {"debian", "Debian"},
      {"Debian GNU/Linux", "Debian GNU/Linux"},   {"élan os", "Élan os"},
      {"Microsoft Windows", "Microsoft Windows"}, {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platformName(in), out) << in;
}

TEST(Identity, OsReleaseValues) {
  const std::string text =
      "NAME=\"Debian GNU/Linux\"\n"
      "VERSION_ID=\"12\"\n"
      "ID=debian\n"
      "PRETTY_NAME='Debian 12 (bookworm)'\n"
      "ESCAPED=\"a \\\"b\\\" \\\\c\"\n"
      "# NAME=comment\n"
      "ID_LIKE=\n"
      "ID=later\n";
  EXPECT_EQ(osReleaseValue(text, "NAME"), "Debian GNU/Linux");
  EXPECT_EQ(osReleaseValue(text, "VERSION_ID"), "12");
  // ID is assigned twice and the later line wins; the ID_LIKE line between them is passed over
  // because '_' follows the key instead of '='.
  EXPECT_EQ(osReleaseValue(text, "ID"), "later");
  EXPECT_EQ(osReleaseValue(text, "PRETTY_NAME"), "Debian 12 (bookworm)");
  EXPECT_EQ(osReleaseValue(text, "ESCAPED"), "a \"b\" \\c");
  // "ID_LIKE=" is present with nothing after the '=', and gives the same empty result as a missing
  // key.
  EXPECT_EQ(osReleaseValue(text, "ID_LIKE"), "");
  EXPECT_EQ(osReleaseValue(text, "VERSION"), "");
}

TEST(Identity, FactsFromTheHostFiles) {
  OSFacts f = osInfoFrom("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", "linux");
  EXPECT_EQ(f.os, "Linux");
  EXPECT_EQ(f.platform, "Debian GNU/Linux");
  EXPECT_EQ(f.version, "12");

  // No os-release: the system's name stands in, the version stays empty.
  f = osInfoFrom("", "Linux");
  EXPECT_EQ(f.platform, "Linux");
  EXPECT_EQ(f.version, "");

  // Line breaks in a value would split the header line.
  f = osInfoFrom("NAME=\"Evil\\\nX-Injected: 1\"\nVERSION_ID=\"1\r2\"\n", "Linux");
  // The text is split at '\n' before escapes are undone, so NAME ends at the break and the
  // X-Injected part becomes a line of its own that matches no key. The '\r' in VERSION_ID does not
  // end a line; it reaches headerSafe and becomes the blank in "1 2".
  EXPECT_EQ(f.platform.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(f.version, "1 2");
}

// The description is published once per process, at start-up (the first
// store wins): each of these starts from none in a process of its own.
TEST(IdentityInOwnProcess, UserAgentWithoutDescription) {
  if (testenv::RanInOwnProcess()) return;
  EXPECT_EQ(buildUserAgent(), "Quivar/0.1.7r");
  OSFacts failed;
  // A filled field beside the error shows that err alone decides: storeOSInfo must not publish a
  // partly filled description.
  failed.os = "Linux";
  failed.err = i18n::NewError("no platform");
  storeOSInfo(failed);
  EXPECT_EQ(buildUserAgent(), "Quivar/0.1.7r");
}

TEST(IdentityInOwnProcess, BlankFieldsBecomeDashesAndTheFirstStoreWins) {
  if (testenv::RanInOwnProcess()) return;
  storeOSInfo(OSFacts{"   ", "Debian GNU/Linux", "", nullptr});
  EXPECT_EQ(buildUserAgent(), "Quivar/0.1.7r (-; Debian GNU/Linux; -)");
  storeOSInfo(OSFacts{"Other", "Other", "1", nullptr});
  // The host facts are still collected here, but their store finds the pointer taken and is
  // dropped.
  InitOSInfo();
  EXPECT_EQ(buildUserAgent(), "Quivar/0.1.7r (-; Debian GNU/Linux; -)");
}

TEST(IdentityInOwnProcess, InitOSInfoReachesEveryRequest) {
  if (testenv::RanInOwnProcess()) return;
  // Requests while the description is published see none or all of it.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const std::string ua = buildUserAgent();
      // Two shapes count as whole: the bare token, or the token with an opening parenthesis after
      // it and a closing one at the end. Anything else is a torn read.
      if (ua != "Quivar/0.1.7r" && (ua.rfind("Quivar/0.1.7r (", 0) != 0 || ua.back() != ')')) ++torn;
    }
  });
  InitOSInfo();
  InitOSInfo();
  done = true;
  // The reader uses done and torn by reference, so it must end before they are checked or go out
  // of scope.
  reader.join();
  EXPECT_EQ(torn.load(), 0);

  // The host is asked a second time, so the expected text does not come from the published
  // description it is compared with.
  const OSFacts facts = getOSInfo();
  ASSERT_EQ(facts.err, nullptr);
  const std::string want = "Quivar/0.1.7r (" + utils::OrDash(facts.os) + "; " + utils::OrDash(facts.platform) + "; " +
                           utils::OrDash(facts.version) + ")";
  EXPECT_EQ(buildUserAgent(), want);
  EXPECT_EQ(facts.os, "Linux");

  fake::HttpServer srv([](const fake::Request&, fake::Conn& c) { fake::Respond(c, 200, ""); });
  Response r = FetchURL({}, "GET", srv.URL("/"), std::nullopt, {}, 0);
  ASSERT_EQ(r.Err, nullptr) << i18n::Message(r.Err);
  // The request passes no headers of its own, so the server sees the User-Agent that FetchURL
  // adds.
  EXPECT_EQ(srv.Requests().at(0).Header("User-Agent"), want);
}

TEST(Identity, CanonicalHeaderKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"content-type", "Content-Type"},
      {"USER-AGENT", "User-Agent"},
      {"quivar", "Quivar"},
      {"x-a-b", "X-A-B"},
      {"x--y", "X--Y"},
      {"a1-b2", "A1-B2"},
  };
  // A digit counts as an ordinary character: in "a1-b2" the '1' clears the upper-case state and
  // only the hyphen sets it again, which gives "A1-B2".
  for (const auto& [in, out] : cases) EXPECT_EQ(CanonicalHeaderKey(in), out) << in;
}

}  // namespace
}  // namespace web
