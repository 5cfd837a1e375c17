// Endpoint lists: their invariants, the text and JSON forms, queue order
// and racing groups.
#include "internal/utils/queue/list.h"

#include <gtest/gtest.h>

namespace queue {
namespace {

using Groups = std::vector<std::vector<std::string>>;

TEST(List, AddKeepsTheInvariants) {
  List l;
  EXPECT_TRUE(l.add("  a.example:27010 \t", "  Primary "));
  EXPECT_FALSE(l.add("a.example:27010", "other"));  // first one wins, with its group
  EXPECT_FALSE(l.add(" \u00a0\u3000 ", "g"));       // empty after trimming Unicode spaces
  EXPECT_TRUE(l.add("A.example:27010", ""));        // addresses compare exactly
  // Lower-casing has to go beyond ASCII: the capital Ä becomes ä.
  EXPECT_TRUE(l.add("b", "ÄPFEL"));
  EXPECT_EQ(l.Entries, (std::vector<Entry>{{"a.example:27010", "primary"}, {"A.example:27010", ""}, {"b", "äpfel"}}));

  // A clone owns its entries, so adding to it must leave the source at three.
  List copy = l.Clone();
  copy.add("c", "");
  EXPECT_EQ(l.Entries.size(), 3u);
  EXPECT_EQ(List{}.Clone(), List{});
}

TEST(List, ParseLine) {
  // The addr and group fields are compared only where entry is true. Raw literals hand their
  // backslashes to the parser as typed, while the last row uses an ordinary literal to put a real
  // newline inside the quotes.
  struct Case {
    const char* line;
    bool entry;
    const char* addr;
    const char* group;
  } cases[] = {
      {R"("m.example:27010",)", true, "m.example:27010", ""},
      {"m.example:27010,", true, "m.example:27010", ""},
      {"  http://x.example:8080/list.txt  ", true, "http://x.example:8080/list.txt", ""},
      {R"("m.example:27010": "Primary")", true, "m.example:27010", "primary"},
      {R"("m.example:27010": "Primary",)", true, "m.example:27010", "primary"},
      {R"("m.example:27010": 1)", true, "m.example:27010", "1"},
      {R"("m.example:27010" : Second Group )", true, "m.example:27010", "second group"},
      {R"("m.example:27010" and more)", true, "m.example:27010", ""},
      {R"("m.example:27010": "g" trailing)", true, "m.example:27010", "g"},
      {R"("tab\there\x41\u00e9\U0001F600\101\"\\")", true, "tab\there\x41\u00e9\U0001F600\101\"\\", ""},
      {R"("\a\b\f\n\r\vx")", true, "\a\b\f\n\r\vx", ""},
      {R"(" \t\n spaced \u00a0")", true, "spaced", ""},
      {R"("a":)", true, "a", ""},
      {"", false, "", ""},
      {" , ", false, "", ""},
      {R"("")", false, "", ""},
      {R"("  ")", false, "", ""},
      {R"("unterminated)", false, "", ""},
      {R"("bad \q escape")", false, "", ""},
      {R"("bad \x4 escape")", false, "", ""},
      {R"("surrogate \ud800")", false, "", ""},
      {R"("too big \U00110000")", false, "", ""},
      {R"("octal \400")", false, "", ""},
      {R"("octal \12")", false, "", ""},
      {R"("single \' quote")", false, "", ""},
      {R"("a": "bad group)", false, "", ""},
      {"\"a\nb\"", false, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<Entry> e = ParseLine(c.line);
    // A fatal assertion, because the lines below dereference e and rely on its presence matching
    // the table.
    ASSERT_EQ(e.has_value(), c.entry) << c.line;
    if (!e) continue;
    EXPECT_EQ(e->Addr, c.addr) << c.line;
    EXPECT_EQ(e->Queue, c.group) << c.line;
  }
}

TEST(List, CutQuotedGivesTheRest) {
  // The escaped quote must not close the string, so value runs on to the b and rest starts right
  // after the second unescaped quote.
  std::optional<Quoted> q = cutQuoted(R"("a\"b" : rest)");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->value, "a\"b");
  EXPECT_EQ(q->rest, " : rest");
  EXPECT_FALSE(cutQuoted("no quote"));
  // The input ends at the backslash, which leaves nothing to escape.
  EXPECT_FALSE(cutQuoted(R"("ends in a backslash\)"));
}

TEST(List, LinesRoundTrip) {
  List l;
  l.add("a.example:27010", "");
  l.add("http://x/?a=1&b=<2>", "Primary");
  l.add("tab\tquote\"", "10");
  const std::vector<std::string> lines = l.Lines();
  // The group appears as "primary" because add already lower-cased it, and the group 10 is written
  // in quotes like other names.
  EXPECT_EQ(lines, (std::vector<std::string>{R"("a.example:27010")", R"("http://x/?a=1&b=<2>": "primary")",
                                             R"("tab\tquote\"": "10")"}));
  // Reading the lines back must give equal addresses, groups and order, since List compares its
  // entries one by one.
  EXPECT_EQ(ParseLines(lines), l);
  EXPECT_EQ(quote("<&>\u2028"), "\"<&>\\u2028\"");
}

TEST(List, ParseLinesSkipsBadLinesAndRepeats) {
  // The second "x" is a repeat, so its group c is lost and b stays. The unterminated line is
  // skipped without ending the parse.
  List l = ParseLines({"# not quoted, taken whole", "", R"("x": "B")", R"("bad)", R"("x": "c")", "y"});
  EXPECT_EQ(l.Entries, (std::vector<Entry>{{"# not quoted, taken whole", ""}, {"x", "b"}, {"y", ""}}));
}

TEST(List, QueueOrder) {
  // Each pair is tested in both directions. "+3" counts as 3, "01" ties with 1 by value and wins
  // by text, and "A" precedes "a" because its byte is smaller.
  const std::pair<const char*, const char*> before[] = {
      {"2", "10"}, {"-5", "2"}, {"+3", "4"}, {"01", "1"},  {"1", "a"}, {"9223372036854775807", "a"},
      {"A", "a"},  {"a", "b"},  {"b", "ba"}, {"+-1", "a"},
  };
  for (const auto& [a, b] : before) {
    EXPECT_TRUE(queueLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(queueLess(b, a)) << b << " !< " << a;
  }
  // A name must not sort before itself, or queueLess would break the strict ordering that
  // stable_sort requires.
  EXPECT_FALSE(queueLess("1", "1"));
  // Beyond int64 a name is text, so it sorts after every integer.
  EXPECT_TRUE(queueLess("5", "99999999999999999999"));
  // Neither side is an integer, so bytes decide: '+' is 0x2B and '1' is 0x31.
  EXPECT_TRUE(queueLess("+-1", "1x"));
}

TEST(List, GroupsInRacingOrder) {
  List l;
  l.add("u1", "");
  l.add("ten", "10");
  l.add("two", "2");
  l.add("b1", "b");
  l.add("a1", "A");
  l.add("u2", "");
  l.add("ten2", "10");
  // By value 2 precedes 10, although "10" is smaller as text. The named groups a and b follow,
  // then u1 and u2 separately in list order.
  EXPECT_EQ(l.Groups(), (Groups{{"two"}, {"ten", "ten2"}, {"a1"}, {"b1"}, {"u1"}, {"u2"}}));

  // An address listed ungrouped, then grouped, counts once, ungrouped. Lists
  // built by hand are normalised as they are walked.
  List raw;
  // " x " trims to the x already seen, so group 1 is never formed; the blank address is dropped
  // too. " One " normalises to one, which puts y and z together.
  raw.Entries = {{"x", ""}, {" x ", "1"}, {"y", " One "}, {"", "1"}, {"z", "one"}};
  EXPECT_EQ(raw.Groups(), (Groups{{"y", "z"}, {"x"}}));
  EXPECT_TRUE(List{}.Groups().empty());
}

TEST(List, MarshalJSON) {
  List l;
  l.add("a:1", "");
  EXPECT_EQ(l.MarshalJSON(), R"({"a:1":""})");
  l.add("b<&>:2", "g");
  // Unlike quote, MarshalJSON escapes <, > and &, so the same address is spelled differently in
  // the two forms.
  EXPECT_EQ(l.MarshalJSON(), R"({"a:1":"","b\u003c\u0026\u003e:2":"g"})");
  EXPECT_EQ(List{}.MarshalJSON(), "{}");
  List raw;
  raw.Entries = {{" a ", "X"}, {"a", "y"}, {"  ", "z"}};
  EXPECT_EQ(raw.MarshalJSON(), R"({"a":"x"})");
}

TEST(List, UnmarshalJSON) {
  List l;
  // Covers a repeated key, whose first value stays, a blank key, which is skipped, and 1e3, which
  // becomes the name 1000.
  ASSERT_EQ(l.UnmarshalJSON(R"( {"m:1": "Primary", "m:2": null, "m:3": 3, "m:4": 2.5, "m:1": "later",
                                 "m:5": 1e3, "m:6": -0.125, "  ": "x"} )"),
            nullptr);
  EXPECT_EQ(l.Entries,
            (std::vector<Entry>{
                {"m:1", "primary"}, {"m:2", ""}, {"m:3", "3"}, {"m:4", "2.5"}, {"m:5", "1000"}, {"m:6", "-0.125"}}));

  List back;
  // Group names that began as numbers are written as strings, and they must still read back to the
  // same list.
  ASSERT_EQ(back.UnmarshalJSON(l.MarshalJSON()), nullptr);
  EXPECT_EQ(back, l);

  for (const char* empty : {"", "  ", "null", " null\n"}) {
    // Each round starts from a filled copy, so an empty result shows that the entries were
    // cleared.
    List e = l;
    ASSERT_EQ(e.UnmarshalJSON(empty), nullptr) << empty;
    EXPECT_TRUE(e.Entries.empty()) << empty;
  }
}

TEST(List, UnmarshalValueOfAParsedMember) {
  // The members are indexed below in document order: list is 0, arr is 1 and none is 2.
  const store::ParseResult doc = store::ParseJSON(R"({"list": {"a": "X", "b": 7}, "arr": [], "none": null})");
  ASSERT_EQ(doc.err, nullptr);
  List l;
  ASSERT_EQ(l.UnmarshalValue(doc.value.members[0].value), nullptr);
  EXPECT_EQ(l.Entries, (std::vector<Entry>{{"a", "x"}, {"b", "7"}}));
  EXPECT_EQ(i18n::Message(l.UnmarshalValue(doc.value.members[1].value)), i18n::L("err_queue_expected_object"));
  // The refused array must leave the two entries from the earlier call in place.
  EXPECT_EQ(l.Entries.size(), 2u);
  ASSERT_EQ(l.UnmarshalValue(doc.value.members[2].value), nullptr);
  EXPECT_TRUE(l.Entries.empty());
}

TEST(List, UnmarshalJSONFailuresLeaveTheList) {
  List l;
  l.add("keep", "g");
  const List before = l;
  // The second row has a valid member ahead of the bad one, so it would expose a list that was
  // changed halfway. "nul" and the text opening with a byte order mark fail on their first byte,
  // before any parsing.
  struct Case {
    const char* text;
    std::string message;  // empty: a syntax error of the reader
  } cases[] = {
      {R"({"a": true})", i18n::Sprintf("err_queue_bad_value", "a")},
      {R"({"ok": "1", "b": false})", i18n::Sprintf("err_queue_bad_value", "b")},
      {R"({"c": [1]})", i18n::Sprintf("err_queue_bad_value", "c")},
      {R"({"d": {}})", i18n::Sprintf("err_queue_bad_value", "d")},
      {R"(["a"])", i18n::L("err_queue_expected_object")},
      {R"("a")", i18n::L("err_queue_expected_object")},
      {"nul", i18n::L("err_queue_expected_object")},
      {"\xEF\xBB\xBF{}", i18n::L("err_queue_expected_object")},
      {R"({"a": "1",})", ""},
      {R"({"a": "1"} x)", ""},
  };
  for (const Case& c : cases) {
    i18n::Error err = l.UnmarshalJSON(c.text);
    ASSERT_NE(err, nullptr) << c.text;
    // For syntax errors only the reader's "json: " prefix is checked, not its wording.
    if (c.message.empty()) {
      EXPECT_EQ(i18n::Message(err).rfind("json: ", 0), 0u) << i18n::Message(err);
    } else {
      EXPECT_EQ(i18n::Message(err), c.message) << c.text;
    }
    // The same list goes through all the rows, so it is compared after each failure.
    EXPECT_EQ(l, before) << c.text;
  }
}

}  // namespace
}  // namespace queue
