// The request's JSON form, the message, the token and the socket table.
#include <gtest/gtest.h>

#include <set>

#include "internal/app/instance/instance.h"
#include "internal/app/instance/socket.h"

namespace instance {
namespace {

// Checks the text side of the activation exchange on fixed strings, without opening a socket.
// Request cases run through encoding and decoding from one table, so both directions must agree on
// the same JSON. The message and token tests pin the exact first line that the listener compares.
// The last test feeds uidInTable a socket table written out by hand, so its answer does not depend
// on connections of the machine.
TEST(Request, EncodingLeavesOutEmptyMembersAndEscapesLikeTheFiles) {
  struct Case {
    Request r;
    std::string json;
  } cases[] = {
      {{}, "{}"},
      {{"10.0.0.1:27015", "", false, false}, R"({"connect":"10.0.0.1:27015"})"},
      {{"h:1", "p w", true, true}, R"({"connect":"h:1","password":"p w","direct":true,"open":true})"},
      {{"", "", false, true}, R"({"open":true})"},
      {{"a<b>&c", "\"q\"", false, false}, R"({"connect":"a\u003cb\u003e\u0026c","password":"\"q\""})"},
  };
  for (const Case& c : cases) {
    // A refused encoding turns into "?", which no case expects, so it shows as a plain mismatch.
    EXPECT_EQ(EncodeRequest(c.r).value_or("?"), c.json);
    Request back;
    ASSERT_TRUE(DecodeRequest(c.json, back)) << c.json;
    EXPECT_EQ(back, c.r) << c.json;
  }
}

TEST(Request, DecodingIsLenientAboutNamesAndStrictAboutTypes) {
  Request r;
  ASSERT_TRUE(DecodeRequest(R"({"CONNECT":"x:1","Password":"p","extra":[1,2],"direct":false})", r));
  EXPECT_EQ(r, (Request{"x:1", "p", false, false}));
  // r still holds "x:1" and "p" from the decoding above, so an empty result proves that null
  // overwrites it.
  ASSERT_TRUE(DecodeRequest("null", r));
  EXPECT_TRUE(r.Empty());

  // Wrong member types, roots that are no object, a cut object and text after the closing brace.
  const char* refused[] = {R"({"connect":5})", R"({"direct":"yes"})", "[1]", "{", R"({"connect":"a"} x)", "\"text\""};
  for (const char* text : refused) {
    // Starts out filled, since an empty request could not show whether a failed decoding had
    // touched it.
    Request kept{"keep", "", false, false};
    EXPECT_FALSE(DecodeRequest(text, kept)) << text;
    EXPECT_EQ(kept.Connect, "keep") << text;
  }
}

TEST(Request, EmptyOnlyWhenEveryFieldIs) {
  EXPECT_TRUE(Request{}.Empty());
  EXPECT_FALSE((Request{"", "pw", false, false}).Empty());
  EXPECT_FALSE((Request{"", "", true, false}).Empty());
  EXPECT_FALSE((Request{"", "", false, true}).Empty());
}

TEST(Message, EmptyRequestIsTheFirstLineAloneOtherwiseLineFeedAndJson) {
  const std::string token(32, 'a');
  EXPECT_EQ(activateMessage(token, {}).value(), "ACTIVATE " + token);
  // 9 characters for "ACTIVATE " with its space and 32 for the token; no line feed follows.
  EXPECT_EQ(activateMessage(token, {}).value().size(), 41u);
  EXPECT_EQ(activateMessage(token, {"h:2", "", false, false}).value(), "ACTIVATE " + token + "\n{\"connect\":\"h:2\"}");
}

TEST(Token, ThirtyTwoLowerCaseHexDigitsNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string t = newToken();
    ASSERT_EQ(t.size(), 32u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    // The set swallows repeats, so a size of 50 at the end means no token came twice.
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Token, ConstantTimeCompare) {
  EXPECT_TRUE(constantTimeEqual("ACTIVATE abc", "ACTIVATE abc"));
  EXPECT_FALSE(constantTimeEqual("ACTIVATE abc", "ACTIVATE abd"));
  // A difference in the first byte must count as much as one in the last, tested just above.
  EXPECT_FALSE(constantTimeEqual("xCTIVATE abc", "ACTIVATE abc"));
  EXPECT_FALSE(constantTimeEqual("ACTIVATE ab", "ACTIVATE abc"));
  EXPECT_TRUE(constantTimeEqual("", ""));
}

TEST(SocketTable, FindsTheRowOfTheExactConnection) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:D98F 00000000:0000 0A 00000000:00000001 00:00000000 00000000 65534        0 875537 2 0 100 0 0 "
      "10 0\n"
      "   1: 0100007F:CA2E 0100007F:D98F 01 00000000:00000000 00:00000000 00000000     0        0 867209 2 0 20 0 0 10 "
      "-1\n"
      "   2: 0100007F:D98F 0100007F:CA2E 01 00000000:00000000 00:00000000 00000000  1000        0 0 1 0 20 0 0 10 -1\n";
  const uint32_t lo = 0x0100007F;
  // Row 0 has the same local port but no remote end, so matching on the local side alone would
  // give 65534.
  EXPECT_EQ(detail::uidInTable(table, lo, 0xD98F, lo, 0xCA2E), 1000u);
  // Swapping the ends selects row 1, whose uid 0 is a real answer and must stay distinct from
  // nullopt.
  EXPECT_EQ(detail::uidInTable(table, lo, 0xCA2E, lo, 0xD98F), 0u);
  EXPECT_EQ(detail::uidInTable(table, lo, 0xD98F, lo, 0x1111), std::nullopt);
  EXPECT_EQ(detail::uidInTable("heading only\n", lo, 1, lo, 2), std::nullopt);
  EXPECT_EQ(detail::uidInTable("", lo, 1, lo, 2), std::nullopt);
}

}  // namespace
}  // namespace instance
