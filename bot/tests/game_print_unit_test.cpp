// Text output of the Game: console pieces, client texts, HUD texts and server commands, against the test engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/message_dispatch.h"
#include "console/control.h"
#include "engine/game.h"
#include "tests/bot_world_fixture.h"

namespace bot::test {
namespace {

// Checks the text the game sends to the server console, to clients, to the HUD and as server
// commands, using the calls and messages recorded by the test engine. Each test notes a mark or a
// message count, prints something and reads back only what came after it. The fixture registers
// TextMsg with both the engine and the bot's id table, because client texts depend on that id. The
// tear-down takes back the ids and the player pointers that a test may have set.
class Printing : public BotWorldTest {
 protected:
  void SetUp() override {
    BotWorldTest::SetUp();
    text_msg_ = E().messages.Number("TextMsg");
    if (text_msg_ < 0) text_msg_ = E().messages.Register("TextMsg", -1);
    MessageIds::instance().Register("TextMsg", text_msg_);
  }
  void TearDown() override {
    MessageIds::instance().ForgetEngineIds();
    control().commanding = nullptr;
    game().host = nullptr;
    BotWorldTest::TearDown();
  }
  // Every server print since the mark, unquoted.
  std::vector<std::string> Prints(size_t from) {
    std::vector<std::string> out;
    // The log keeps string arguments in quotes, so the first and last characters are dropped.
    for (const std::string& a : E().log.Args("ServerPrint", from)) out.push_back(a.substr(1, a.size() - 2));
    return out;
  }
  std::vector<Message> TextMessages(size_t from = 0) {
    std::vector<Message> all = E().messages.OfType(text_msg_);
    // A start beyond the end gives an empty list instead of an invalid iterator.
    return std::vector<Message>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  int text_msg_ = -1;
};

// A text of n bytes with a UTF-8 character of `width` bytes starting at byte `at` (none for width 0).
std::string Text(size_t n, size_t at = 0, size_t width = 0) {
  // The character must fit into the text: at + width may not exceed n. The lead byte is followed
  // by continuation bytes counting up from 0x81.
  std::string s(n, 'a');
  if (width > 0) {
    s[at] = width == 2 ? '\xC3' : '\xE2';
    for (size_t i = 1; i < width; ++i) s[at + i] = '\x80' + static_cast<char>(i);
  }
  return s;
}

TEST_F(Printing, ServerConsolePiecesNeverSplitACharacter) {
  struct Case {
    std::string text;
    // A piece holds at most 175 bytes. A three-byte character at 173 covers bytes 173 to 175 and
    // would be cut, so the first piece stops at 173 and the second takes all three bytes. An empty
    // text still makes one empty print.
    std::vector<size_t> pieces;
  } cases[] = {
      {Text(0), {0}},
      {Text(175), {175}},
      {Text(176), {175, 1}},
      {Text(176, 174, 2), {174, 2}},  // the character straddles byte 175
      {Text(176, 173, 3), {173, 3}},
      {Text(176, 173, 2), {175, 1}},  // ends right at byte 175
      {Text(400), {175, 175, 50}},
  };
  for (const Case& c : cases) {
    size_t mark = E().log.Mark();
    game().ServerPrint(tstd::StringRef(c.text.data(), c.text.size()));
    std::vector<std::string> prints = Prints(mark);
    std::vector<size_t> lengths;
    std::string joined;
    for (const std::string& p : prints) {
      lengths.push_back(p.size());
      joined += p;
    }
    EXPECT_EQ(lengths, c.pieces) << "length " << c.text.size();
    // Joining the pieces must give the text back, so the shorter cut loses and repeats nothing.
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(Printing, ClientTextsGoInPiecesOf125AsTextMessages) {
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  struct Case {
    std::string text;
    std::vector<size_t> pieces;
  } cases[] = {{Text(125), {125}}, {Text(126), {125, 1}}, {Text(126, 124, 2), {124, 2}}, {Text(260), {125, 125, 10}}};
  for (const Case& c : cases) {
    size_t before = TextMessages().size();
    game().ClientPrint(true, human, tstd::StringRef(c.text.data(), c.text.size()));
    std::vector<Message> sent = TextMessages(before);
    std::vector<size_t> lengths;
    for (const Message& m : sent) {
      EXPECT_EQ(m.destination, 8);
      EXPECT_EQ(m.target, human);
      EXPECT_FALSE(m.has_origin);
      // The count is asserted before the fields are read, since reading a missing field would make
      // the next checks meaningless.
      ASSERT_EQ(m.fields.size(), 2u);
      EXPECT_EQ(m.Int(0), 2);
      lengths.push_back(m.Text(1).size());
    }
    EXPECT_EQ(lengths, c.pieces) << "length " << c.text.size();
  }
  size_t before = TextMessages().size();
  game().ClientPrint(false, human, "centre");
  ASSERT_EQ(TextMessages(before).size(), 1u);
  // The first field picks the place on the client: 4 for the centre, where the console texts above
  // carry 2.
  EXPECT_EQ(TextMessages(before)[0].Int(0), 4);
  EXPECT_EQ(TextMessages(before)[0].Text(1), "centre");
}

TEST_F(Printing, BotsInvalidPlayersAndTheHostConsole) {
  Bot* b = AddBot("Bot");
  ASSERT_NE(b, nullptr);
  Edict* host = E().ConnectHuman("Host", "loopback");
  game().host = host;
  size_t mark = E().log.Mark();
  size_t before = TextMessages().size();
  game().ClientPrint(true, b->entity, "to a bot");
  game().ClientPrint(true, nullptr, "to nobody");
  game().ClientPrint(true, game().world, "to the world");
  EXPECT_EQ(TextMessages(before).size(), 0u);
  game().ClientPrint(true, host, "host line");
  // The mark lies before the three refused calls, so this also shows that none of them fell
  // through to the server console.
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"host line"});
  EXPECT_EQ(TextMessages(before).size(), 0u);
  game().ClientPrint(false, host, "host centre");  // the centre of the host's screen is a message
  EXPECT_EQ(TextMessages(before).size(), 1u);
}

TEST_F(Printing, NoTextMessageIsSentWhenTheGameNeverRegisteredOne) {
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  // Takes back what SetUp registered, leaving the bot without an id for TextMsg.
  MessageIds::instance().ForgetEngineIds();
  size_t mark = E().log.Mark();
  game().ClientPrint(true, human, "lost");
  // The id has to be checked before a message is begun; one begun and then given up would count
  // here or as a fault.
  EXPECT_EQ(E().log.Count("MessageBegin", mark), 0);
  EXPECT_EQ(E().messages.faults(), 0);
}

TEST_F(Printing, CommandRepliesGoToTheCommandingClient) {
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  control().commanding = human;
  // Typed at the console: the console copy only.
  control().fromConsole = true;
  size_t before = TextMessages().size();
  control().PrintReply("reply %d", 7);
  ASSERT_EQ(TextMessages(before).size(), 1u);
  // PrintReply adds the line feed itself, for clients and for the server console alike.
  EXPECT_EQ(TextMessages(before)[0].Text(1), "reply 7\n");
  // With no commanding client the reply goes to the server console.
  control().commanding = nullptr;
  control().fromConsole = false;
  size_t mark = E().log.Mark();
  control().PrintReply("reply %d", 8);
  EXPECT_EQ(Prints(mark), std::vector<std::string>{"reply 8\n"});
}

TEST_F(Printing, HudTextBodyClampsAndTheEffectTime) {
  Edict* human = E().ConnectHuman("Human", "10.0.0.1");
  struct Case {
    HudTextParams p;
    HudTextEntity want;
  };
  HudTextParams a;
  a.x = 0.3f;
  a.y = -0.3f;
  a.effect = 2;
  a.channel = 4;
  // Times are sent in 1/256 second: 0.0078125 becomes 2, the hold of 6 becomes 1536 and the effect
  // time of 0.25 becomes 64.
  a.fade_in = 0.0078125f;
  a.fade_out = 2.0f;
  a.hold = 6.0f;
  a.effect_time = 0.25f;
  for (int i = 0; i < 4; ++i) {
    a.color1[i] = static_cast<uint8_t>(10 + i);
    a.color2[i] = static_cast<uint8_t>(200 + i);
  }
  // This copy leaves the ranges: 5 x 8192 = 40960 is held at 32767, a hold of 300 x 256 = 76800 at
  // 65535, and the negative fade-in at 0.
  HudTextParams b = a;
  b.effect = 1;
  b.x = 5.0f;
  b.y = -5.0f;
  b.fade_in = -1.0f;
  b.hold = 300.0f;
  HudTextParams c = a;
  // A position of -1 is inside the range and is sent as -8192. The effect time of 1000 seconds is
  // too long and is held at 65535.
  c.x = -1.0f;
  c.y = -1.0f;
  c.effect_time = 1000.0f;
  for (const HudTextParams* p : {&a, &b, &c}) {
    size_t mark = E().messages.Messages().size();
    game().ShowHudText(human, *p, "Hello\nthere");
    ASSERT_EQ(E().messages.Messages().size(), mark + 1);
    const Message& m = E().messages.Messages().back();
    EXPECT_EQ(m.destination, 8);
    EXPECT_EQ(m.target, human);
    EXPECT_FALSE(m.has_origin);
    HudTextEntity h;
    ASSERT_TRUE(DecodeHudText(m, h));
    EXPECT_EQ(h.channel, 4);
    EXPECT_EQ(h.effect, p->effect);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(h.color1[i], 10 + i);
      EXPECT_EQ(h.color2[i], 200 + i);
    }
    EXPECT_EQ(h.fade_out, 512);
    EXPECT_EQ(h.text, "Hello\nthere");
  }
  HudTextEntity h;
  // The three texts were sent in the order a, b, c, so they are the last three messages, counted
  // from the end.
  ASSERT_TRUE(DecodeHudText(E().messages.Messages()[E().messages.Messages().size() - 3], h));
  EXPECT_EQ(h.x, 2457);  // 0.3 x 8192 = 2457.6, truncated
  EXPECT_EQ(h.y, -2457);
  EXPECT_EQ(h.fade_in, 2);
  EXPECT_EQ(h.hold, 1536);
  EXPECT_EQ(h.effect_time, 64);
  ASSERT_TRUE(DecodeHudText(E().messages.Messages()[E().messages.Messages().size() - 2], h));
  EXPECT_EQ(h.x, 32767);
  EXPECT_EQ(h.y, -32767);
  EXPECT_EQ(h.fade_in, 0);
  EXPECT_EQ(h.hold, 65535);
  EXPECT_EQ(h.effect_time, -1);  // only effect 2 carries it
  ASSERT_TRUE(DecodeHudText(E().messages.Messages().back(), h));
  EXPECT_EQ(h.x, -8192);
  EXPECT_EQ(h.effect_time, 65535);

  size_t count = E().messages.Messages().size();
  game().ShowHudText(nullptr, a, "none");
  game().ShowHudText(game().world, a, "none");
  EXPECT_EQ(E().messages.Messages().size(), count);
}

TEST_F(Printing, ServerCommandsAndTranslatedLinesEndInOneLineFeedWithin2047Bytes) {
  size_t mark = E().log.Mark();
  game().ServerCommand("speak \"%s\"", "hello there");
  std::string long_text(3000, 'w');
  game().ServerCommand("say %s", long_text.c_str());
  std::vector<std::string> lines = E().log.Args("EngineServerCommand", mark);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\"speak \"hello there\"\n\"");
  std::string second = lines[1].substr(1, lines[1].size() - 2);
  EXPECT_EQ(second.size(), 2047u);  // the line end is kept: the next command must not join this one
  // "say " takes 4 bytes and the line feed 1, which leaves room for 2042 of the 3000 letters.
  EXPECT_EQ(second, "say " + std::string(2042, 'w') + "\n");
  // 4 + 2041 bytes leave room for one more before the line feed, but the last character needs two,
  // so it is dropped whole.
  game().ServerCommand("say %s", (std::string(2041, 'w') + "\xC3\xA9").c_str());  // never split a character
  lines = E().log.Args("EngineServerCommand", mark);
  EXPECT_EQ(lines.back(), "\"say " + std::string(2041, 'w') + "\n\"");

  mark = E().log.Mark();
  game().ServerPrintLine(std::string(2100, 'p').c_str());  // a print may lose its line end, never its cut
  // The text is cut to 2047 bytes, which makes 11 full pieces of 175 and a rest. Uncut, 2100
  // letters and a line feed would need 13.
  EXPECT_EQ(Prints(mark).size(), 12u);
  mark = E().log.Mark();
  game().ServerPrintTranslated("%d bots", 5);
  // The percent sign comes out unchanged, so this line is not treated as a format.
  game().ServerPrintLine("100% sure");
  EXPECT_EQ(Prints(mark), (std::vector<std::string>{"5 bots\n", "100% sure\n"}));
}

}  // namespace
}  // namespace bot::test
