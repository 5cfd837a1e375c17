// The tables rebuilt at level starts: difficulty levels, bot names, avatars and spray logos.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/config_tables_fixture.h"

namespace bot::test {
namespace {

using Difficulty = ConfigTablesTest;

// The fields are compared with EXPECT_EQ, so a float given here must be exactly the float the
// table holds, not merely close to it.
struct Tweaks {
  float rmin, rmax;
  int headshot, seen, heard, recoil;
  float aim[3];
};
// The index is the level number that Tweaks() takes; the tests below use 2 for Normal, 3 for Hard
// and 4 for Expert. Reactions, recoil and aim error shrink as the index grows, while the three
// chances rise.
const Tweaks kBuiltin[5] = {
    {1.0f, 1.4f, 20, 10, 10, 34, {12, 12, 20}}, {0.7f, 1.0f, 35, 25, 25, 30, {8, 8, 14}},
    {0.5f, 0.7f, 50, 40, 40, 27, {5, 5, 10}},   {0.3f, 0.45f, 65, 60, 60, 24, {2, 2, 4}},
    {0.15f, 0.3f, 80, 75, 75, 21, {0, 0, 0}},
};

// Reads the live table, so it shows the state after the latest LoadDifficulty(). The trace adds
// the level number to a failure, which is needed where the call sits in a loop.
void ExpectLevel(int level, const Tweaks& t) {
  SCOPED_TRACE(level);
  const DifficultyTweaks& d = *config().Tweaks(level);
  EXPECT_EQ(d.reactionMin, t.rmin);
  EXPECT_EQ(d.reactionMax, t.rmax);
  EXPECT_EQ(d.headshotChance, t.headshot);
  EXPECT_EQ(d.seenThruWallChance, t.seen);
  EXPECT_EQ(d.heardThruWallChance, t.heard);
  EXPECT_EQ(d.maxRecoil, t.recoil);
  // Two plain arrays would be compared by address, so both are copied into vectors to compare the
  // three values.
  EXPECT_EQ(std::vector<float>(d.aimError, d.aimError + 3), std::vector<float>(t.aim, t.aim + 3));
}

TEST_F(Difficulty, LevelBlocksOverrideTheBuiltInsEntryByEntry) {
  // Level names are case-sensitive: the lower-case block is refused whole, and its chance of 1
  // reaches no level. In "Normal", the fraction 55.5 leaves the built-in 50, and both 'Other' and
  // the loose top-level value are passed over without a log line. List values may be separated by
  // commas or by spaces.
  Write("difficulty.cfg",
        "normal { HeadshotChance = 1 }\n"
        "Normal {\n  Reaction = \"0.2, 0.9\"\n  HeadshotChance = 55.5\n  SeenThruWallChance = -5\n"
        "  MaxRecoil = 300\n  AimError = \"1, 2\"\n  Other = 1\n}\n"
        "Expert {\n  Reaction = 0.1\n  HeardThruWallChance = 99\n  AimError = \"0.5 0.25 -1\"\n}\n"
        "Loose = 3\n");
  config().LoadDifficulty();
  // The expectation starts as a copy of the built-in level and changes only what the file sets
  // validly. A refused entry, such as the two-value AimError, must leave its built-in value and
  // not disturb its neighbours.
  Tweaks normal = kBuiltin[2];
  normal.rmin = 0.2f;
  normal.rmax = 0.9f;
  normal.seen = -5;  // no range checks
  normal.recoil = 300;
  Tweaks expert = kBuiltin[4];
  expert.heard = 99;
  expert.aim[0] = 0.5f;
  expert.aim[1] = 0.25f;
  expert.aim[2] = -1.0f;
  for (int level : {0, 1, 3}) ExpectLevel(level, kBuiltin[level]);
  ExpectLevel(2, normal);
  ExpectLevel(4, expert);
  // Comparing the whole log checks the order, one line per refused entry, and the silence about
  // everything else in the file.
  EXPECT_EQ(logged_, (std::vector<std::string>{
                         "difficulty.cfg: unknown difficulty level 'normal'. Entry ignored.",
                         "difficulty.cfg: 'AimError' of 'Normal' must contain three values. Entry ignored.",
                         "difficulty.cfg: 'Reaction' of 'Expert' must contain two values. Entry ignored.",
                     }));
}

TEST_F(Difficulty, EachLevelStartFollowsTheFile) {
  // The pointer is taken before the first load and used to the end, so each load has to rewrite
  // the table in place.
  DifficultyTweaks* hard = config().Tweaks(3);
  Write("difficulty.cfg", "Hard { MaxRecoil = 5\n  HeadshotChance = 7 }\n");
  config().LoadDifficulty();
  EXPECT_EQ(hard->maxRecoil, 5);
  EXPECT_EQ(hard->headshotChance, 7);

  // Unchanged: the table is left alone (a change made meanwhile stays).
  hard->maxRecoil = 6;
  config().LoadDifficulty();
  EXPECT_EQ(hard->maxRecoil, 6);

  // Changed: reapplied over fresh built-ins, so the removed setting is built-in again.
  Write("difficulty.cfg", "Hard { MaxRecoil = 8 }\n");
  config().LoadDifficulty();
  EXPECT_EQ(hard->maxRecoil, 8);
  // 65 is the built-in chance of level 3. A 7 here would mean that the new file had been laid over
  // the values of the old one.
  EXPECT_EQ(hard->headshotChance, 65);

  // A syntax error: the built-ins, the file not remembered, so it is parsed (and reported) again.
  Write("difficulty.cfg", "Hard { MaxRecoil = 9\n");
  config().LoadDifficulty();
  config().LoadDifficulty();
  ExpectLevel(3, kBuiltin[3]);
  int errors = 0;
  // rfind with position 0 can match only at the start of the string, so this counts log lines
  // beginning with the prefix. Two failed loads must give two of them.
  for (const std::string& line : logged_) errors += line.rfind("difficulty.cfg: line ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 2);

  // Deleted: the built-ins again, and the address bots keep is the same.
  Write("difficulty.cfg", "Hard { MaxRecoil = 8 }\n");
  // Loading a valid file first gives the deletion something to undo: 8 has to go back to the
  // built-in 24.
  config().LoadDifficulty();
  Remove("difficulty.cfg");
  config().LoadDifficulty();
  ExpectLevel(3, kBuiltin[3]);
  EXPECT_EQ(config().Tweaks(3), hard);
  // Level numbers out of range are clamped to the nearest end, so -2 gives level 0 and 9 gives
  // level 4.
  EXPECT_EQ(config().Tweaks(-2), config().Tweaks(0));
  EXPECT_EQ(config().Tweaks(9), config().Tweaks(4));
  EXPECT_EQ(Logged("Difficulty config file not found. Loading defaults."), 1);
}

using Names = ConfigTablesTest;

// Keeps the table's order, which the shuffle changes; use it to compare orders and NameSet() to
// compare contents.
std::vector<std::string> NameList() {
  std::vector<std::string> out;
  for (const BotName& n : config().bot_names) out.push_back(n.name.c_str());
  return out;
}
std::multiset<std::string> NameSet() {
  std::vector<std::string> l = NameList();
  return {l.begin(), l.end()};
}

TEST_F(Names, NameLinesOnlyCutAtAWholeCharacter) {
  // 29 letters and a two-byte letter make 31 bytes; one more letter and the cut falls inside the next one.
  const std::string fits = std::string(29, 'a') + "\xc3\xa9";
  // The two-byte letter fills bytes 31 and 32. A cut at 31 bytes would split it, so the whole
  // letter goes and the 30 plain ones remain.
  const std::string longer = std::string(30, 'b') + "\xc3\xa9" + "tail";
  // Only bare lines count as names: the keyed value and the nested block are skipped. The 40
  // letters have no multi-byte character at the cut, so exactly 31 stay.
  Write("names.cfg", "Names {\n  \"Plain Name\"\n  key = \"not a name\"\n  \"" + fits + "\"\n  \"" + longer +
                         "\"\n  \"" + std::string(40, 'c') + "\"\n  inner { x }\n}\n");
  config().LoadNames();
  EXPECT_EQ(NameSet(), (std::multiset<std::string>{"Plain Name", fits, std::string(30, 'b'), std::string(31, 'c')}));
  for (const BotName& n : config().bot_names) EXPECT_EQ(n.used_by, -1);

  // The file exists and parses but yields no name. That replaces the names loaded above with the
  // 64 built-in ones, and nothing is logged.
  Write("names.cfg", "Names {\n  one = two\n  three = four\n}\n");
  config().LoadNames();
  EXPECT_EQ(config().bot_names.length(), 64u);
  std::set<std::string> distinct;
  for (const BotName& n : config().bot_names) {
    distinct.insert(n.name.c_str());
    EXPECT_GE(n.name.length(), 2u);
    EXPECT_LE(n.name.length(), 18u);
  }
  EXPECT_EQ(distinct.size(), 64u);
  EXPECT_TRUE(logged_.empty());
}

TEST_F(Names, EveryLevelFreesAndReshufflesAndABrokenFileIsReportedOnce) {
  Write("names.cfg", "Names {\n  Alpha\n  Bravo\n  Charlie\n  Delta\n  Echo\n  Foxtrot\n  Golf\n  Hotel\n}\n");
  config().LoadNames();
  const std::multiset<std::string> set = NameSet();
  std::vector<std::vector<std::string>> orders{NameList()};
  for (int level = 0; level < 4; ++level) {
    // Marks whichever name is first as taken. The reload may put another name there, but every
    // slot has to come back free, as -1.
    config().bot_names[0].used_by = 3;
    config().LoadNames();
    EXPECT_EQ(NameSet(), set);
    EXPECT_EQ(config().bot_names[0].used_by, -1);
    orders.push_back(NameList());
  }
  std::set<std::vector<std::string>> different(orders.begin(), orders.end());
  // Eight names have 40320 orders, so five equal ones are practically impossible after a real
  // shuffle. Requiring each order to be new could fail by chance.
  EXPECT_GT(different.size(), 1u);
  // One read for the first load and four for the loop: an unchanged file is still read at each
  // level start.
  EXPECT_EQ(FileReads("names.cfg"), 5);

  // A syntax error keeps the names, is logged once, and is parsed again only once the file changes.
  Write("names.cfg", "Names {\n  Zulu\n");
  for (int level = 0; level < 3; ++level) config().LoadNames();
  EXPECT_EQ(NameSet(), set);
  // An ASSERT, because the next line indexes the log and must not run on an empty one.
  ASSERT_EQ(logged_.size(), 1u);
  EXPECT_EQ(logged_[0].rfind("names.cfg: line ", 0), 0u) << logged_[0];
  Write("names.cfg", "Names {\n  Zulu\n}\n");
  config().LoadNames();
  EXPECT_EQ(NameList(), std::vector<std::string>{"Zulu"});

  // Without a file (and without earlier names) the built-in ones.
  Remove("names.cfg");
  // Zulu is still in the table from the load above, and would count as an earlier name if it were
  // not cleared.
  config().bot_names.clear();
  config().LoadNames();
  EXPECT_EQ(config().bot_names.length(), 64u);
  EXPECT_EQ(Logged("Name configuration file not found. Falling back to built-in names."), 1);
}

using Avatars = ConfigTablesTest;

TEST_F(Avatars, ReadOnlyWhereAvatarsAreShown) {
  // Unlike in the names file, a keyed value counts here. The empty string and the nested block are
  // dropped, which leaves two entries.
  Write("avatars.cfg", "Avatars {\n  \"76561190001\"\n  id = 76561190002\n  \"\"\n  more { 7 }\n}\n");
  for (GameFlag flag : {GameFlag::Legacy, GameFlag::Fornax3D}) {
    game().flags.assign(static_cast<uint32_t>(flag));
    // The marker shows that the call neither clears nor extends the list when it declines to load.
    config().avatars.push(String("kept"));
    config().LoadAvatars();
    ASSERT_EQ(config().avatars.length(), 1u);
    EXPECT_STREQ(config().avatars[0].c_str(), "kept");
    config().avatars.clear();
  }
  EXPECT_EQ(FileReads("avatars.cfg"), 0);

  game().flags.assign(static_cast<uint32_t>(GameFlag::Modern));
  config().LoadAvatars();
  ASSERT_EQ(config().avatars.length(), 2u);
  EXPECT_STREQ(config().avatars[0].c_str(), "76561190001");
  EXPECT_STREQ(config().avatars[1].c_str(), "76561190002");
  config().LoadAvatars();  // unchanged: kept
  EXPECT_EQ(config().avatars.length(), 2u);

  Remove("avatars.cfg");
  config().LoadAvatars();
  EXPECT_TRUE(config().avatars.empty());
  EXPECT_EQ(Logged("Avatars config file not found. Avatars will not be displayed."), 1);
}

using Logos = ConfigTablesTest;

// With iterators in the braces this picks the range constructor, not a list of two ints.
std::vector<int> LogoList() { return {config().logos.begin(), config().logos.end()}; }

TEST_F(Logos, TheMapsDecalsWithTheBuiltInsAsFallback) {
  engine_->decals = {{"{own1", 40}, {"{own2", 300}, {"{biohaz", 3}, {"{target", 12}, {"{foot_r", 1}, {"{zero", 0}};
  // The result keeps the file's order, with keyed values included. An unknown name and one whose
  // index is 0 are both left out, and the nested block is ignored, or 40 would appear twice.
  Write("logos.cfg", "Logos {\n  \"{own2\"\n  a = \"{unknown\"\n  b = \"{own1\"\n  \"{zero\"\n  c { \"{own1\" }\n}\n");
  config().LoadLogos();
  EXPECT_EQ(LogoList(), (std::vector<int>{300, 40}));
  config().LoadLogos();  // never remembered: resolved anew at every level start
  EXPECT_EQ(LogoList(), (std::vector<int>{300, 40}));
  EXPECT_EQ(FileReads("logos.cfg"), 2);

  // Names the map does not have: the built-in logos that it has, in their order.
  Write("logos.cfg", "Logos {\n  \"{unknown\"\n}\n");
  config().LoadLogos();
  EXPECT_EQ(LogoList(), (std::vector<int>{3, 12, 1}));
  Remove("logos.cfg");
  engine_->decals.erase("{biohaz");
  config().LoadLogos();
  EXPECT_EQ(LogoList(), (std::vector<int>{12, 1}));
  // Counted before the last load, which runs without the file too.
  EXPECT_EQ(Logged("Logos config file not found. Loading defaults."), 1);
  engine_->decals.clear();
  config().LoadLogos();
  EXPECT_TRUE(config().logos.empty());
}

}  // namespace
}  // namespace bot::test
