// Localised texts: file order, encodings and headers, lookup and filling, the growing dictionary and UTF-16.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers.h"
#include "core/localize.h"
#include "tests/unit_fixture.h"

namespace {

// Checks the localised text dictionary against an engine whose game files the test supplies, and
// the containers and UTF-16 conversion on their own. The Localize tests put file contents into the
// engine, let Localize_Init or Localize_AddToDict read them, then ask Localize_Lookup or compare
// the engine's log of calls. They share the one dictionary g_localizeDict, so LoadOnly clears it
// before a read and TearDown shuts it down. The remaining tests build their own objects and need
// no engine.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Pairs go in exactly as written, so a test can give quoted or bare words, one pair to a line.
std::string Tokens(const std::string& pairs) {
  return "\"lang\"\n{\n\"Language\" \"English\"\n\"Tokens\"\n{\n" + pairs + "\n}\n}\n";
}

// A UTF-16 little-endian file with its mark.
std::string Utf16File(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  // The low byte goes out first, so U+0416 becomes 16 04. Units are written one by one without
  // pairing surrogates, which lets a case contain half a pair.
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

class Localize : public CUnitTest {
 protected:
  void SetUp() override {
    CUnitTest::SetUp();
    ASSERT_EQ(Initialize(&engine.table, kEngineTableVersion), 1);
  }
  void TearDown() override {
    // Counted before the shutdown, so a file buffer that only Localize_Shutdown would release
    // still fails the test.
    EXPECT_EQ(engine.files.Outstanding(), 0u) << "every loaded file is freed";
    Localize_Shutdown();
  }
  // One file read alone into an empty dictionary; the console lines it printed.
  std::vector<std::string> LoadOnly(const std::string& content) {
    // Without this, key K from one case could answer for the next one, whose file may be rejected.
    g_localizeDict.Clear();
    engine.files.Add("resource/corvel_english.txt", content);
    // The mark limits Args to the console prints of this one read.
    size_t mark = engine.log.Mark();
    Localize_AddToDict("corvel", "english");
    return engine.log.Args("conPrintf", mark);
  }
};

TEST_F(Localize, FilesAreReadBaseFirstAndTheSecondLanguageLast) {
  struct Case {
    const char* game;
    const char* language;
    std::vector<std::string> files;
  };
  // The base game is asked for first, then dunmark, then the running game, and the whole series
  // repeats for the second language. Later files overwrite earlier keys, so this order decides
  // which text wins. An empty language and english add no second series.
  const Case cases[] = {
      {"halvorn",
       "german",
       {"corvel_english", "dunmark_english", "halvorn_english", "corvel_german", "dunmark_german", "halvorn_german"}},
      {"corvel", "", {"corvel_english"}},
      {"corvel", "english", {"corvel_english"}},
      {"corvel", "german", {"corvel_english", "corvel_german"}},
      {"dunmark", "french", {"corvel_english", "dunmark_english", "corvel_french", "dunmark_french"}},
  };
  for (const Case& c : cases) {
    engine.gameDirectory = c.game;
    engine.cvars.Set("ui_language", c.language);
    size_t mark = engine.log.Mark();
    Localize_Init();
    std::vector<std::string> expected;
    for (const std::string& f : c.files) expected.push_back(Quoted("resource/" + f + ".txt") + ", 5");
    EXPECT_EQ(engine.log.Args("loadGameFile", mark), expected) << c.game << " " << c.language;
    // The first command sent after the mark must be the exec of mainui.cfg, whatever the game or
    // language.
    EXPECT_EQ(engine.log.Args("clientCommand", mark).front(), Quoted("exec mainui.cfg\n"));
  }
}

TEST_F(Localize, EveryEncodingAndHeaderCase) {
  const std::string path = "Localize_AddToDict( resource/corvel_english.txt ): ";
  struct Case {
    const char* what;
    std::string content;
    const char* value;  // of key K, null when absent
    std::string line;   // console line, empty for none
  };
  const std::string plain = Tokens("\"K\" \"v\"");
  // FF FE 00 00 begins with the UTF-16 mark FF FE, so the two have to be told apart by the next
  // two bytes. A lone surrogate turns into a question mark, and an odd last byte is dropped. The
  // literal with D800 is split because the letter a after it would otherwise be read as another
  // hex digit. A three-byte file and a key without text leave K absent without printing a line.
  const Case cases[] = {
      {"utf-8", plain, "v", ""},
      {"utf-8 with its mark", "\xEF\xBB\xBF" + plain, "v", ""},
      {"utf-16", Utf16File(u"\"lang\" { \"Language\" \"x\" \"Tokens\" { \"K\" \"\u0416\u0905\" } }"),
       "\xD0\x96\xE0\xA4\x85", ""},
      {"utf-16 lone high surrogate",
       Utf16File(u"lang { Language x Tokens { K \"\xD800"
                 u"a\" } }"),
       "?a", ""},
      {"utf-16 odd last byte", Utf16File(u"lang { Language x Tokens { K v } }") + "\x41", "v", ""},
      {"big endian", "\xFE\xFF" + plain, nullptr,
       path + "couldn't parse file. UTF-16/UTF-32 big endian isn't supported\n"},
      {"utf-32", std::string("\xFF\xFE\0\0", 4) + plain, nullptr,
       path + "couldn't parse file. UTF-32 little endian isn't supported\n"},
      {"three bytes", "\xFF\xFE\x41", nullptr, ""},
      {"no header", "lung { Language x Tokens { K v } }", nullptr, path + "invalid header, got lung"},
      {"empty", "", nullptr, path + "invalid header, got "},
      {"no brace", "lang [ Language x", nullptr, path + "want {, got ["},
      {"only lang and brace", "lang {", nullptr, path + "want Language, got "},
      {"no tokens", "LANG { language x Toks { K v } }", nullptr, path + "want Tokens, got Toks"},
      {"no second brace", "lang { Language x tokens K v", nullptr, path + "want { after Tokens, got K"},
      {"key without text", "lang { Language x Tokens { K", nullptr, ""},
      {"later pair wins", Tokens("K one\nK two"), "two", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = LoadOnly(c.content);
    std::vector<std::string> expected;
    // An empty line means no output, so expected stays empty and an unwanted print fails the case
    // too.
    if (!c.line.empty()) expected.push_back(Quoted(c.line));
    EXPECT_EQ(lines, expected) << c.what;
    const char* got = Localize_Lookup("#K");
    if (c.value) EXPECT_STREQ(got, c.value) << c.what;
    else EXPECT_STREQ(got, "#K") << c.what;
  }
  size_t mark = engine.log.Mark();
  Localize_AddToDict("nowhere", "english");
  EXPECT_EQ(engine.log.Args("conPrintf", mark),
            std::vector<std::string>{Quoted("Localize_AddToDict( resource/nowhere_english.txt ): couldn't open file. "
                                            "Some strings will not be localized!.\n")});
}

TEST_F(Localize, ALaterFileAndTheSecondLanguageWin) {
  engine.gameDirectory = "dunmark";
  engine.cvars.Set("ui_language", "german");
  engine.files.Add("resource/corvel_english.txt", Tokens("K base\nL base\nM base"));
  engine.files.Add("resource/dunmark_english.txt", Tokens("K game\nL game"));
  engine.files.Add("resource/corvel_german.txt", Tokens("K deutsch"));
  Localize_Init();
  // K stands in three files and ends with the German text, L in two and ends with the dunmark one,
  // M only in the base file.
  EXPECT_STREQ(Localize_Lookup("#K"), "deutsch");
  EXPECT_STREQ(Localize_Lookup("#L"), "game");
  EXPECT_STREQ(Localize_Lookup("#M"), "base");
  // A second start refills from scratch; the first fill's texts are freed, not lost.
  engine.files.Add("resource/corvel_german.txt", Tokens("N neu"));
  Localize_Init();
  // K was deutsch after the first fill. The German file no longer has it, so the dunmark text
  // shows again.
  EXPECT_STREQ(Localize_Lookup("#K"), "game");
  EXPECT_STREQ(Localize_Lookup("#N"), "neu");
  // K, L, M and N: a key found in several files takes one entry.
  EXPECT_EQ(g_localizeDict.Count(), 4);
}

TEST_F(Localize, LookupStripsOneNewlineAndOneHash) {
  engine.files.Add("resource/corvel_english.txt", Tokens("Key text\nkey other"));
  engine.gameDirectory = "corvel";
  Localize_Init();
  const char* unknown = "#Nope\n";
  // Comparing two char pointers with EXPECT_EQ compares addresses, so the caller's own string must
  // come back, with its hash and newline still on it.
  EXPECT_EQ(Localize_Lookup(unknown), unknown) << "an unknown key comes back as it was given";
  EXPECT_STREQ(Localize_Lookup("#Key"), "text");
  EXPECT_STREQ(Localize_Lookup("Key\n"), "text");
  EXPECT_STREQ(Localize_Lookup("#Key\r"), "text");
  EXPECT_STREQ(Localize_Lookup("#key"), "other") << "keys differ by case";
  // Taking off one hash leaves #Key, which is not the key Key, so this counts as unknown.
  const char* twice = "##Key";
  EXPECT_EQ(Localize_Lookup(twice), twice);
  EXPECT_EQ(Localize_Lookup(nullptr), nullptr);
  std::string huge(5000, 'K');
  EXPECT_EQ(Localize_Lookup(huge.c_str()), huge.c_str());
  // Lookup has to work on an emptied dictionary as well. TearDown shuts down once more after this,
  // so a repeated shutdown must be harmless.
  Localize_Shutdown();
  EXPECT_STREQ(Localize_Lookup("#Key"), "#Key");
}

TEST_F(Localize, FormatFillsNumberedAndPlainPlaceholders) {
  struct Case {
    const char* format;
    std::vector<const char*> args;
    size_t size;
    const char* expected;
  };
  // Numbers count from 1 and do not move the plain counter, so in the third case the %s after %s1
  // still takes a. A number with no argument, or with a null one, is read as a plain %s followed
  // by a literal digit: %s9! gives a9!. Plain placeholders past the last argument, or with a null
  // one, become empty.
  const Case cases[] = {
      {"%s2 before %s1", {"one", "two"}, 64, "two before one"},
      {"%s, %s and %s", {"x"}, 64, "x,  and "},
      {"%s1%s", {"a", "b"}, 64, "aa"},
      {"%s9!", {"a"}, 64, "a9!"},
      {"%s2", {"a", nullptr}, 64, "a2"},
      {"%s-%s", {nullptr, "b"}, 64, "-b"},
      {"abcdef", {}, 4, "abc"},
      {"%s!", {"longword"}, 5, "long"},
      {"100%", {}, 64, "100%"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    size_t n = Localize_FormatString(buffer, c.size, c.format, c.args.data(), static_cast<int>(c.args.size()));
    EXPECT_STREQ(buffer, c.expected) << c.format;
    // The result is the length written, not the length wanted: abcdef in 4 bytes gives 3, as one
    // byte goes to the terminator.
    EXPECT_EQ(n, std::strlen(c.expected)) << c.format;
  }
  // Size 0 leaves no room even for a terminator, so the buffer keeps its text. With room but no
  // format, the result is an empty string.
  char untouched[4] = "xyz";
  EXPECT_EQ(Localize_FormatString(untouched, 0, "a", nullptr, 0), 0u);
  EXPECT_STREQ(untouched, "xyz");
  EXPECT_EQ(Localize_FormatString(nullptr, 8, "a", nullptr, 0), 0u);
  EXPECT_EQ(Localize_FormatString(untouched, sizeof untouched, nullptr, nullptr, 0), 0u);
  EXPECT_STREQ(untouched, "");
}

TEST(LocalizeDictionary, EveryKeyIsFoundThroughGrowthAndMigration) {
  LocalizeDict dict;
  std::unordered_map<std::string, int> oracle;
  std::vector<std::string> keys;
  // The fixed seed makes a failure come back at the same step. 100000 draws from a million numbers
  // repeat some thousands of keys, so inserting a known key is covered as well as a new one.
  std::mt19937 random(1047);
  constexpr int kKeys = 100000;
  int sweeps = 0;
  for (int i = 0; i < kKeys; ++i) {
    std::string key = "#Key_" + std::to_string(random() % 1000000);
    int index = dict.Insert(key.c_str());
    ASSERT_GE(index, 0);
    // emplace keeps the stored index when the key is known, so it->second is the index from the
    // first insertion in either case.
    auto [it, fresh] = oracle.emplace(key, index);
    if (fresh) keys.push_back(key);
    ASSERT_EQ(index, it->second) << "a known key gives its entry back, step " << i;
    ASSERT_EQ(dict.Count(), static_cast<int>(oracle.size()));
    ASSERT_EQ(dict.Find(key.c_str()), index);
    // Every key at every step while the table is small and during each migration's
    // first steps; a sweep every 997 steps beyond.
    bool small = keys.size() <= 2048;
    // With a bucket count of 4096 this holds during a migration while the count is below 2048 + 8
    // = 2056.
    bool early = dict.Migrating() && dict.Count() - dict.BucketCount() / 2 < 8;
    if (small || early || i % 997 == 0) {
      ++sweeps;
      for (const std::string& k : keys) ASSERT_EQ(dict.Find(k.c_str()), oracle[k]) << k << " at step " << i;
    }
    // The prefix differs from that of the inserted keys, so this must miss, also in the middle of
    // a migration.
    ASSERT_EQ(dict.Find(("#Absent_" + std::to_string(i)).c_str()), -1);
  }
  // A step adds at most one key, so the small table alone gives at least 2048 sweeps. A lower
  // total would mean that the conditions above had stopped working.
  EXPECT_GT(sweeps, 2048);
  for (const std::string& k : keys) EXPECT_STREQ(dict.At(dict.Find(k.c_str())).key, k.c_str());
  dict.Clear();
  EXPECT_EQ(dict.Find(keys.front().c_str()), -1);
  EXPECT_EQ(dict.Count(), 0);
}

TEST(Utf16, FlagsCountingAndCharacterSizes) {
  const uint16_t loneSurrogate[] = {'a', 0xD800, 'b', 0};
  char out[16];
  // The result counts the terminator: a?b is 3 + 1 = 4. Dropping the bad unit gives 3, and failing
  // on it gives 0 with an empty string.
  EXPECT_EQ(Utf16ToUtf8(loneSurrogate, out, sizeof out, 0), 4);
  EXPECT_STREQ(out, "a?b");
  EXPECT_EQ(Utf16ToUtf8(loneSurrogate, out, sizeof out, kUtf16DropInvalid), 3);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(Utf16ToUtf8(loneSurrogate, out, sizeof out, kUtf16FailInvalid), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Utf16ToUtf8(loneSurrogate, nullptr, 0, 4), 4) << "a null destination counts";

  struct Case {
    std::vector<uint16_t> units;
    std::string utf8;
  };
  // D83D DE00 joins to U+1F600 and takes four bytes. D83F DFFE joins to U+1FFFE, a noncharacter,
  // and the pair gives one question mark, not two. FDCF and FDF0 lie just outside the
  // noncharacters FDD0 to FDEF and pass unchanged.
  const Case cases[] = {
      {{0x41}, "A"},
      {{0x416}, "\xD0\x96"},
      {{0x905}, "\xE0\xA4\x85"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xD83F, 0xDFFE, 'x'}, "?x"},
      {{0xDC00, 'x'}, "?x"},
      {{0xFDD0, 0xFFFE, 0xFFFF}, "???"},
      {{0xFDCF, 0xFDF0}, "\xEF\xB7\x8F\xEF\xB7\xB0"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> units = c.units;
    units.push_back(0);
    char buffer[32];
    int n = Utf16ToUtf8(units.data(), buffer, sizeof buffer, 4);
    EXPECT_EQ(std::string(buffer), c.utf8);
    EXPECT_EQ(n, static_cast<int>(c.utf8.size()) + 1);
    EXPECT_EQ(Utf16ToUtf8(units.data(), nullptr, 0, 4), n);
  }
  // Two characters of three bytes need 7 with the terminator. In 5 bytes one fits, 3 + 1 = 4, and
  // the fifth byte stays unused. In a single byte no character fits, and the result is 0 rather
  // than 1.
  const uint16_t three[] = {0x905, 0x905, 0};
  char small[5];
  EXPECT_EQ(Utf16ToUtf8(three, small, sizeof small, 0), 4) << "stops before a character that would not fit";
  EXPECT_STREQ(small, "\xE0\xA4\x85");
  EXPECT_EQ(Utf16ToUtf8(three, small, 1, 0), 0);
}

TEST(Containers, GrowthStepsBitsAndTheHash) {
  GrowableBlock block;
  block.Init(4, 0, 0);
  ASSERT_TRUE(block.Grow(1));
  EXPECT_EQ(block.Capacity(), 8) << "as many as fit in 32 bytes";
  // Grow asks for room on top of the capacity: 8 + 10 = 18, and doubling from 8 passes 16 and
  // stops at 32.
  ASSERT_TRUE(block.Grow(10));
  EXPECT_EQ(block.Capacity(), 32);
  block.Purge();
  block.Init(4, 0, 5);
  ASSERT_TRUE(block.Grow(7));
  EXPECT_EQ(block.Capacity(), 10) << "a multiple of the step";
  ASSERT_TRUE(block.EnsureCapacity(3));
  EXPECT_EQ(block.Capacity(), 10);
  // EnsureCapacity takes a total, not an addition, and gives exactly 13 without rounding to the
  // step of 5. The 3 before it was already covered by 10.
  ASSERT_TRUE(block.EnsureCapacity(13));
  EXPECT_EQ(block.Capacity(), 13);
  block.Purge();
  EXPECT_EQ(block.Capacity(), 0);
  int outside[4];
  GrowableBlock borrowed;
  // A step of -1 marks storage the block does not own. Purge must leave the pointer alone, since
  // freeing an array on the stack would be an error.
  borrowed.Init(4, 0, -1);
  borrowed.storage = outside;
  borrowed.allocated = 4;
  EXPECT_FALSE(borrowed.Grow(1)) << "someone else's storage never grows";
  borrowed.Purge();
  EXPECT_EQ(borrowed.storage, outside);

  BitVector bits;
  ASSERT_TRUE(bits.Resize(5));
  bits.Set(4);
  bits.Set(3);
  // Bit 4 is set when the size drops to 4. Unless its old value is cleared, growing to 70 would
  // bring it back.
  ASSERT_TRUE(bits.Resize(4));
  ASSERT_TRUE(bits.Resize(70));
  EXPECT_TRUE(bits.Test(3));
  EXPECT_FALSE(bits.Test(4)) << "a bit past a smaller size starts clear again";
  bits.Set(69);
  EXPECT_TRUE(bits.Test(69));
  EXPECT_FALSE(bits.Test(40));
  bits.Purge();

  // Published values of the 32-bit MurmurHash3. The lengths 0, 5 and 43 leave 0, 1 and 3 bytes
  // after the last whole group of four, so the tail handling is checked too.
  EXPECT_EQ(MurmurHash3_32("", 0, 0), 0u);
  EXPECT_EQ(MurmurHash3_32("", 0, 1), 0x514E28B7u);
  EXPECT_EQ(MurmurHash3_32("hello", 5, 0), 0x248BFA47u);
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(MurmurHash3_32(fox, std::strlen(fox), 0), 0x2E4FF723u);
}

TEST(StripNewline, OneFinalNewlineOrReturn) {
  char a[] = "a\n";
  char b[] = "b\r\n";
  char c[] = "";
  // One character goes at most, so b keeps its return once the newline is off. The empty string
  // has no last character to look at and must stay as it is.
  StripTrailingNewline(a);
  StripTrailingNewline(b);
  StripTrailingNewline(c);
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b\r");
  EXPECT_STREQ(c, "");
}

}  // namespace
