// Chat and chatter configuration: chat.cfg's groups, replies and game names, the deal-out of lines, and
// chatter.cfg's voice lines measured from WAV files.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/config_tables_fixture.h"

namespace bot::test {
namespace {

using Chat = ConfigTablesTest;

// Copies one group's table into standard strings, so a comparison also checks order and keeps
// empty lines visible as "".
std::vector<std::string> Lines(ChatGroup group) {
  std::vector<std::string> out;
  for (const String& l : config().chatLines[static_cast<int>(group)]) out.push_back(l.c_str());
  return out;
}
std::vector<std::string> Strings(const tstd::Array<String>& list) {
  std::vector<std::string> out;
  for (const String& s : list) out.push_back(s.c_str());
  return out;
}
// Looks the keyword up by the hash of its exact bytes, so it must be passed in the form the index
// holds, lower case and without outer blanks. The numbers returned are positions in replyGroups;
// an unindexed keyword gives an empty list.
std::vector<uint64_t> GroupsOf(const char* keyword) {
  const tstd::Array<uint64_t>* found = config().chatKeywordIndex.find(tstd::StringRef(keyword).hash());
  return found != nullptr ? std::vector<uint64_t>(found->begin(), found->end()) : std::vector<uint64_t>{};
}

TEST_F(Chat, GroupsRepliesAndGameNames) {
  Write("lang/en_chat.cfg",
        "Chat {\n"
        "  KILLED {\n    \"got you\"\n    \"\"\n  }\n"
        "  raw Welcome {\n    hello all\n    hi there\n  }\n"
        "  killed { \"again\" }\n"
        "  Other { ignored }\n"
        "  stray = 1\n"
        "  replies {\n"
        "    loose = 1\n"
        "    Camping {\n      KEY = Camper\n      key = \"\"\n      key = \"  noob \"\n"
        "      raw r {\n        stop camping\n      }\n"
        "      key = late\n    }\n"
        "    NoKeys {\n      raw r {\n        nobody asked\n      }\n    }\n"
        "    Twice {\n      key = gg\n      raw a {\n        good game\n      }\n      key = GG\n      key = Ölig\n"
        "      raw b {\n        well played\n        again\n      }\n      bogus = 2\n    }\n"
        "  }\n"
        "  GameNames {\n    HV = \"Halvorn, HV Source\"\n    dk = \"First, Second\"\n    DK = \"Only One\"\n"
        "    XX = nope\n  }\n"
        "}\n");
  // Each entry of the file above aims at one parsing rule: repeated blocks, mixed case, empty
  // values, keys after the last block and unknown names.
  config().LoadChat();
  // Group names match in any case and a second block adds to the first: KILLED gives "got you" and
  // the quoted empty line, then killed appends "again".
  EXPECT_EQ(Lines(ChatGroup::Killed), (std::vector<std::string>{"got you", "", "again"}));
  // In a raw block a whole line is one entry, so "hello all" needs no quotes to keep its blank.
  EXPECT_EQ(Lines(ChatGroup::Welcome), (std::vector<std::string>{"hello all", "hi there"}));
  EXPECT_TRUE(Lines(ChatGroup::DeadChat).empty());
  // With a comma present only commas split, so "HV Source" stays one name.
  EXPECT_EQ(Strings(config().halvornNames), (std::vector<std::string>{"Halvorn", "HV Source"}));
  // The later DK entry replaces the names of dk rather than adding to them, hence no "First" or
  // "Second".
  EXPECT_EQ(Strings(config().dunmarkNames), (std::vector<std::string>{"Only", "One"}));  // no comma: spaces

  // Camping: its keys before the block; "late" follows the last block and is dropped. NoKeys makes none.
  // Twice: two groups, one per block, each with the keys before it.
  const auto& groups = config().replyGroups;
  ASSERT_EQ(groups.length(), 3u);
  // Keywords are lowered and an empty key is dropped, but outer blanks stay in the stored keyword;
  // the index lookup of "noob" below shows that they are trimmed there.
  EXPECT_EQ(Strings(groups[0].keywords), (std::vector<std::string>{"camper", "  noob "}));
  EXPECT_EQ(Strings(groups[0].replies), (std::vector<std::string>{"stop camping"}));
  EXPECT_EQ(Strings(groups[1].keywords), (std::vector<std::string>{"gg"}));
  EXPECT_EQ(Strings(groups[1].replies), (std::vector<std::string>{"good game"}));
  // The second group inherits gg from before the first block. GG lowers to the same word and is
  // not stored twice, and the two bytes of the capital Ö become those of ö, so lowering covers
  // more than ASCII.
  EXPECT_EQ(Strings(groups[2].keywords), (std::vector<std::string>{"gg", "\xc3\xb6lig"}));
  EXPECT_EQ(Strings(groups[2].replies), (std::vector<std::string>{"well played", "again"}));
  EXPECT_EQ(groups[0].usedReplies.count(), 0u);
  // Both groups made from Twice hold gg, so the index lists positions 1 and 2, in file order.
  EXPECT_EQ(GroupsOf("gg"), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(GroupsOf("noob"), (std::vector<uint64_t>{0}));
  EXPECT_TRUE(GroupsOf("late").empty());

  // The whole log is compared, which also proves that the unknown block Other and the keyless
  // NoKeys are skipped without a message.
  EXPECT_EQ(logged_, (std::vector<std::string>{
                         "chat.cfg: unexpected entry 'stray'. Entry ignored.",
                         "chat.cfg: unexpected entry 'loose' in Replies. Entry ignored.",
                         "chat.cfg: unexpected entry 'bogus' in reply group. Entry ignored.",
                         "chat.cfg: unexpected entry 'XX' in GameNames. Entry ignored.",
                     }));
}

TEST_F(Chat, TheChatBlockNameIsExactAndAFailureSwitchesChatOff) {
  // The lower-case chat block is not entered, so its Killed lines must not appear, while DeadChat
  // shows that groups also work with no Chat block around them.
  Write("lang/en_chat.cfg", "chat {\n  Killed { one }\n}\nDeadChat { two }\n");
  config().LoadChat();
  EXPECT_TRUE(Lines(ChatGroup::Killed).empty());  // "chat" is just another block of the top level
  EXPECT_EQ(Lines(ChatGroup::DeadChat), std::vector<std::string>{"two"});
  EXPECT_EQ(cv("chat").int_value(), 1);

  // Unchanged: tables and deal-out kept.
  config().chatLines[1].clear();
  // The line list was emptied by hand just before, so a second parse of the same text would show
  // itself by filling it again.
  config().LoadChat();
  EXPECT_TRUE(Lines(ChatGroup::DeadChat).empty());

  // A syntax error keeps the tables and turns chat off.
  Write("lang/en_chat.cfg", "Killed { one\n");
  // The missing closing brace makes the parse fail. The line "one" was already seen by then, yet
  // it must not reach the table.
  config().LoadChat();
  EXPECT_EQ(cv("chat").int_value(), 0);
  EXPECT_TRUE(Lines(ChatGroup::Killed).empty());

  // Chat goes back on first, so the 0 expected below can only come from the failed open and not
  // from the syntax error before it.
  cv("chat").set(1.0f);
  Remove("lang/en_chat.cfg");
  cv("language").SetText("de");
  config().LoadChat();
  EXPECT_EQ(cv("chat").int_value(), 0);
  EXPECT_EQ(Logged("Couldn't open chat configuration."), 1);
}

TEST_F(Chat, EveryLineIsDealtOnceBeforeAnyRepeats) {
  Write("lang/en_chat.cfg", "Killed { a\n  b\n  c\n  d\n  e }\nBombPlant { only }\n");
  config().LoadChat();
  std::set<std::vector<std::string>> rounds;
  // Five draws use up the five lines exactly once, so each round must be a permutation; a repeat
  // inside a round would make the set smaller than five.
  for (int round = 0; round < 6; ++round) {
    std::vector<std::string> dealt;
    for (int i = 0; i < 5; ++i) {
      tstd::StringRef line = config().PickRandomLine(static_cast<int>(ChatGroup::Killed));
      dealt.emplace_back(line.data, line.length);
    }
    EXPECT_EQ(std::set<std::string>(dealt.begin(), dealt.end()), (std::set<std::string>{"a", "b", "c", "d", "e"}));
    rounds.insert(dealt);
  }
  // With fair shuffles, six identical orders would come up once in 120 to the fifth power runs, so
  // this check does not fail by chance in practice.
  EXPECT_GT(rounds.size(), 1u);  // a new order each round
  EXPECT_EQ(std::string(config().PickRandomLine(static_cast<int>(ChatGroup::BombPlant)).data), "only");
  EXPECT_TRUE(config().PickRandomLine(static_cast<int>(ChatGroup::Assist)).empty());
  // A pick from an empty group must not build a deal-out order either.
  EXPECT_TRUE(config().chatOrder[static_cast<int>(ChatGroup::Assist)].empty());
  // Group numbers on both sides of the valid range give an empty line instead of an access outside
  // the tables.
  EXPECT_TRUE(config().PickRandomLine(-1).empty());
  EXPECT_TRUE(config().PickRandomLine(8).empty());

  // A new file with another size starts a new order at once.
  Write("lang/en_chat.cfg", "Killed { x\n  y }\n");
  config().LoadChat();
  std::set<std::string> two;
  // Two draws must give both lines. An order left from the five-line file could name positions the
  // new list does not have.
  for (int i = 0; i < 2; ++i) two.insert(config().PickRandomLine(0).data);
  EXPECT_EQ(two, (std::set<std::string>{"x", "y"}));
}

TEST_F(Chat, GameTitleByTheGamesFlags) {
  // Counts how often each title comes up; no title is counted under the empty string.
  auto titles = [](int draws) {
    std::map<std::string, int> seen;
    for (int i = 0; i < draws; ++i) {
      tstd::StringRef t = config().GameTitle();
      ++seen[std::string(t.data, t.length)];
    }
    return seen;
  };
  // Neither no flags at all nor flags unrelated to a known title may yield a name.
  for (uint32_t flags : {0u, static_cast<uint32_t>(GameFlag::Fornax3D | GameFlag::BotVoice)}) {
    game().flags.assign(flags);
    EXPECT_EQ(titles(20), (std::map<std::string, int>{{"", 20}}));
  }
  // No names of the file: the short name about 30 times in 100.
  for (GameFlag flag : {GameFlag::Modern, GameFlag::Legacy}) {
    game().flags.assign(static_cast<uint32_t>(flag));
    std::map<std::string, int> seen = titles(1000);
    ASSERT_EQ(seen.size(), 2u);
    // At 30 in 100 the spread over 1000 draws is about 14.5, so a margin of 60 is over four
    // deviations wide and random failures stay rare.
    EXPECT_NEAR(seen["DK"], 300, 60);
    EXPECT_NEAR(seen["Dunmark"], 700, 60);
  }
  // Both flags are set on purpose: the Halvorn names win over the Modern ones.
  game().flags.assign(GameFlag::Modern | GameFlag::Halvorn);
  std::map<std::string, int> halvorn = titles(1000);
  EXPECT_NEAR(halvorn["HV"], 300, 60);
  EXPECT_NEAR(halvorn["Halvorn"], 700, 60);

  // One name: always it. Several: the first about 30 times in 100, the rest evenly.
  config().halvornNames.push(String("Solo"));
  // A name from the file replaces the built-in pair altogether, so neither HV nor Halvorn may show
  // up.
  EXPECT_EQ(titles(50), (std::map<std::string, int>{{"Solo", 50}}));
  config().halvornNames.push(String("Two"));
  config().halvornNames.push(String("Three"));
  // The first name takes 900 of 3000 draws, and the other two share the remaining 2100 as 1050
  // each.
  std::map<std::string, int> three = titles(3000);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_NEAR(three["Solo"], 900, 120);
  EXPECT_NEAR(three["Two"], 1050, 120);
  EXPECT_NEAR(three["Three"], 1050, 120);
}

using Chatter = ConfigTablesTest;

const char* const kDisabled = "Bots chatter communication disabled.\n";

// Lists the sound names of one event, by its number. A load shuffles them, so callers with several
// sounds compare sets.
std::vector<std::string> Sounds(int event) {
  std::vector<std::string> out;
  for (const ChatterSound& s : config().chatter[event]) out.push_back(s.name.c_str());
  return out;
}

TEST_F(Chatter, WithoutChatterNothingIsRead) {
  Write("chatter.cfg", "Chatter { CoverMe = a }\n");
  Sound("a", WaveFile(800));
  // The message depends on the flag alone: with BotVoice it is printed even if the mode is already
  // 1, and without it the mode drops to 1 silently.
  struct Case {
    uint32_t flags;
    int mode;
    bool said;
  } cases[] = {
      {static_cast<uint32_t>(GameFlag::BotVoice), 1, true},
      {static_cast<uint32_t>(GameFlag::BotVoice), 0, true},
      {0, 1, false},
      {0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    game().flags.assign(c.flags);
    cv("radio_mode").set(static_cast<float>(c.mode));
    size_t mark = engine_->log.Mark();
    config().LoadChatter();
    EXPECT_EQ(cv("radio_mode").int_value(), 1);
    EXPECT_EQ(Printed(mark), c.said ? kDisabled : "");
  }
  // A valid file and sound were laid out, so zero reads shows that the load stops before opening
  // anything.
  EXPECT_EQ(FileReads("chatter.cfg"), 0);
  EXPECT_TRUE(Sounds(1).empty());
}

TEST_F(Chatter, SoundsAreMeasuredAndListedByEvent) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::BotVoice));
  cv("radio_mode").set(2.0f);
  // These files play 8000 units a second: 4000 last 0.5 seconds and 16000 last 2.0, the durations
  // checked below.
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) Sound(name, WaveFile(4000));
  Sound("long", WaveFile(16000));
  Sound("empty", "");
  // Thirty bytes end inside the usual 44-byte WAV header, so the format data is incomplete.
  Sound("cut", WaveFile(800).substr(0, 30));
  Sound("text", "this is no RIFF file at all, only text");
  Write("chatter.cfg",
        "Chatter {\n"
        "  EnemySpotted = \"a, b, \\\"c\\\"\"\n"
        "  enemyspotted = d\n"
        "  raw SpotTheBomber {\n    long\n    \"e\"\n  }\n"
        "  SpotTheBomber = \"f empty cut text\"\n"
        "  RewritePath = sound/radio/bot\n"
        "}\n");
  config().LoadChatter();
  std::vector<std::string> spotted = Sounds(22);
  // The quotes around c are stripped. Unlike chat groups, event names are case-sensitive, so d
  // from enemyspotted is missing here and its entry is logged.
  EXPECT_EQ(std::set<std::string>(spotted.begin(), spotted.end()), (std::set<std::string>{"a", "b", "c"}));
  std::vector<std::string> bomber = Sounds(34);
  // Both entries of the event are merged, and the list without commas is split at blanks. The
  // three unmeasurable sounds are left out.
  EXPECT_EQ(std::set<std::string>(bomber.begin(), bomber.end()), (std::set<std::string>{"long", "e", "f"}));
  for (const ChatterSound& s : config().chatter[34]) {
    // The repeat delay belongs to the event, not the sound: 4.3 for all of this one and 4.0 for
    // event 22.
    EXPECT_EQ(s.repeatDelay, 4.3f);
    EXPECT_EQ(s.duration, s.name.equals("long") ? 2.0f : 0.5f);
  }
  EXPECT_EQ(config().chatter[22][0].repeatDelay, 4.0f);
  EXPECT_EQ(cv("radio_mode").int_value(), 2);
  EXPECT_EQ(logged_, std::vector<std::string>{"chatter.cfg: unknown chatter event 'enemyspotted'. Entry ignored."});
  // The three bad files, in the shuffled order of their entry.
  std::string printed = Printed();
  EXPECT_EQ(printed.rfind("Warning: Couldn't get duration of next chatter sounds: ", 0), 0u) << printed;
  for (const char* bad : {"empty", "cut", "text"}) EXPECT_NE(printed.find(bad), std::string::npos) << bad;
  EXPECT_EQ(printed.substr(printed.size() - 5), " ...\n");

  // Unchanged: nothing opened again, not even the sounds.
  int reads = engine_->files_loaded;
  config().chatter[22].clear();
  config().LoadChatter();
  EXPECT_TRUE(Sounds(22).empty());
  // The configuration is still read once to find that it has not changed; the cleared list above
  // shows that nothing was parsed.
  EXPECT_EQ(engine_->files_loaded, reads + 1);  // the configuration file only
}

TEST_F(Chatter, MoreThanTenMissingSoundsSwitchToRadio) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::BotVoice));
  // Ten is the last count that is tolerated and eleven the first that switches to radio.
  for (int missing : {10, 11}) {
    SCOPED_TRACE(missing);
    cv("radio_mode").set(2.0f);
    std::string names;
    // The numbers start at 1000 for ten names and at 1100 for eleven, so no name repeats and the
    // second file differs from the first.
    for (int i = 0; i < missing; ++i) names += (i > 0 ? ", m" : "m") + std::to_string(i + 100 * missing);
    Write("chatter.cfg", "GoGoGo = \"" + names + "\"\n");
    size_t mark = engine_->log.Mark();
    config().LoadChatter();
    EXPECT_EQ(cv("radio_mode").int_value(), missing > 10 ? 1 : 2);
    std::string printed = Printed(mark);
    const std::string head = "Warning: Couldn't get duration of next chatter sounds: ";
    ASSERT_EQ(printed.rfind(head, 0), 0u) << printed;
    std::string list = printed.substr(head.size(), printed.size() - head.size() - 5);
    // Nine commas mean ten names in both runs, so the eleventh missing sound is counted but not
    // printed.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 9) << list;
    EXPECT_EQ(list.find(' '), std::string::npos) << list;
  }
}

TEST_F(Chatter, RewritePathTwoEntriesAndBrokenFiles) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::BotVoice));
  cv("radio_mode").set(2.0f);
  folder_->Write("dunmark/voices/top/x.wav", WaveFile(8000));
  folder_->Write("dunmark/voices/top/y.wav", WaveFile(8000));
  Write("chatter.cfg",
        "RewritePath = voices/top\n"
        "Chatter {\n  RewritePath = voices/inner\n  Camp = x\n  Camp = y\n}\n");
  config().LoadChatter();
  // A path outside the Chatter block wins over the one inside; the next file, which has only the
  // inner one, shows that it works alone.
  EXPECT_STREQ(cv("chatter_path").text(), "voices/top");
  std::vector<std::string> camp = Sounds(44);
  EXPECT_EQ(std::set<std::string>(camp.begin(), camp.end()), (std::set<std::string>{"x", "y"}));

  Write("chatter.cfg", "Chatter {\n  RewritePath = voices/inner\n  Camp = x\n}\n");
  config().LoadChatter();
  EXPECT_STREQ(cv("chatter_path").text(), "voices/inner");
  EXPECT_TRUE(Sounds(44).empty());  // x is not in the inner folder
  // One missing sound is far below the limit, so chatter stays on although the event has become
  // empty.
  EXPECT_EQ(cv("radio_mode").int_value(), 2);

  // A syntax error empties the lists and switches to radio; the file is parsed again once it changes.
  cv("chatter_path").SetText("voices/top");
  Write("chatter.cfg", "Camp = x\n");
  config().LoadChatter();
  EXPECT_EQ(Sounds(44), std::vector<std::string>{"x"});
  Write("chatter.cfg", "Chatter {\n");
  config().LoadChatter();
  // Chat keeps its old tables after a syntax error, but chatter must not keep x.
  EXPECT_TRUE(Sounds(44).empty());
  EXPECT_EQ(cv("radio_mode").int_value(), 1);
  ASSERT_FALSE(logged_.empty());
  EXPECT_EQ(logged_.back().rfind("chatter.cfg: line ", 0), 0u) << logged_.back();

  cv("radio_mode").set(2.0f);
  Remove("chatter.cfg");
  size_t mark = engine_->log.Mark();
  config().LoadChatter();
  EXPECT_EQ(cv("radio_mode").int_value(), 1);
  EXPECT_EQ(Printed(mark), kDisabled);
  EXPECT_EQ(Logged("Couldn't open chatter configuration."), 1);
}

// Names and values of any length reach the log and the console cut, never as a fatal overflow.
TEST_F(Chatter, LongNamesInMessagesAreCut) {
  game().flags.assign(static_cast<uint32_t>(GameFlag::BotVoice));
  cv("radio_mode").set(2.0f);
  const std::string event(5000, 'E');
  std::string sounds;
  // Ten names of 400 letters, each of a different letter: long enough to overflow a message, yet
  // not over the limit of ten missing sounds.
  for (int i = 0; i < 10; ++i) sounds += (i > 0 ? ", " : "") + std::string(400, static_cast<char>('a' + i));
  Write("chatter.cfg", event + " = x\nCoverMe = \"" + sounds + "\"\n");
  size_t mark = engine_->log.Mark();
  config().LoadChatter();
  std::string joined;  // the console side takes a long text in pieces
  for (const std::string& piece : logged_) joined += piece;
  // The log splits the text without losing any of it, so the joined pieces hold all 5000 letters.
  EXPECT_EQ(joined, "chatter.cfg: unknown chatter event '" + event + "'. Entry ignored.");
  std::string printed = Printed(mark);
  size_t warning = printed.find("Warning: Couldn't get duration of next chatter sounds: ");
  ASSERT_NE(warning, std::string::npos);
  std::string line = printed.substr(warning);
  // The ten names and nine commas alone would take 4009 characters. The line is cut to 2047, and
  // the newline is kept within that length so the next output starts on its own line.
  EXPECT_EQ(line.size(), 2047u);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(cv("radio_mode").int_value(), 2);
}

}  // namespace
}  // namespace bot::test
