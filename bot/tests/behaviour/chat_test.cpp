// The bots' chat: what reaches the game as commands or SayText, placeholders, names, typing and replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour/bot.h"
#include "behaviour/message_dispatch.h"
#include "behaviour/roster.h"
#include "console/config.h"
#include "engine/client_table.h"
#include "engine/convar.h"
#include "engine/game.h"
#include "engine/game_flags.h"
#include "engine/round_state.h"
#include "support/utf8.h"
#include "tests/behaviour/scripted_game_fixture.h"

namespace bot::test {
namespace {

// Reads the length from the lead byte's top bits, then requires that many bytes less one of the
// form 10xxxxxx. For E2 82 AC the length is 3 and two bytes follow, so it passes; E2 82 alone
// fails because 0 + 3 exceeds the size 2. A stray continuation byte gives length 0 and fails, and
// an empty string passes.
bool ValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The callback is a free function without access to the fixture, so what it records lives in
// globals that SetUp resets.
std::vector<int32_t> g_hook_kinds;
// The tests see kinds 3 and 4, so -1 refuses neither.
int32_t g_hook_refuse_kind = -1;
// Returning 1 refuses the event and 0 lets it pass; the kind is recorded in both cases.
int32_t RecordHook(const RosterEvent* e) {
  g_hook_kinds.push_back(e->kind);
  return e->kind == g_hook_refuse_kind ? 1 : 0;
}

// Fixture with one living bot on team 0 whose output is read back as the commands the game
// received. Tests either call Say directly or fill the bot's queue and then run
// ProcessMessageQueue.
class Chat : public ScriptedGameTest {
 protected:
  void SetUp() override {
    ScriptedGameTest::SetUp();
    // Not English: no random lower case, so lines under 16 bytes come out exactly.
    cv("language").SetText("de");
    b_ = ReadyBot("Typist");
    ASSERT_NE(b_, nullptr);
    b_->alive = true;
    b_->team = 0;
    // Drops the commands the bot issued while getting ready, so the first Read returns the test's
    // own.
    fake_->command_count = 0;
    g_hook_kinds.clear();
    g_hook_refuse_kind = -1;
  }
  // The callback, the settings and the config's lists are shared by all tests, so a leftover hook
  // or reply group would change the next one.
  void TearDown() override {
    roster().chatEventCallback = nullptr;
    cv("language").Revert();
    cv("chat").Revert();
    config().replyGroups.clear();
    config().chatKeywordIndex.clear();
    for (auto& lines : config().chatLines) lines.clear();
    ScriptedGameTest::TearDown();
  }
  // Hands over the commands since the last call and starts the count again, so a second call in a
  // row returns nothing. A bare call discards what is pending.
  std::vector<std::string> Read() {
    std::vector<std::string> out = GameCommands();
    fake_->command_count = 0;
    return out;
  }
  Edict* Human(const char* name, int team, bool alive = true) {
    Edict* h = E().ConnectHuman(name, "10.0.0.2");
    EXPECT_NE(h, nullptr);
    h->v.health = alive ? 100.0f : 0.0f;
    h->v.deadflag = alive ? 0 : 2;
    SetTeam(h, team);
    return h;
  }
  // Client slots count from 0 and entity indexes of players from 1; chatSenderIndex holds a slot.
  int32_t Slot(const Edict* e) { return E().edicts.IndexOf(e) - 1; }
  Bot* b_ = nullptr;
};

// Quotes and control bytes each turn into one space, so "\r\n" leaves two. A semicolon may stay,
// since inside the quoted argument it does not end the command. Bytes of multi-byte characters
// pass unchanged.
TEST_F(Chat, EachLineIsExactlyOneSayWhateverItHolds) {
  struct Case {
    std::string text;
    bool team;
    std::string sent;  // the argument the game reads
  } cases[] = {
      {"x\";kill;\"", false, "x ;kill; "},
      {"a;votemap 3", true, "a;votemap 3"},
      {"one\r\ntwo\tthree\x01\x1f\x7f!", false, "one  two three   !"},
      {"\xd0\xbf\xd1\x80\xd0\xb8;\"\xe2\x82\xac\"", false, "\xd0\xbf\xd1\x80\xd0\xb8; \xe2\x82\xac "},
  };
  for (const Case& c : cases) {
    b_->Say(c.text.c_str(), c.team, 1, false, false);
    std::string verb = c.team ? "say_team" : "say";
    EXPECT_EQ(Read(), std::vector<std::string>{"2|" + verb + "|" + c.sent + "|" + c.sent}) << c.text;
    EXPECT_TRUE(ValidUtf8(b_->lastSaid.text.c_str()));
  }
  EXPECT_EQ(fake_->client_kill_calls, 0);
}

// A name is text chosen by another player, and it enters the line only when %s is replaced. The
// test therefore takes the whole path from preparing to queueing to sending, and expects one say
// with no quote in it.
TEST_F(Chat, APlayersNameInAPlaceholderAddsNoCommand) {
  for (const char* name : {"x\";kill;\"", "a;votemap 3"}) {
    Edict* h = Human(name, 1);
    // This slot is where %s takes its name from.
    b_->chatSenderIndex = Slot(h);
    b_->chatText.assign("");
    b_->PrepareChatMessage(tstd::StringRef("%s"));
    // Queues the prepared chatText; nothing reaches the game until ProcessMessageQueue runs.
    ASSERT_TRUE(b_->PushRadioMessage(10000));
    b_->ProcessMessageQueue();
    std::vector<std::string> read = Read();
    ASSERT_EQ(read.size(), 1u) << name;
    EXPECT_EQ(read[0].rfind("2|say|", 0), 0u) << read[0];
    EXPECT_EQ(read[0].find('"'), std::string::npos) << read[0];
  }
  EXPECT_EQ(fake_->client_kill_calls, 0);
}

TEST_F(Chat, PlaceholdersFillTimeNamesAndAtMostSix) {
  // The one other player, so the fallback for %s further down can give no other name.
  Human("B", 1);
  // 75.5 seconds left make one minute and 15 whole seconds; the half is dropped.
  GameState::instance().round_end = tstd::engine_time() + 75.5f;
  b_->PrepareChatMessage(tstd::StringRef("%r"));
  EXPECT_STREQ(b_->chatText.c_str(), "01:15");
  // After the round end the minutes read 00 and the seconds the remainder's absolute value.
  GameState::instance().round_end = tstd::engine_time() - 75.5f;
  b_->PrepareChatMessage(tstd::StringRef("%r"));
  EXPECT_STREQ(b_->chatText.c_str(), "00:15");
  b_->chatSenderIndex = -1;  // %s falls back to the top fragger, the only other player
  // Seven placeholders: six are filled and the seventh stays as written.
  b_->PrepareChatMessage(tstd::StringRef("%s%s%s%s%s%s%s"));
  EXPECT_STREQ(b_->chatText.c_str(), "BBBBBB%s");
  // An unknown letter and a lone percent sign at the end are both kept as they are.
  b_->PrepareChatMessage(tstd::StringRef("%q%"));
  EXPECT_STREQ(b_->chatText.c_str(), "%q%");
  b_->lastVictim = nullptr;
  b_->PrepareChatMessage(tstd::StringRef("%v!"));
  EXPECT_STREQ(b_->chatText.c_str(), "unknown!");
  // Nothing is prepared while the bot's own chat is off.
  b_->chatMode = 1;
  b_->PrepareChatMessage(tstd::StringRef("other"));
  EXPECT_STREQ(b_->chatText.c_str(), "unknown!");
}

// The two long names sit on either side of the limit: a closing mark 31 bytes after the opening is
// still found, one at 32 is not, and the name then comes back whole.
TEST_F(Chat, ClanTagsAreStrippedWithinTheirReach) {
  struct Case {
    const char* name;
    const char* stripped;
  } cases[] = {
      {"[[ABC]]Bob", "Bob"},
      {"|AB|Bob", "Bob"},
      {"||Bob", "||Bob"},                              // a tag needs room for at least one character
      {"[xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]Bob", "Bob"},  // closing mark 31 after the opening
      {"[xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]Bob", "[xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]Bob"},  // 32: stays
      {"Bob", "Bob"},
  };
  for (const Case& c : cases) EXPECT_STREQ(StripClanTags(tstd::StringRef(c.name)).c_str(), c.stripped) << c.name;
}

// The alterations are random, so the checks are repeated hundreds of times and test what must hold
// for any draw: 15 bytes stay untouched, and an erased letter never leaves half a character
// behind.
TEST_F(Chat, TypingImitationKeepsShortLinesAndNeverSplitsUtf8) {
  const std::string short_line = "fifteen bytes!!";
  // 33 bytes, long enough for typos, with ASCII letters between two- and three-byte characters so
  // that a wrong step would show.
  const std::string cyrillic =
      "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ab12 \xd0\xbc\xd0\xb8\xd1\x80 cd34 \xe2\x82\xac";
  const std::string ascii = "this is a long enough line to get typos";
  int altered = 0;
  for (int i = 0; i < 400; ++i) {
    String s(short_line.c_str());
    b_->HumanizeChatText(s);
    EXPECT_EQ(std::string(s.c_str()), short_line);
    String u(cyrillic.c_str());
    b_->HumanizeChatText(u);
    EXPECT_TRUE(ValidUtf8(u.c_str())) << u.c_str();
    String a(ascii.c_str());
    b_->HumanizeChatText(a);
    altered += std::string(a.c_str()) != ascii ? 1 : 0;
  }
  // A fifth of 400 draws is about 80, so a floor of 20 leaves ample room for chance.
  EXPECT_GT(altered, 20);  // about a fifth of the draws erase a letter
  // In English a short line may only change case.
  cv("language").SetText("en");
  for (int i = 0; i < 200; ++i) {
    String s("MiXeD Case");
    b_->HumanizeChatText(s);
    EXPECT_TRUE(s == "MiXeD Case" || s == "mixed case") << s.c_str();
  }
}

TEST_F(Chat, KeywordRepliesByWordThenSubstringCyclingTheReplies) {
  Config& c = config();
  tstd::Array<String> keys1, lines1, keys2, lines2;
  keys1.push(String("hello"));
  lines1.push(String("one"));
  lines1.push(String("two"));
  lines1.push(String("three"));
  keys2.push(String("gg"));
  lines2.push(String("wp"));
  c.replyGroups.push(ChatReplyGroup(keys1, lines1));
  c.replyGroups.push(ChatReplyGroup(keys2, lines2));
  // The index is built from the groups, so both have to be in place before this call.
  c.BuildKeywordIndex();
  String out;
  std::vector<std::string> got;
  // The keyword is found despite its capitals and the punctuation around it, and three calls must
  // use up all three replies.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(b_->NormalizeChatText(tstd::StringRef("Well, HELLO!"), out));
    got.push_back(out.c_str());
  }
  // The order of the replies is not promised, so the list is sorted and just its content compared.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"one", "three", "two"}));     // each reply once before a repeat
  ASSERT_TRUE(b_->NormalizeChatText(tstd::StringRef("hello"), out));     // the used set starts again
  ASSERT_TRUE(b_->NormalizeChatText(tstd::StringRef("ggwp all"), out));  // no word matches: substring
  EXPECT_STREQ(out.c_str(), "wp");
  EXPECT_FALSE(b_->NormalizeChatText(tstd::StringRef("nothing here"), out));
  // With chat off even a keyword that matched before gets no reply.
  cv("chat").SetFloat(0.0f);
  EXPECT_FALSE(b_->NormalizeChatText(tstd::StringRef("hello"), out));
}

// Follows one received line through the reply state: waiting, due, queued, sent. The sender and
// the text are kept while the reply is not yet due, and cleared once it is queued, so the same
// line is not answered twice.
TEST_F(Chat, AReceivedKeywordLineGetsAReplyQueued) {
  Config& c = config();
  tstd::Array<String> keys, lines;
  keys.push(String("bomb"));
  lines.push(String("go b!"));
  c.replyGroups.push(ChatReplyGroup(keys, lines));
  c.BuildKeywordIndex();
  Edict* h = Human("Ann", 0);
  b_->replyChance = 100;
  b_->chatReplyDelay = 4.0f;
  b_->chatSenderIndex = Slot(h);
  b_->receivedText.assign("where is the bomb?");
  b_->chatReplyTime = tstd::engine_time() + 100.0f;  // not due yet: the state waits
  EXPECT_FALSE(b_->ReplyToChat());
  EXPECT_EQ(b_->chatSenderIndex, Slot(h));
  // A reply time equal to the present already counts as due.
  b_->chatReplyTime = tstd::engine_time();
  EXPECT_TRUE(b_->ReplyToChat());
  EXPECT_STREQ(b_->chatText.c_str(), "go b!");
  EXPECT_EQ(b_->chatSenderIndex, -1);
  EXPECT_TRUE(b_->receivedText.empty());
  b_->ProcessMessageQueue();
  EXPECT_EQ(Read(), std::vector<std::string>{"2|say|go b!|go b!"});
}

// Lines from the interface go through a queue of their own with eight places, and obey chatMode
// differently from the bot's own lines: mode 1 still lets them out, mode 2 stops both.
TEST_F(Chat, InterfaceLinesAreCutQueuedAndObeyTheChatMode) {
  std::string wide(200, 'w');
  // The cut at 190 bytes comes before the quote is removed: the quote and 189 letters fit, then
  // the quote goes and 189 letters remain.
  EXPECT_TRUE(b_->SendChat(("\"" + wide + "\r\n").c_str(), false, false));
  ASSERT_EQ(b_->apiChatQueue.length(), 1u);
  EXPECT_EQ(std::string(b_->apiChatQueue[0].text.c_str()), std::string(189, 'w'));  // the quote counted
  // Seven more fill the queue to eight, so the next one is refused.
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(b_->SendChat("more", true, false));
  EXPECT_FALSE(b_->SendChat("ninth", false, false));
  EXPECT_FALSE(b_->SendChat("\"\r\n", false, false));
  b_->apiChatQueue.clear();
  // The cut falls between characters: 189 letters and an "é" go out as the letters alone.
  const std::string letters(189, 'a');
  // 189 letters and a two-byte character make 191 bytes. A cut at 190 would leave half the
  // character, so it is dropped whole.
  EXPECT_TRUE(b_->SendChat((letters + "\xc3\xa9").c_str(), false, false));
  b_->ProcessMessageQueue();
  std::vector<std::string> said = Read();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("2|say|aaaa", 0), 0u) << said[0];
  EXPECT_EQ(fake_->last_args_length, 189) << "the game read the letters, and no half of the last character";
  EXPECT_EQ(std::string(b_->lastSaid.text.c_str()), letters);
  // Mode 1 stops the bot's own chat, not the interface's.
  b_->chatMode = 1;
  EXPECT_TRUE(b_->SendChat("hi", true, false));
  b_->ProcessMessageQueue();
  EXPECT_EQ(Read(), std::vector<std::string>{"2|say_team|hi|hi"});
  b_->Say("own", false, 1, false, true);
  EXPECT_TRUE(Read().empty());
  b_->chatMode = 2;
  EXPECT_FALSE(b_->SendChat("hi", false, false));
  // The fourth argument forces a line. That overrides the chat setting, as the last lines here
  // show, but not mode 2.
  b_->Say("forced", false, 2, true, false);
  EXPECT_TRUE(Read().empty());
  // With chat off only a forced line goes out.
  b_->chatMode = 0;
  cv("chat").SetFloat(0.0f);
  b_->Say("quiet", false, 2, false, false);
  EXPECT_TRUE(Read().empty());
  b_->Say("loud", false, 2, true, false);
  EXPECT_EQ(Read(), std::vector<std::string>{"2|say|loud|loud"});
}

// Kind 3 comes before a line is sent and may refuse it; kind 4 follows once the line is let
// through. A refused line therefore records a 3 with no 4 after it.
TEST_F(Chat, TheHookSeesBothEventsAndMaySuppressALine) {
  roster().chatEventCallback = &RecordHook;
  b_->Say("hi", false, 2, false, false);
  EXPECT_EQ(g_hook_kinds, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(Read().size(), 1u);
  // A line the hook approved when it was queued is not asked again.
  g_hook_kinds.clear();
  b_->chatCount = 1;
  // The fifth argument marks a line already approved, so kind 3 is skipped while kind 4 is still
  // raised.
  b_->Say("hi", false, 1, false, true);
  EXPECT_EQ(g_hook_kinds, (std::vector<int32_t>{4}));
  EXPECT_EQ(b_->chatCount, 0);
  Read();
  g_hook_kinds.clear();
  g_hook_refuse_kind = 3;
  b_->Say("no", false, 2, false, false);
  EXPECT_EQ(g_hook_kinds, (std::vector<int32_t>{3}));
  EXPECT_TRUE(Read().empty());
}

// On a legacy game the bot's line goes out as SayText messages to chosen clients instead of a say
// command, so the test checks the targets, the composed text and what a listening bot stores.
TEST_F(Chat, LegacySayTextReachesWhomItShouldAndIsCapped) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::Legacy));
  int say_text = E().messages.Register("SayText", -1);
  message_ids().Register(tstd::StringRef("SayText"), say_text);
  Edict* living = Human("Liv", 1, true);
  Edict* dead = Human("Ded", 0, false);
  Bot* other = ReadyBot("Listener", 1);
  ASSERT_NE(other, nullptr);
  // The humans joined without a frame running, so the table is refreshed by hand before anyone
  // speaks.
  ClientTable::instance().Refresh();
  b_->alive = false;
  b_->entity->v.deadflag = 2;
  b_->entity->v.health = 0.0f;
  // Counts earlier SayText messages so that they can be cut off the front of the list below.
  size_t before = E().messages.OfType(say_text).size();
  b_->Say("gg", false, 2, false, false);
  std::vector<Message> sent = E().messages.OfType(say_text);
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  // The dead sender's line reaches the dead human, never the living one; the bot records the raw text.
  std::vector<Edict*> targets;
  for (const Message& m : sent) targets.push_back(m.target);
  EXPECT_EQ(std::count(targets.begin(), targets.end(), living), 0);
  ASSERT_EQ(std::count(targets.begin(), targets.end(), dead), 1);
  const Message& m = *std::find_if(sent.begin(), sent.end(), [&](const Message& x) { return x.target == dead; });
  // The message carries the sender's entity number, one more than the bot's index, while the
  // listening bot below stores the index itself.
  EXPECT_EQ(m.Int(0), b_->index + 1);
  EXPECT_EQ(m.Text(1), "\x01*DEAD* \x03Typist\x01 :  gg\n");
  EXPECT_STREQ(other->receivedText.c_str(), "gg");
  EXPECT_EQ(other->chatSenderIndex, b_->index);
  EXPECT_TRUE(Read().empty());  // no say command on a legacy game
  // Team chat of a living bot goes to its team only, and a long line is cut to 190 bytes on a character.
  b_->alive = true;
  b_->entity->v.deadflag = 0;
  b_->entity->v.health = 100.0f;
  before = E().messages.OfType(say_text).size();
  std::string euros;
  // 300 bytes in characters of three, so a cut made by bytes alone could easily land inside one.
  for (int i = 0; i < 100; ++i) euros += "\xe2\x82\xac";
  ASSERT_EQ(b_->team, 0);
  b_->Say(euros.c_str(), true, 2, false, false);
  sent = E().messages.OfType(say_text);
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(before));
  ASSERT_EQ(sent.size(), 1u);
  // The dead human is on the bot's team and the living one is not: team chat from a living bot
  // still reaches a dead teammate.
  EXPECT_EQ(sent[0].target, dead);
  std::string line = sent[0].Text(1);
  // The prefix takes 25 bytes and the newline one, which leaves 164 for the text: 54 whole euro
  // signs, or 188 bytes in all.
  EXPECT_LE(line.size(), 190u);
  EXPECT_TRUE(ValidUtf8(line));
  EXPECT_EQ(line.rfind("\x01(Terrorist) \x03Typist\x01 :  \xe2\x82\xac", 0), 0u);
  // The newline must survive the cut, so room for it has to be kept.
  EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace bot::test
