// Requests byte for byte and the decoding of both reply bodies.
#include "internal/a2s/wire.h"

#include <gtest/gtest.h>

#include "fake_packets.h"

namespace {

using a2s::Bytes;
using a2s::ByteView;
using a2s::fake::InfoBody;

// Replies are built by the fake packet helpers, stripped of their 4 header bytes here and decoded,
// and the fields or the error are compared. The result is only a view, so the reply must outlive
// it; a temporary reply lasts until the end of the full expression, which is enough because the
// decoders copy what they return. The tests run from the requests through both body decoders to
// the cursor and the shared error values.
ByteView bodyOf(const Bytes& reply) { return ByteView(reply).subspan(4); }

TEST(Requests, ByteForByte) {
  const Bytes info(a2s::kInfoRequest.begin(), a2s::kInfoRequest.end());
  // Put together separately from the constant, so a slip in its byte list shows up.
  Bytes want = {0xFF, 0xFF, 0xFF, 0xFF, 0x54};
  for (char c : std::string("Kettle Engine Query")) want.push_back(static_cast<uint8_t>(c));
  // The loop over the std::string leaves out the terminating zero, so it is added by hand.
  want.push_back(0);
  EXPECT_EQ(info, want);
  // 4 header bytes, 1 type byte, 19 characters and the zero make 25.
  EXPECT_EQ(info.size(), 25u);

  const Bytes chal = {0x11, 0x22, 0x33, 0x44};
  Bytes answer = want;
  answer.insert(answer.end(), chal.begin(), chal.end());
  EXPECT_EQ(a2s::infoChallengeAnswer(info, chal), answer);

  EXPECT_EQ(Bytes(a2s::kPlayersRequest.begin(), a2s::kPlayersRequest.end()),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The same 9 bytes as the first request, with the last four FF replaced by the challenge.
  EXPECT_EQ(a2s::playersChallengeAnswer(chal), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x55, 0x11, 0x22, 0x33, 0x44}));
}

TEST(InfoBody, DecodesTheFields) {
  InfoBody b;
  b.name = "My \xD0\x96 Server";
  b.players = 7;
  b.maxPlayers = 32;
  auto [info, err] = a2s::parseA2SInfoBody(bodyOf(b.Reply()));
  ASSERT_FALSE(err) << i18n::Message(err);
  // The decoder hands the name bytes on as they came; the repair of texts is a separate step.
  EXPECT_EQ(info.Name, "My \xD0\x96 Server");
  EXPECT_EQ(info.MapName, "de_dust2");
  EXPECT_EQ(info.Game, "Dunmark");
  EXPECT_EQ(info.Players, 7);
  EXPECT_EQ(info.MaxPlayers, 32);
  EXPECT_FALSE(info.HasPassword);
  EXPECT_EQ(info.Ping, 0);
}

TEST(InfoBody, FieldRules) {
  struct Case {
    const char* what;
    InfoBody body;
    // Pointing at the error is possible because the error functions return references to shared
    // objects that outlive the table.
    const i18n::Error* err;  // null: accepted
    bool password;
    const char* game;
  };
  InfoBody base;
  // Each row changes its own copy of base, so no change carries over to the next row.
  auto with = [&](auto change) {
    InfoBody b = base;
    change(b);
    return b;
  };
  const Case cases[] = {
      {"visibility 1", with([](InfoBody& b) { b.visibility = 1; }), nullptr, true, "Dunmark"},
      {"visibility 2", with([](InfoBody& b) { b.visibility = 2; }), nullptr, false, "Dunmark"},
      {"empty description", with([](InfoBody& b) { b.description = ""; }), nullptr, false, "dunmark"},
      {"folder in capitals with blanks", with([](InfoBody& b) { b.folder = " DUNMARK "; }), nullptr, false, "Dunmark"},
      {"application id 11", with([](InfoBody& b) { b.appID = 11; }), &a2s::ErrNotDK16(), false, ""},
      {"other folder", with([](InfoBody& b) { b.folder = "valve"; }), &a2s::ErrNotDK16(), false, ""},
      {"no anti-cheat byte", with([](InfoBody& b) { b.antiCheat = false; }), &a2s::ErrShortPacket(), false, ""},
      {"other game cut short", with([](InfoBody& b) {
         // Wrong in two ways at once: the missing byte must win over the foreign application id,
         // because the fields are read before the acceptance test.
         b.appID = 11;
         b.antiCheat = false;
       }),
       &a2s::ErrShortPacket(), false, ""},
  };
  for (const Case& c : cases) {
    auto [info, err] = a2s::parseA2SInfoBody(bodyOf(c.body.Reply()));
    if (!c.err) {
      // A fatal check, since the fields of a refused body say nothing.
      ASSERT_FALSE(err) << c.what << ": " << i18n::Message(err);
      EXPECT_EQ(info.HasPassword, c.password) << c.what;
      EXPECT_EQ(info.Game, c.game) << c.what;
    } else {
      EXPECT_TRUE(i18n::Is(err, *c.err)) << c.what << ": " << i18n::Message(err);
    }
  }
}

TEST(InfoBody, EveryCutIsTooShort) {
  const Bytes reply = InfoBody{}.Reply();
  const ByteView body = bodyOf(reply);
  // The cuts fall inside texts as well as numbers. The type byte survives each of them, so the
  // only possible complaint is the length; the empty body is tried apart below.
  for (size_t n = 1; n < body.size(); ++n) {
    auto [info, err] = a2s::parseA2SInfoBody(body.first(n));
    EXPECT_TRUE(i18n::Is(err, a2s::ErrShortPacket())) << n;
  }
  auto [info, err] = a2s::parseA2SInfoBody({});
  EXPECT_TRUE(i18n::Is(err, a2s::ErrShortPacket()));
  // The unknown type is refused before any field is read.
  const Bytes other = {0x6D, 1, 2, 3};
  EXPECT_TRUE(i18n::Is(a2s::parseA2SInfoBody(other).second, a2s::ErrUnsupportedType()));
  // Bytes after the anti-cheat flag are ignored.
  Bytes longer = reply;
  // Four more bytes follow the last field the decoder reads, and it does not ask whether the body
  // has ended.
  longer.insert(longer.end(), {0x80, 0x87, 0x69, 0});
  EXPECT_FALSE(a2s::parseA2SInfoBody(bodyOf(longer)).second);
}

TEST(AcceptanceTest, Table) {
  EXPECT_TRUE(a2s::isLikelyDK16(10, "dunmark"));
  // The tab and the newline are trimmed and the capitals folded before the comparison.
  EXPECT_TRUE(a2s::isLikelyDK16(10, "\tDunMark\n"));
  EXPECT_FALSE(a2s::isLikelyDK16(11, "dunmark"));
  // The whole folder must match; a matching beginning is not enough.
  EXPECT_FALSE(a2s::isLikelyDK16(10, "dunmark2"));
  EXPECT_FALSE(a2s::isLikelyDK16(10, ""));
}

TEST(PlayerBody, DecodesRecordsInOrder) {
  // The negative score checks the sign through the little-endian read, and 61.5 and 0.25 have
  // exact binary forms.
  const Bytes reply = a2s::fake::PlayersReply({{"alice", 12, 61.5f}, {"bob", -3, 0.25f}, {"", 0, 1e6f}});
  auto [players, err] = a2s::parseA2SPlayerBody(bodyOf(reply));
  ASSERT_FALSE(err);
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].name, "alice");
  EXPECT_EQ(players[0].score, 12);
  EXPECT_FLOAT_EQ(players[0].duration, 61.5f);
  EXPECT_EQ(players[1].name, "bob");
  EXPECT_EQ(players[1].score, -3);
  EXPECT_FLOAT_EQ(players[1].duration, 0.25f);
  // An empty name is still a complete record and must not end the list.
  EXPECT_EQ(players[2].name, "");
}

TEST(PlayerBody, StopsQuietlyAtTheFirstIncompleteRecord) {
  Bytes reply = a2s::fake::PlayersReply({{"a", 1, 1}, {"b", 2, 2}, {"c", 3, 3}, {"dddd", 4, 4}}, 5);
  // The fourth record takes 1 + 5 + 4 + 4 = 14 bytes. With 8 left, the index and the name still
  // read, but only 2 bytes of the score remain, so the record is dropped.
  reply.erase(reply.end() - 6, reply.end());  // half of the fourth record
  auto [players, err] = a2s::parseA2SPlayerBody(bodyOf(reply));
  EXPECT_FALSE(err);
  // Five records were announced, but the count is only an upper limit.
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[2].name, "c");

  // Fewer announced than sent: only the announced ones.
  const Bytes more = a2s::fake::PlayersReply({{"a", 1, 1}, {"b", 2, 2}}, 1);
  EXPECT_EQ(a2s::parseA2SPlayerBody(bodyOf(more)).first.size(), 1u);
}

TEST(PlayerBody, Refusals) {
  // The type is right but the count byte is missing, which makes the body too short.
  EXPECT_TRUE(i18n::Is(a2s::parseA2SPlayerBody(Bytes{0x44}).second, a2s::ErrShortPacket()));
  EXPECT_TRUE(i18n::Is(a2s::parseA2SPlayerBody(Bytes{}).second, a2s::ErrShortPacket()));
  // Long enough to pass the length check, so the type decides.
  EXPECT_TRUE(i18n::Is(a2s::parseA2SPlayerBody(Bytes{0x41, 1, 2, 3, 4}).second, a2s::ErrUnsupportedType()));
  // No players announced is a valid answer: an empty list and no error.
  auto [none, err] = a2s::parseA2SPlayerBody(Bytes{0x44, 0});
  EXPECT_FALSE(err);
  EXPECT_TRUE(none.empty());
}

TEST(Cursor, TextWithoutZeroFailsInPlace) {
  const Bytes b = {'a', 0, 'b', 'c'};
  a2s::a2sCursor c(b);
  std::string s;
  ASSERT_TRUE(c.cstr(s));
  EXPECT_EQ(s, "a");
  // No zero follows "bc", so the read fails and the position stays at 2.
  EXPECT_FALSE(c.cstr(s));
  EXPECT_EQ(c.pos(), 2u);
  int32_t v;
  // Only 2 bytes are left where 4 are needed.
  EXPECT_FALSE(c.i32(v));
  uint16_t w;
  ASSERT_TRUE(c.u16(w));
  // Reading 'b' (0x62) and 'c' (0x63) as 0x6362 shows that neither failed read moved the position.
  EXPECT_EQ(w, 'b' | 'c' << 8);
}

TEST(Errors, SharedAndTranslatedWhenRead) {
  // Repeated calls give the same shared value, while different errors stay distinct.
  EXPECT_EQ(a2s::ErrBadHeader(), a2s::ErrBadHeader());
  EXPECT_NE(a2s::ErrBadHeader(), a2s::ErrShortPacket());
  // The wrapper has its own message, yet i18n::Is must still find the cause inside it.
  const i18n::Error wrapped = i18n::Errorf("label_recovered_panic", "h", 1, a2s::ErrNotDK16());
  EXPECT_TRUE(i18n::Is(wrapped, a2s::ErrNotDK16()));
  // Set explicitly, so the expected texts do not depend on what ran before.
  i18n::SetLanguage("en");
  EXPECT_EQ(i18n::Message(a2s::ErrBadHeader()), "a2s: bad packet header");
  EXPECT_EQ(i18n::Message(a2s::ErrShortPacket()), "a2s: packet too short");
  EXPECT_EQ(i18n::Message(a2s::ErrUnsupportedType()), "a2s: unsupported response type");
  EXPECT_EQ(i18n::Message(a2s::ErrNotDK16()), "a2s: not a Dunmark 1.6 (Emberline) response");
  // The same shared value reads in the language current when it is read.
  i18n::SetLanguage("ru");
  EXPECT_EQ(i18n::Message(a2s::ErrBadHeader()),
            "a2s: \xD0\xBD\xD0\xB5\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD1\x8B\xD0\xB9 "
            "\xD0\xB7\xD0\xB0\xD0\xB3\xD0\xBE\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xBA "
            "\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82\xD0\xB0");
  // Put back for tests that run later in the same process; the checks above are non-fatal, so a
  // mismatch still reaches this line.
  i18n::SetLanguage("en");
}

}  // namespace
