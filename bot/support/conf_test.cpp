// Tests of the conf format: the reader's grammar and messages, the writer's
// layout, the round trip write(read(x)), the accessors and "@include".
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "support/conf.h"
#include "support/conf_compare_test.h"
#include "support/sample_data_test.h"

namespace tstd {
namespace {

using testing_support::same_tree;
// Adds the surrounding quotes and escapes nothing, as the Grammar row with an inner quote shows:
// the value x"y is pictured as "x"y".
const auto quote = testing_support::quoted;

// A one-line picture of a tree: "k"="v" for entries, ="v" for value-only
// lines, "b"{...} for blocks, raw"r"{"line",...} for raw blocks, #"c" for
// each comment before its entry.
std::string dump(const ConfNode& parent) {
  std::string s;
  for (const ConfNode* n : parent.children) {
    // The blank goes between entries, so a single entry or an empty tree has none at its ends.
    if (!s.empty()) s += ' ';
    for (const String& c : n->comments) s += "#" + quote(c) + " ";
    // Raw is asked before block, because raw nodes carry both flags and would otherwise be drawn
    // as ordinary blocks. Only the values of their children are shown.
    if (n->raw) {
      s += "raw" + quote(n->name) + "{";
      for (size_t i = 0; i < n->children.length(); ++i) s += (i ? "," : "") + quote(n->children[i]->value);
      s += "}";
    } else if (n->block) {
      // Nested blocks are drawn by recursion; a block without children comes out as "a"{}.
      s += quote(n->name) + "{" + dump(*n) + "}";
    } else if (n->name.empty()) {
      s += "=" + quote(n->value);
    } else {
      s += quote(n->name) + "=" + quote(n->value);
    }
  }
  return s;
}

// Turns a text into one string, either the picture of its tree or "error: " and the message, so
// that a table row can be checked with a single comparison.
std::string parse(const std::string& text) {
  ConfDocument doc;
  if (!doc.load(StringRef(text.data(), text.size()), "test")) return "error: " + std::string(doc.error().c_str());
  return dump(doc.root());
}

TEST(ConfReader, Grammar) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"", ""},
      {"# only\n// comments\n; here\n/* and\nthis */", ""},
      {"a = 1\nb=2\n", "\"a\"=\"1\" \"b\"=\"2\""},
      {"key =\n  value", "\"key\"=\"value\""},
      {"key = /* dropped */ // dropped\n value", "\"key\"=\"value\""},
      {"several words here\n", "=\"several words here\""},
      {"single\n", "=\"single\""},
      {"a { b = 1 }", "\"a\"{\"b\"=\"1\"}"},
      {"a = { b = 1\n}", "\"a\"{\"b\"=\"1\"}"},
      {"a { b = x}y", "\"a\"{\"b\"=\"x\"} =\"y\""},
      {"a {\n  b {\n    c = 1\n  }\n}", "\"a\"{\"b\"{\"c\"=\"1\"}}"},
      {"k = v # c\nk2 = v2 ;c\nk3 = v3 // c\nk4 = a#b;c//d /*e*/",
       "\"k\"=\"v\" \"k2\"=\"v2\" \"k3\"=\"v3\" \"k4\"=\"a#b;c//d /*e*/\""},
      {"k = \"a b\" # gone\nnext = 1", "\"k\"=\"a b\" \"next\"=\"1\""},
      {"k = \"a\" rest", "\"k\"=\"a\" =\"rest\""},
      {"k = \"x\\\"y\\\\z\\n\\tq\\w\"", "\"k\"=\"x\"y\\z\n\tqw\""},
      {"k = \"one\\\ntwo\"\nbad", "\"k\"=\"one\ntwo\" =\"bad\""},
      // An entry with an empty key is a value-only line in the tree.
      {"\"quoted key\" = 1\n\"\" = 2", "\"quoted key\"=\"1\" =\"2\""},
      {"k = \"\"", "\"k\"=\"\""},
      {"k = v\r\n", "\"k\"=\"v\""},
      {"#\nk = 1", "#\"\" \"k\"=\"1\""},
      {"# one\n#   two  \nk = 1\n# lost\n", "#\"one\" #\"two\" \"k\"=\"1\""},
      {"a {\n # lost before }\n}", "\"a\"{}"},
      {"raw {\n  line one\n\n  # not a comment \"x\" {\n}", "raw\"\"{\"line one\",\"# not a comment \"x\" {\"}"},
      {"raw name { first\n second\n }", "raw\"name\"{\"first\",\"second\"}"},
      {"raw \"a b\" {\nx\n}", "raw\"a b\"{\"x\"}"},
      {"raw = 5", "\"raw\"=\"5\""},
      {"raw\nnext", "=\"raw\" =\"next\""},
      {"raw", "=\"raw\""},
      {"raw word more", "=\"raw word more\""},
      {"\"raw\" { a = 1 }", "\"raw\"{\"a\"=\"1\"}"},
      {"a { raw}", "\"a\"{=\"raw\"}"},
      {"@include other.conf", "=\"@include other.conf\""},
  };
  // The text is printed with a failure, since the rows carry no names.
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.tree) << c.text;
}

TEST(ConfReader, ErrorsWithLineNumbers) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"key =", "line 1: expected value after '='"},
      {"a = 1\nkey = /* c */", "line 2: expected value after '='"},
      {"a = 1\n\nkey = }", "line 3: expected value after '='"},
      {"}", "line 1: unexpected '}'"},
      {"a {\n}\n}", "line 3: unexpected '}'"},
      {"a {\n b = 1\n", "line 3: unexpected end of file, missing '}'"},
      {"raw {\n x\n", "line 3: unexpected end of file, missing '}' in raw block"},
      {"raw {\n x", "line 2: unexpected end of file, missing '}' in raw block"},
      {"a = 1\n= 2", "line 2: expected key or section name"},
      {",x", "line 1: expected key or section name"},
      {"\"open", "line 1: expected key or section name"},
      {"raw ,x {", "line 1: expected raw block name"},
      {"k = \"open\nnext\"", "line 1: unterminated quoted value"},
      {"a = 1\nk = \"open", "line 2: unterminated quoted value"},
      {"k =\n\n\"a\\\nb\n", "line 1: unterminated quoted value"},
      {"k = a}", "line 1: unexpected '}'"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.text), std::string("error: ") + c.error) << c.text;
}

// Opens one block per line, so block n starts on line n and the entry sits on line depth + 1. That
// makes the line in the depth error easy to predict.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "b {\n";
  s += "k = v\n";
  for (int i = 0; i < depth; ++i) s += "}\n";
  return s;
}

TEST(ConfReader, NestingLimitAndPartialTree) {
  // Eight characters cover the first two levels of the picture, which is enough to tell a tree
  // from an "error: " text.
  EXPECT_EQ(parse(nested(32)).substr(0, 8), "\"b\"{\"b\"{");
  EXPECT_EQ(parse(nested(33)), "error: line 33: maximum nesting depth exceeded");

  ConfDocument doc;
  EXPECT_FALSE(doc.load("a = 1\nb = 2\nc {\n d = 3\n", "x"));
  // Entries finished before the error stay in the tree. Block c was never closed, so neither it
  // nor its entry d shows up.
  EXPECT_EQ(dump(doc.root()), "\"a\"=\"1\" \"b\"=\"2\"");
  // A new load replaces the tree and clears the error.
  EXPECT_TRUE(doc.load("z = 9", "x"));
  EXPECT_EQ(doc.error(), "");
  EXPECT_EQ(dump(doc.root()), "\"z\"=\"9\"");
}

// Builds a tree by hand so that each entry meets a different rule of the writer, then compares the
// whole text byte by byte.
TEST(ConfWriter, Layout) {
  ConfNode root;
  ConfNode* meta = root.add_block("Meta");
  meta->add_comment("first comment");
  meta->add_value("map", "de_sample");
  meta->add_value("options", "Analyzed, Imported");
  meta->add_value("empty", "");
  // A leading slash forces quotes, because unquoted it could be taken for the start of a comment.
  meta->add_value("path", "/maps/x");
  // Here the key needs the quotes: a bare raw at the start of a line can open a raw block.
  meta->add_value("raw", "word");
  // Tab, line feed, quote and backslash are written as escapes, but the carriage return has none
  // and stays as a plain byte inside the quotes.
  meta->add_value("tab", "a\tb\nc\"d\\e\rf");
  ConfNode* inner = meta->add_block("inner");
  inner->add_value("", "value only");
  inner->add_comment("second");
  // Raw blocks are put together by hand, with nodes taken from the pool of the tree they will
  // join.
  ConfNode* r = root.pool()->allocate();
  r->name = "lines";
  r->block = r->raw = true;
  r->add_value("", "one");
  // One value may hold several lines. The writer splits it at the line feeds and drops the blank
  // one, so this gives two, three and four.
  r->add_value("", "two\nthree\n\nfour");
  root.add_child(r);
  ConfNode* unnamed_raw = root.pool()->allocate();
  unnamed_raw->block = unnamed_raw->raw = true;
  root.add_child(unnamed_raw);
  root.add_block("");

  EXPECT_EQ(std::string(ConfDocument::serialize(root).c_str()),
            "// first comment\n"
            "Meta {\n"
            "  map = de_sample\n"
            "  options = \"Analyzed, Imported\"\n"
            "  empty = \"\"\n"
            "  path = \"/maps/x\"\n"
            "  \"raw\" = word\n"
            "  tab = \"a\\tb\\nc\\\"d\\\\e\rf\"\n"
            "  // second\n"
            "  inner {\n"
            "    \"value only\"\n"
            "  }\n"
            "}\n"
            "raw lines {\n"
            "  one\n"
            "  two\n"
            "  three\n"
            "  four\n"
            "}\n"
            "raw {\n"
            "}\n"
            "\"\" {\n"
            "}\n");
}

// Checks the one block name that must be written as a pair of quotes. The flags are tested
// directly, so a raw block or a plain entry in its place would be told apart.
TEST(ConfWriter, EmptyNamedBlockReadsBackAsBlock) {
  ConfNode root;
  ConfNode* b = root.add_block("");
  b->add_value("k", "v");
  String text = ConfDocument::serialize(root);
  ConfDocument doc;
  ASSERT_TRUE(doc.load(text, "x")) << doc.error().c_str();
  ASSERT_EQ(doc.root().children.length(), 1u);
  const ConfNode* back = doc.root().children[0];
  EXPECT_TRUE(back->block);
  EXPECT_FALSE(back->raw);
  EXPECT_EQ(dump(doc.root()), "\"\"{\"k\"=\"v\"}");
}

// Texts the reader can produce: any bytes for names and values, comments
// without line feeds and without blanks at either end, raw lines likewise
// and never a lone "}".
class TreeMaker {
 public:
  // The generator is fixed by its seed, so the seed printed with a failure rebuilds the same tree.
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  // Gives the parent zero to four random children and recurses for blocks. Depth is the number of
  // blocks around the children, 0 for the root.
  void fill(ConfNode& parent, int depth) {
    int count = static_cast<int>(rng_() % 5);
    for (int i = 0; i < count; ++i) {
      ConfNode* n = parent.pool()->allocate();
      if (rng_() % 4 == 0) n->add_comment(trimmed_text());
      switch (rng_() % 6) {
        case 0: n->value = text(); break;  // a value-only line
        case 1:
          n->block = n->raw = true;
          if (rng_() % 2) n->name = text();
          for (int k = static_cast<int>(rng_() % 3); k > 0; --k) {
            String line = trimmed_text();
            // The writer skips empty lines and a lone brace would end the raw block, so neither
            // could come back equal.
            if (line.empty() || line.equals("}")) line = "x";
            n->add_value("", line);
          }
          break;
        case 2:
          // A block made here nests depth + 1 deep. At the limit the case becomes a plain entry
          // instead, since the reader would refuse the text.
          if (depth < ConfDocument::kMaxDepth) {
            n->block = true;
            n->name = text();
            fill(*n, depth + 1);
            break;
          }
          [[fallthrough]];
        default:
          n->name = text();
          // With an empty name this would be a value-only line, which case 0 already covers.
          if (n->name.empty()) n->name = "k";
          n->value = text();
          break;
      }
      parent.add_child(n);
    }
  }

 private:
  // Makes zero to six bytes, mostly ones that mean something to the grammar, so that quoting and
  // escaping are met often.
  String text() {
    static const char kBytes[] = "ab raw/#;,={}\"\\\t\n\r*x:.";
    String s;
    size_t n = rng_() % 7;
    for (size_t i = 0; i < n; ++i) {
      uint32_t r = rng_();
      // The low three bits choose the kind: one time in eight any byte at all, otherwise one from
      // the table. The index uses the bits above them, and the - 1 keeps the terminator of the
      // table out.
      s.push_back(r % 8 == 0 ? static_cast<char>(r >> 8) : kBytes[(r >> 3) % (sizeof kBytes - 1)]);
    }
    // The keyword would hardly ever come up by chance, yet it needs quotes as a name and as a
    // value.
    if (rng_() % 10 == 0) s = "raw";
    return s;
  }
  String trimmed_text() {
    String s = text();
    // A line feed would split a comment or raw line in two, and blanks at the ends would not
    // survive reading. For example " a\n" becomes " a_" and then "a_".
    s.replace("\n", "_");
    s.trim(" \t\r");
    return s;
  }
  std::mt19937 rng_;
};

// Writing and reading must give back the same tree for 400 seeds. The first failure stops the test
// and prints the seed, the difference and the text.
TEST(ConfRoundTrip, BuiltTreesReadBackEqual) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    ConfNode root;
    TreeMaker(seed).fill(root, 0);
    String text = ConfDocument::serialize(root);
    ConfDocument doc;
    ASSERT_TRUE(doc.load(text, "x")) << "seed " << seed << ": " << doc.error().c_str() << "\n" << text.c_str();
    std::string why;
    ASSERT_TRUE(same_tree(root, doc.root(), why)) << "seed " << seed << ": " << why << "\n" << text.c_str();
  }
}

// Starts from texts instead of trees. The written text may differ from the input in layout and
// trailing comments, so it is the trees that are compared, and after them the first and second
// written texts.
TEST(ConfRoundTrip, ReadTextsWriteAndReadBackEqual) {
  std::string graph = test_data::graph_text(50);
  const char* texts[] = {
      "a = 1 # c\n// lead\nb { c = \"x y\" ; tail\n d = 4}\nraw r {\n l1 # x\n l2\n}\nvalue line\n",
      "\"raw\" { x = 1 }\nraw {\n a b\n}\n",
      "k = \"a\\nb\\tc\"\n\"\" { }\nq = 'single'\n",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  all.push_back(graph);
  for (const std::string& t : all) {
    ConfDocument first, second;
    ASSERT_TRUE(first.load(StringRef(t.data(), t.size()), "x")) << first.error().c_str();
    String text = ConfDocument::serialize(first.root());
    ASSERT_TRUE(second.load(text, "x")) << second.error().c_str();
    std::string why;
    EXPECT_TRUE(same_tree(first.root(), second.root(), why)) << why << "\n" << text.c_str();
    // Writing is stable: the second text equals the first.
    EXPECT_EQ(std::string(ConfDocument::serialize(second.root()).c_str()), std::string(text.c_str()));
  }
}

TEST(ConfAccessors, LookupAndConversions) {
  ConfDocument doc;
  ASSERT_TRUE(
      doc.load("a { b { c = 5 }\n empty = \"\" }\nint = 42\nneg = \"  -7\"\nhex = 0x10\nletters = 12ab\n"
               "big = 99999999999\nf = 2.5\nfbad = \"2.5 \"\nfe = 1e3\nlist = \" x , y,, z w \"\n"
               "words = \"one two\tthree\"\nb1 = YES\nb2 = Enabled\nb3 = 10\nb4 = 0\nb5 = off\n\"\" = anon\n",
               "x"))
      << doc.error().c_str();
  const ConfNode& r = doc.root();
  // Dots step through nested blocks, here a, then b, then the entry c.
  EXPECT_EQ(r.get_int("a.b.c", -1), 5);
  EXPECT_EQ(r.find_path("a.b.missing"), nullptr);
  // A path that breaks in the middle gives null just like one whose last name is absent.
  EXPECT_EQ(r.find("a.x.c"), nullptr);
  EXPECT_NE(r.child("a"), nullptr);
  EXPECT_EQ(r.child("A"), nullptr);
  EXPECT_STREQ(r.get_string("a", "dflt").data, "dflt");  // a block has no value
  // An empty value counts as no value, so the default is returned.
  EXPECT_STREQ(String(r.get_string("a.empty", "dflt")).c_str(), "dflt");
  EXPECT_STREQ(String(r.get_string("int", "dflt")).c_str(), "42");
  EXPECT_STREQ(String(r.get_string("", "dflt")).c_str(), "anon");
  EXPECT_EQ(r.get_int("int", -1), 42);
  EXPECT_EQ(r.get_int("neg", -1), -7);
  // The number must take up the whole value: "0x10" and "12ab" begin with digits but go on with
  // letters, so both give the default.
  EXPECT_EQ(r.get_int("hex", -1), -1);
  EXPECT_EQ(r.get_int("letters", -1), -1);
  // A number too large is clamped to the limit and does not fall back to the default.
  EXPECT_EQ(r.get_int("big", -1), INT32_MAX);
  EXPECT_EQ(r.get_int("missing", -3), -3);
  EXPECT_EQ(r.child("int")->to_int(0), 42);
  EXPECT_FLOAT_EQ(r.get_float("f", -1), 2.5f);
  // Blanks before an integer are accepted, as in "  -7", but a blank after a float makes it
  // invalid.
  EXPECT_FLOAT_EQ(r.get_float("fbad", -1), -1);
  EXPECT_FLOAT_EQ(r.get_float("fe", -1), 1000.0f);
  EXPECT_FLOAT_EQ(r.get_float("a", -1), -1);

  // Puts each piece in brackets, so that stray blanks or empty pieces would show.
  auto list = [&](const char* key) {
    std::string s;
    for (const String& p : r.child(key)->get_list()) s += "[" + std::string(p.c_str()) + "]";
    return s;
  };
  // A value with commas is split at them alone: pieces are trimmed, the empty one is dropped and
  // "z w" stays whole. Without commas, as in the next check, blanks and tabs separate.
  EXPECT_EQ(list("list"), "[x][y][z w]");
  EXPECT_EQ(list("words"), "[one][two][three]");
  EXPECT_EQ(list("int"), "[42]");
  EXPECT_EQ(ConfNode().get_list().length(), 0u);

  EXPECT_TRUE(r.child("b1")->get_bool(false));
  EXPECT_TRUE(r.child("b2")->get_bool(false));
  // "10" is not a known truth word, so the answer follows the default; both defaults are tried to
  // prove it.
  EXPECT_TRUE(r.child("b3")->get_bool(true));
  EXPECT_FALSE(r.child("b3")->get_bool(false));
  EXPECT_FALSE(r.child("b4")->get_bool(true));
  EXPECT_FALSE(r.child("b5")->get_bool(true));
}

// The nodes live in an arena that belongs to the root and goes along when the root is moved. The
// count is exactly 1000, so the root itself is not in it.
TEST(ConfNodes, ArenaSpansBlocksAndMovesWithItsNode) {
  ConfNode root;
  for (int i = 0; i < 1000; ++i) root.add_value("k", "a value long enough for the heap");
  EXPECT_EQ(root.pool()->node_count(), 1000u);
  ConfNodePool* arena = root.pool();
  ConfNode moved;
  moved = static_cast<ConfNode&&>(root);
  // The same arena address after the move shows that the nodes were handed over and not copied.
  EXPECT_EQ(moved.pool(), arena);
  EXPECT_EQ(moved.children.length(), 1000u);
  EXPECT_EQ(root.children.length(), 0u);
  // The source has no arena left and makes a new one on use.
  EXPECT_NE(root.pool(), arena);
}

// Include texts from a table; counts the calls.
struct Sources {
  std::map<std::string, std::string> files;
  int calls = 0;
};

// The include callback: context is the pointer given to set_include_reader, here the table. For an
// unknown name the output is left untouched, which the document reports as unreadable.
void read_from_table(String& out, StringRef name, StringRef from, void* context) {
  auto* s = static_cast<Sources*>(context);
  ++s->calls;
  // The name is a view with a length, so the key is built from both and does not rely on a
  // terminator.
  auto it = s->files.find(std::string(name.data, name.length));
  if (it != s->files.end()) out.assign(it->second.c_str());
}

TEST(ConfInclude, ExpandsWithAReader) {
  Sources src;
  // Neither this text nor b.conf ends in a line feed, yet the entry after the directive must still
  // start on a line of its own.
  src.files["a.conf"] = "x = 1\n@include \"b.conf\"";
  src.files["b.conf"] = "y = 2";
  src.files["self"] = "@include self";
  src.files["bad"] = "k = ";
  ConfDocument doc;
  doc.set_include_reader(&read_from_table, &src);

  ASSERT_TRUE(doc.load("top = 0\n  @include a.conf ; comment\nend = 3", "main")) << doc.error().c_str();
  // Included entries appear where the directive stood, also when the included text includes
  // another.
  EXPECT_EQ(dump(doc.root()), "\"top\"=\"0\" \"x\"=\"1\" \"y\"=\"2\" \"end\"=\"3\"");

  EXPECT_FALSE(doc.load("@include missing", "main"));
  // Errors of the include step carry no line number, unlike those of the grammar.
  EXPECT_EQ(doc.error(), "@include: cannot read 'missing'");
  EXPECT_FALSE(doc.load("@include \"open", "main"));
  EXPECT_EQ(doc.error(), "malformed @include directive");
  EXPECT_FALSE(doc.load("@include", "main"));
  EXPECT_EQ(doc.error(), "malformed @include directive");
  src.calls = 0;
  EXPECT_FALSE(doc.load("@include self", "main"));
  EXPECT_EQ(doc.error(), "@include nesting is too deep");
  // The main text leads to the first call and each answer to the next. The directive in the 17th
  // answer is refused before the reader is called again.
  EXPECT_EQ(src.calls, 17);
  // Line numbers count the expanded text.
  EXPECT_FALSE(doc.load("a = 1\n@include a.conf\n@include bad", "main"));
  EXPECT_EQ(doc.error(), "line 4: expected value after '='");
  // "@includes" is no directive.
  ASSERT_TRUE(doc.load("@includes x", "main"));
  EXPECT_EQ(dump(doc.root()), "=\"@includes x\"");
}

}  // namespace
}  // namespace tstd
